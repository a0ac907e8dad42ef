// A dialog host for tests: answers file dialogs and questions from a script and records every
// dialog shown, so that no test ever waits on a modal window.
#pragma once

#include "framework/Dialogs.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <deque>
#include <optional>
#include <string>
#include <vector>

// Routes every dialog to itself while it lives. File dialogs and questions take the scripted
// answers in order; error boxes are answered OK. A dialog without a scripted answer counts as
// unscripted and is cancelled.
class ScriptedDialogs final : public DialogHost {
public:
    ScriptedDialogs();

    // The next file dialog returns `fileName`.
    void ChooseFile(const std::string& fileName);
    // The next file dialog is cancelled.
    void CancelFileDialog();
    // The next question is answered with `answer` (Yes: "确定", No: "取消" or Escape, Cancel: the
    // close box).
    void Answer(ModalResult answer);

    // Every question about a file in another code page than the document's is answered with
    // `answer`, taking no scripted answer: for tests of the add rule on bytes as they are.
    void AnswerEveryConversion(ModalResult answer) { everyConversion = answer; }

    std::optional<std::string> ExecuteFileDialog(const FileDialogRequest& request) override;
    ModalResult ExecuteMessageBox(const MessageBoxRequest& request) override;

    // Every file dialog shown, in order.
    const std::vector<FileDialogRequest>& FileDialogs() const { return fileDialogs; }
    // The texts of the questions and of the error boxes shown, in order.
    QStringList Questions() const;
    QStringList Errors() const;
    // The texts of the questions about a file in another code page than the document's.
    QStringList ConversionQuestions() const;
    // Every message box shown, in order.
    const std::vector<MessageBoxRequest>& MessageBoxes() const { return messageBoxes; }

    // Dialogs shown without a scripted answer, and scripted answers no dialog took.
    int Unscripted() const { return unscripted; }
    int Unused() const { return static_cast<int>(files.size() + answers.size()); }

private:
    QStringList TextsOf(MessageBoxRequest::Kind kind) const;

    DialogHostScope scope;
    std::deque<std::optional<std::string>> files;
    std::deque<ModalResult> answers;
    std::vector<FileDialogRequest> fileDialogs;
    std::vector<MessageBoxRequest> messageBoxes;
    int unscripted = 0;
    std::optional<ModalResult> everyConversion;
};

// Bytes for comparing with QCOMPARE, which shows both values on failure.
inline QByteArray Bytes(std::string_view bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
