// A shown main window with scripted dialogs and a folder of its own, for the window's tests.
#pragma once

#include "ScriptedDialogs.h"

#include "app/Unit1.h"

#include "document/TextOperations.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

struct WindowFixture {
    WindowFixture() { form.show(); }

    // A name in the fixture's folder, as file-system bytes.
    std::string Path(const QString& name) const
    {
        return QFile::encodeName(folder.filePath(name)).toStdString();
    }

    // Writes a file into the folder; its name.
    std::string WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the test file %s", qPrintable(file.fileName()));
        return Path(name);
    }

    static QByteArray ReadFile(const std::string& path)
    {
        QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
        if (!file.open(QIODevice::ReadOnly))
            return "<cannot read " + file.fileName().toUtf8() + ">";
        return file.readAll();
    }

    QByteArray Document() const { return Bytes(plenmor::ReadText(*form.RzRichEdit1)); }
    QByteArray Buffer() const { return Bytes(plenmor::ReadText(*form.RzRichEdit2)); }
    void SetDocument(const QByteArray& bytes)
    {
        form.RzRichEdit1->ReplaceText(bytes.toStdString());
    }

    // Presses a button the way a user does, so that failures reach the application's error box.
    static void Press(TRzBitBtn* button) { QTest::keyClick(button, Qt::Key_Return); }

    void Add(const std::string& path, ModalResult answer = ModalResult::Yes)
    {
        dialogs.ChooseFile(path);
        dialogs.Answer(answer);
        Press(form.RzBitBtn1);
    }

    void Export(const std::string& path)
    {
        dialogs.ChooseFile(path);
        Press(form.RzBitBtn2);
    }

    void Clear(ModalResult answer = ModalResult::Yes)
    {
        dialogs.Answer(answer);
        Press(form.RzBitBtn3);
    }

    ScriptedDialogs dialogs;
    QTemporaryDir folder;
    TForm1 form;
};

// Ends a test's window. The fixture goes first, so that a failed check cannot leave it behind to
// take the dialogs of the next test; then every dialog the test caused must have been one it
// expected, and every answer it scripted must have been taken.
inline void CloseAndCheckDialogs(std::unique_ptr<WindowFixture>& window)
{
    const int unscripted = window->dialogs.Unscripted();
    const int unused = window->dialogs.Unused();
    window.reset();
    QCOMPARE(unscripted, 0);
    QCOMPARE(unused, 0);
}

// The fixed parts of the questions as bytes of the code page the tests run under.
inline QByteArray ForLocale(const QByteArray& utf8, const QByteArray& gbk)
{
    return plenmor::CodePage::System().HasLeadBytes() ? gbk : utf8;
}
