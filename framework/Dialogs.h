// The seam through which every modal dialog is shown (file dialogs, questions, the error box),
// with Qt's standard dialogs behind it by default, so that tests can answer them instead.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

class QFileDialog;
class QMessageBox;
class QWidget;

// What a file dialog is asked to show.
struct FileDialogRequest {
    enum class Mode { Open, Save };

    Mode mode = Mode::Open;
    // Pairs of shown name and patterns, all separated by '|'; patterns within a pair by ';'.
    QString filter;
    // Added to a name typed without an extension; empty for none.
    QString defaultExt;
    // The name offered filled in, as file-system bytes; empty for none.
    std::string fileName;
};

// How the user closed a message box.
enum class ModalResult { Ok, Yes, No, Cancel };

// What a message box is asked to show.
struct MessageBoxRequest {
    // Confirmation: question icon, "确定" (Yes, the default) and "取消" (No).
    // Error: stop icon and one OK button.
    // Conversion: question icon, "转换" (Yes) where `offersConversion`, "按原样加载" (No) where
    // `offersAsItIs`, and "取消" (Cancel, also Escape and the close box). "转换" is the default
    // where `convertsByDefault`; otherwise "按原样加载", or "取消" where that is not offered.
    enum class Kind { Confirmation, Error, Conversion };

    Kind kind = Kind::Confirmation;
    QString caption;
    // Unicode from end to end, so that it reads right whatever the locale's code page holds.
    QString text;
    bool offersAsItIs = true;
    bool convertsByDefault = true;
    bool offersConversion = true;
};

// Shows the modal dialogs. Each call returns when the user has closed the dialog.
class DialogHost {
public:
    virtual ~DialogHost() = default;

    // The chosen name as file-system bytes, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> ExecuteFileDialog(const FileDialogRequest& request) = 0;

    // Which way the user closed the box.
    virtual ModalResult ExecuteMessageBox(const MessageBoxRequest& request) = 0;

protected:
    DialogHost() = default;
    DialogHost(const DialogHost&) = default;
    DialogHost& operator=(const DialogHost&) = default;
};

// Qt's standard dialogs, modal to the whole application, on top of the active window.
class QtDialogHost final : public DialogHost {
public:
    std::optional<std::string> ExecuteFileDialog(const FileDialogRequest& request) override;
    ModalResult ExecuteMessageBox(const MessageBoxRequest& request) override;
};

// The host that shows dialogs now: Qt's, unless a DialogHostScope has put another in place.
DialogHost& CurrentDialogHost();

// Routes every dialog to `host` for the scope's lifetime, then restores the host before it.
class DialogHostScope {
public:
    explicit DialogHostScope(DialogHost& host);
    ~DialogHostScope();
    DialogHostScope(const DialogHostScope&) = delete;
    DialogHostScope& operator=(const DialogHostScope&) = delete;

private:
    DialogHost* previous;
};

// The confirmation question with caption "注意"; true only for the answer Yes ("确定").
bool AskConfirmation(const QString& message);

// What the user answered the question about a file in another code page than the document's.
enum class ConversionAnswer { Convert, AddAsItIs, Cancel };

// The answers the conversion question offers: a UTF-16 or UTF-32 text cannot be added as it is,
// and a conversion that would turn most of a text into "?" is not offered. "转换" is the default
// (Enter) only where `convertsByDefault`.
struct ConversionOffer {
    bool convert = true;
    bool asItIs = true;
    bool convertsByDefault = true;
};

// The conversion question with caption "注意", offering what `offer` says.
ConversionAnswer AskConversion(const QString& message, const ConversionOffer& offer);

// The error box: `caption`, stop icon, one OK button, `message` as its text.
void ShowErrorBox(const QString& caption, const QString& message);

// The pieces of QtDialogHost, built but not shown, so that their settings can be checked.

// Qt's name filters for a filter of '|'-separated name and pattern pairs: "*.txt|*.txt" gives
// "*.txt (*.txt)". A name without patterns is dropped.
QStringList NameFilters(const QString& filter);

// A non-native QFileDialog with the request's settings: any name may be chosen (an open dialog
// checks no existence, a save dialog asks nothing before replacing a file), one file only.
std::unique_ptr<QFileDialog> CreateFileDialog(const FileDialogRequest& request, QWidget* parent);

// The chosen name of a file dialog that was accepted, as file-system bytes.
std::optional<std::string> ChosenFileName(const QFileDialog& dialog);

// A QMessageBox for the request.
std::unique_ptr<QMessageBox> CreateMessageBox(const MessageBoxRequest& request, QWidget* parent);

// The answer of a closed message box. Escape and the close box give the box's escape answer:
// No for a confirmation, Ok for an error box.
ModalResult ResultOf(const QMessageBox& box);
