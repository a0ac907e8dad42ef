// The seam through which every modal dialog is shown, and the Qt dialogs behind it.
#include "Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// The host is built the first time it is needed and lives until the program ends, so a reference
// handed out by CurrentDialogHost stays valid.
QtDialogHost& StandardHost()
{
    static QtDialogHost host;
    return host;
}

// Owns nothing and is read and written without a lock: a host put here must outlive its scope, and
// scopes and dialogs belong on the GUI thread.
DialogHost* currentHost = nullptr; // nullptr: the standard host

// May be nullptr, when no window of the application is active; the dialog then has no parent.
QWidget* ActiveWindow() { return QApplication::activeWindow(); }

} // namespace

DialogHost& CurrentDialogHost() { return currentHost ? *currentHost : StandardHost(); }

// Scopes nest, so they must end in reverse order: with A and then B in place, the end of B puts A
// back, and the end of A puts back nullptr, the standard host.
DialogHostScope::DialogHostScope(DialogHost& host)
    : previous(currentHost)
{
    currentHost = &host;
}

DialogHostScope::~DialogHostScope() { currentHost = previous; }

bool AskConfirmation(const QString& message)
{
    const MessageBoxRequest request { MessageBoxRequest::Kind::Confirmation, QStringLiteral("注意"),
        message };
    // Every answer but Yes counts as a refusal, a Cancel from another host included.
    return CurrentDialogHost().ExecuteMessageBox(request) == ModalResult::Yes;
}

ConversionAnswer AskConversion(const QString& message, const ConversionOffer& offer)
{
    // The values go by position, and the order differs from ConversionOffer's: as it is, default,
    // conversion. Conversion can be the default only where it is offered.
    const MessageBoxRequest request { MessageBoxRequest::Kind::Conversion, QStringLiteral("注意"),
        message, offer.asItIs, offer.convertsByDefault && offer.convert, offer.convert };
    // A host may give an answer that was not offered; it is taken as Cancel, so a conversion that
    // was ruled out can never start.
    switch (CurrentDialogHost().ExecuteMessageBox(request)) {
    case ModalResult::Yes:
        return offer.convert ? ConversionAnswer::Convert : ConversionAnswer::Cancel;
    case ModalResult::No:
        return offer.asItIs ? ConversionAnswer::AddAsItIs : ConversionAnswer::Cancel;
    default:
        return ConversionAnswer::Cancel;
    }
}

void ShowErrorBox(const QString& caption, const QString& message)
{
    const MessageBoxRequest request { MessageBoxRequest::Kind::Error, caption, message };
    CurrentDialogHost().ExecuteMessageBox(request);
}

std::optional<std::string> QtDialogHost::ExecuteFileDialog(const FileDialogRequest& request)
{
    // The unique_ptr deletes the dialog on return, which also takes it off its parent's list of
    // children, so it is not deleted twice.
    const auto dialog = CreateFileDialog(request, ActiveWindow());
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return ChosenFileName(*dialog);
}

ModalResult QtDialogHost::ExecuteMessageBox(const MessageBoxRequest& request)
{
    const auto box = CreateMessageBox(request, ActiveWindow());
    box->exec();
    return ResultOf(*box);
}

QStringList NameFilters(const QString& filter)
{
    // "Text|*.txt; *.log|All|*" splits into four parts and gives "Text (*.txt *.log)" and "All
    // (*)".
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // A last name without a partner is left out; an empty filter splits into one empty part and so
    // gives no filters.
    for (qsizetype index = 0; index + 1 < parts.size(); index += 2) {
        QStringList patterns = parts[index + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        // A pattern of blanks only gets past SkipEmptyParts and is empty only once trimmed.
        patterns.removeAll(QString());
        if (!patterns.isEmpty())
            filters << parts[index] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

std::unique_ptr<QFileDialog> CreateFileDialog(const FileDialogRequest& request, QWidget* parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::AnyFile);
    const bool save = request.mode == FileDialogRequest::Mode::Save;
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // The filter shows its name only: "*.txt", not "*.txt (*.txt)".
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(NameFilters(request.filter));
    // Qt drops a leading dot, so "txt" and ".txt" do the same.
    dialog->setDefaultSuffix(request.defaultExt);
    if (!request.fileName.empty())
        dialog->selectFile(QFile::decodeName(QByteArray::fromStdString(request.fileName)));
    return dialog;
}

std::optional<std::string> ChosenFileName(const QFileDialog& dialog)
{
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    // The reverse of the decodeName in CreateFileDialog.
    return QFile::encodeName(files.first()).toStdString();
}

std::unique_ptr<QMessageBox> CreateMessageBox(const MessageBoxRequest& request, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(request.caption);
    box->setText(request.text);
    // Left to guess, Qt could read a message holding something like "<b>" as rich text and hide
    // part of it.
    box->setTextFormat(Qt::PlainText);
    if (request.kind == MessageBoxRequest::Kind::Confirmation) {
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // The buttons must exist before they are renamed; they stay Yes and No to ResultOf
        // whatever they say.
        box->button(QMessageBox::Yes)->setText(QStringLiteral("确定"));
        box->button(QMessageBox::No)->setText(QStringLiteral("取消"));
        box->setDefaultButton(QMessageBox::Yes);
    } else if (request.kind == MessageBoxRequest::Kind::Conversion) {
        box->setIcon(QMessageBox::Question);
        // NoButton is zero and adds nothing, so with neither answer offered only Cancel is left.
        box->setStandardButtons(QMessageBox::Cancel
            | (request.offersConversion ? QMessageBox::Yes : QMessageBox::NoButton)
            | (request.offersAsItIs ? QMessageBox::No : QMessageBox::NoButton));
        // button() gives nullptr for a button the box lacks, hence the same conditions again.
        if (request.offersConversion)
            box->button(QMessageBox::Yes)->setText(QStringLiteral("转换"));
        if (request.offersAsItIs)
            box->button(QMessageBox::No)->setText(QStringLiteral("按原样加载"));
        box->button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        // No answer that loses text is the default.
        if (request.convertsByDefault && request.offersConversion)
            box->setDefaultButton(QMessageBox::Yes);
        else
            box->setDefaultButton(request.offersAsItIs ? QMessageBox::No : QMessageBox::Cancel);
        box->setEscapeButton(QMessageBox::Cancel);
    } else {
        box->setIcon(QMessageBox::Critical);
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
    }
    return box;
}

ModalResult ResultOf(const QMessageBox& box)
{
    // A box closed without a clicked button gives NoButton, which ends as Cancel.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return ModalResult::Ok;
    case QMessageBox::Yes:
        return ModalResult::Yes;
    case QMessageBox::No:
        return ModalResult::No;
    default:
        return ModalResult::Cancel;
    }
}
