// The application object: title, main form, message loop and the application-wide error box.
#include "TApplication.h"

#include "CodePageText.h"
#include "Dialogs.h"
#include "TForm.h"

#include "document/base/TextError.h"

#include <QLibraryInfo>
#include <QLocale>

#include <new>
#include <utility>

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv, plenmor::CodePage codePage)
    : QApplication(argc, argv)
    , codePage(std::move(codePage))
{
    Application = this;
    InstallQtTranslations();
}

// Where no translation for the locale is installed, Qt's texts stay English.
void TApplication::InstallQtTranslations()
{
    if (qtTranslations.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&qtTranslations);
}

TApplication::~TApplication()
{
    forms.clear();
    Application = nullptr;
}

void TApplication::SetTitle(const QString& value)
{
    // Not Qt's application display name: some platforms append that to every window title, and
    // the dialogs' captions ("注意") must stand alone.
    title = value;
}

void TApplication::Adopt(std::unique_ptr<TForm> form) { forms.push_back(std::move(form)); }

int TApplication::Run()
{
    if (TForm* mainForm = MainForm())
        mainForm->show();
    return exec();
}

std::string FailureMessage(const std::exception& failure)
{
    if (dynamic_cast<const std::bad_alloc*>(&failure))
        return plenmor::TextError::OutOfMemory().what();
    return failure.what();
}

void TApplication::ShowException(const std::exception& failure)
{
    // The message's bytes are read in the application's code page, the file names' in it, and
    // shown as Unicode, which holds the Chinese of any other message too.
    ShowErrorBox(
        title, FromCodePage(plenmor::WithFullStop(FailureMessage(failure), codePage), codePage));
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // Every event is a command: it ends at the failing step, the user reads the message, and the
    // loop takes the next event. An event that failed reached its handler, and that the handler
    // failed has been told to the user.
    bool handled = true;
    RunCommand([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
