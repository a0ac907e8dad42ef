// The application object: title, main form, message loop and the application-wide error box.
#pragma once

#include <QApplication>
#include <QString>
#include <QTranslator>

#include <exception>
#include <memory>
#include <string>
#include <vector>

class TForm;

// One per program. Qt's own texts (file dialogs, context menus, standard buttons) follow the
// locale's language where Qt's translations are installed. Every failure (std::exception) that
// escapes an event handler ends up in the error box; the message loop then goes on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The caption of the error boxes.
    const QString& Title() const noexcept { return title; }
    void SetTitle(const QString& value);

    // Creates a form of class Form, owned by the application, into `reference`. The first form
    // created this way becomes the main form.
    template <class Form> void CreateForm(Form*& reference)
    {
        auto form = std::make_unique<Form>();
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

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void InstallQtTranslations();
    void Adopt(std::unique_ptr<TForm> form);

    QTranslator qtTranslations;
    QString title;
    std::vector<std::unique_ptr<TForm>> forms; // forms.front() is the main form
};

// The one application object, while it exists.
extern TApplication* Application;

// A failure's message as the user reads it, before the full-stop rule: "Out of memory" for a
// failed allocation, otherwise what() as code-page bytes.
std::string FailureMessage(const std::exception& failure);
