// A dialog host for tests: answers file dialogs and questions from a script and records every
// dialog shown, so that no test ever waits on a modal window.
#include "ScriptedDialogs.h"

// The scope is the first member, so it gets this host's reference before the queues and logs are
// constructed, and it is destroyed after them.
ScriptedDialogs::ScriptedDialogs()
    : scope(*this)
{
}

void ScriptedDialogs::ChooseFile(const std::string& fileName) { files.emplace_back(fileName); }

// A queued nullopt keeps its place in the order and, unlike an empty queue, does not raise the
// unscripted count.
void ScriptedDialogs::CancelFileDialog() { files.emplace_back(std::nullopt); }

void ScriptedDialogs::Answer(ModalResult answer) { answers.push_back(answer); }

std::optional<std::string> ScriptedDialogs::ExecuteFileDialog(const FileDialogRequest& request)
{
    fileDialogs.push_back(request);
    if (files.empty()) {
        ++unscripted;
        return std::nullopt;
    }
    std::optional<std::string> chosen = files.front();
    files.pop_front();
    return chosen;
}

ModalResult ScriptedDialogs::ExecuteMessageBox(const MessageBoxRequest& request)
{
    // Recorded before any return, so unscripted boxes are logged too.
    messageBoxes.push_back(request);
    if (request.kind == MessageBoxRequest::Kind::Error)
        return ModalResult::Ok;
    // Without a standing answer, a conversion question draws from the same queue as confirmations:
    // after Yes and No are queued, a conversion takes Yes and the next confirmation No.
    if (request.kind == MessageBoxRequest::Kind::Conversion && everyConversion)
        return *everyConversion;
    if (answers.empty()) {
        ++unscripted;
        return ModalResult::Cancel;
    }
    const ModalResult answer = answers.front();
    answers.pop_front();
    return answer;
}

// Filters the log on each call, keeping the order shown.
QStringList ScriptedDialogs::TextsOf(MessageBoxRequest::Kind kind) const
{
    QStringList texts;
    for (const MessageBoxRequest& box : messageBoxes) {
        if (box.kind == kind)
            texts.push_back(box.text);
    }
    return texts;
}

QStringList ScriptedDialogs::Questions() const
{
    return TextsOf(MessageBoxRequest::Kind::Confirmation);
}

QStringList ScriptedDialogs::Errors() const { return TextsOf(MessageBoxRequest::Kind::Error); }

QStringList ScriptedDialogs::ConversionQuestions() const
{
    return TextsOf(MessageBoxRequest::Kind::Conversion);
}
