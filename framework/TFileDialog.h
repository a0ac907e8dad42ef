// The file dialogs of a form: TOpenDialog picks a file to read, TSaveDialog names one to write.
#pragma once

#include "Dialogs.h"

#include <QObject>
#include <QString>

#include <string>

// A file dialog component: its settings, and the name it returned last, which it offers filled
// in the next time it opens. It is shown through the dialog seam (Dialogs.h).
class TFileDialog : public QObject {
public:
    // Pairs of shown name and patterns separated by '|', e.g. "*.txt|*.txt".
    const QString& Filter() const noexcept { return filter; }
    void SetFilter(const QString& value) { filter = value; }

    // The extension the dialog adds to a name typed without one, e.g. "txt".
    const QString& DefaultExt() const noexcept { return defaultExt; }
    void SetDefaultExt(const QString& value) { defaultExt = value; }

    // The chosen name as file-system bytes; empty until a name has been chosen.
    const std::string& FileName() const noexcept { return fileName; }
    void SetFileName(const std::string& value) { fileName = value; }

    // Shows the dialog modally. True when the user chose a name, which FileName() then gives;
    // false when the dialog was cancelled, which leaves FileName() as it was.
    bool Execute();

protected:
    TFileDialog(QObject* owner, FileDialogRequest::Mode mode);

private:
    FileDialogRequest::Mode mode;
    QString filter;
    QString defaultExt;
    std::string fileName;
};

class TOpenDialog final : public TFileDialog {
public:
    explicit TOpenDialog(QObject* owner = nullptr);
};

class TSaveDialog final : public TFileDialog {
public:
    explicit TSaveDialog(QObject* owner = nullptr);
};
