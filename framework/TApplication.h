// The application object: title, main form, message loop and the application-wide error box.
#pragma once

#include "document/base/CodePage.h"

#include <QApplication>
#include <QString>
#include <QTranslator>

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TForm;

// One per program, with the code page of its texts, chosen once at start-up: the error box reads
// messages in it. Qt's own texts (file dialogs, context menus, standard buttons) follow the
// locale's language where Qt's translations are installed. Every failure (std::exception) that
// escapes an event handler ends up in the error box; the message loop then goes on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv, plenmor::CodePage codePage);
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The caption of the error boxes.
    const QString& Title() const noexcept { return title; }
    void SetTitle(const QString& value);

    // The code page of the program's texts.
    const plenmor::CodePage& CodePage() const noexcept { return codePage; }

    // Creates a form of class Form, owned by the application, into `reference`, passing the
    // arguments to its constructor. The first form created this way becomes the main form.
    template <class Form, class... Arguments>
    void CreateForm(Form*& reference, Arguments&&... arguments)
    {
        auto form = std::make_unique<Form>(std::forward<Arguments>(arguments)...);
        reference = form.get();
        Adopt(std::move(form));
    }

    // The first form created by CreateForm; nullptr before that.
    TForm* MainForm() const noexcept { return forms.empty() ? nullptr : forms.front().get(); }

    // Shows the main form and runs the message loop until the main form is closed.
    int Run();

    // Shows the error box for a failure: caption Title(), stop icon, one OK button, the
    // failure's message completed by a full stop (see plenmor::WithFullStop).
    void ShowException(const std::exception& failure);

    // Runs a command and ends a failure of it in the error box; whether it ended without one.
    // Handlers that Qt calls from its own code (a button's click, a menu's action) run their
    // commands through this, so that no failure is unwound through Qt's frames, which are not
    // built for it: the clean-up on the way (the guards Qt keeps on the sender) would be skipped.
    template <class Command> bool RunCommand(Command&& command)
    {
        try {
            std::forward<Command>(command)();
            return true;
        } catch (const std::exception& failure) {
            ShowException(failure);
            return false;
        }
    }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void InstallQtTranslations();
    void Adopt(std::unique_ptr<TForm> form);

    plenmor::CodePage codePage;
    QTranslator qtTranslations;
    QString title;
    std::vector<std::unique_ptr<TForm>> forms; // forms.front() is the main form
};

// The one application object, while it exists.
extern TApplication* Application;

// A failure's message as the user reads it, before the full-stop rule: "Out of memory" for a
// failed allocation, otherwise what(). The messages are ASCII but for the file names in them,
// which are the file system's bytes in the locale's code page, the one the error box reads its
// text in: they are shown as they are.
std::string FailureMessage(const std::exception& failure);
