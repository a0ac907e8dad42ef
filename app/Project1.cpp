// The program's main block: starts the application, creates the main window, runs the loop.
#include "CommandLine.h"
#include "Unit1.h"

#include "framework/TApplication.h"

#include "document/base/CodePage.h"
#include "document/choice/CodePageChoice.h"

#include "Version.h"

#include <QIcon>
#include <QSessionManager>

#include <clocale>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The main icon at the sizes a desktop asks for, and drawn to any other size.
QIcon MainIcon()
{
    QIcon icon(QStringLiteral(":/icons/plenmor.svg"));
    for (const int size : { 16, 32, 48 })
        icon.addFile(QStringLiteral(":/icons/plenmor-%1.png").arg(size), QSize(size, size));
    return icon;
}

// The document is not kept between desktop sessions, so a session does not start the program
// again (it would pass "-session", which the command line does not take).
void StayOutOfSessions(TApplication& application)
{
    QObject::connect(&application, &QGuiApplication::saveStateRequest,
        [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });
}

void PrintTo(std::FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

} // namespace

int main(int argc, char* argv[])
{
    // The command line is read before the application object exists, so that help, the version
    // and a usage error need no display. Qt is given none of it: the arguments are the program's.
    CommandLine commandLine;
    try {
        commandLine = ParseCommandLine({ argv + 1, argv + argc });
    } catch (const CommandLineError& error) {
        PrintTo(stderr, UsageErrorText(error));
        return 2;
    }
    if (commandLine.request == CommandLine::Request::Help) {
        PrintTo(stdout, HelpText());
        return 0;
    }
    if (commandLine.request == CommandLine::Request::Version) {
        PrintTo(stdout, VersionText());
        return 0;
    }

    std::setlocale(LC_ALL, "");
    // File names and failures' messages are in the code page of the locale the program starts
    // under (the window's own texts are Unicode); the document's code page follows from it (or from
    // the command line). Qt switches the C library's character type to UTF-8 when the application
    // object is made, so the locale is read before that, once.
    const plenmor::CodePage codePage = plenmor::CodePage::FromLocale();
    const char* const localeName = std::setlocale(LC_CTYPE, nullptr);
    const plenmor::CodePageChoice documentCodePage = commandLine.codePage
        ? plenmor::CodePageChoice::FixedTo(*commandLine.codePage)
        : plenmor::CodePageChoice::ForLocale(codePage, localeName != nullptr ? localeName : "");

    int qtArgumentCount = 1;
    TApplication application(qtArgumentCount, argv, codePage);
    Application->SetTitle(QStringLiteral("Plenmor"));
    TApplication::setApplicationVersion(QStringLiteral(PLENMOR_VERSION));
    TApplication::setDesktopFileName(QStringLiteral("plenmor"));
    TApplication::setWindowIcon(MainIcon());
    StayOutOfSessions(application);
    Application->CreateForm(Form1, documentCodePage);
    Form1->AddFilesNamedAtStart(std::move(commandLine.fileNames));
    return Application->Run();
}
