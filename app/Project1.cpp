// The program's main block: starts the application, creates the main window, runs the loop.
#include "Unit1.h"

#include "framework/TApplication.h"

#include "document/CodePage.h"

#include "Version.h"

#include <QIcon>

#include <clocale>

namespace {

// The main icon at the sizes a desktop asks for, and drawn to any other size.
QIcon MainIcon()
{
    QIcon icon(QStringLiteral(":/icons/plenmor.svg"));
    for (const int size : { 16, 32, 48 })
        icon.addFile(QStringLiteral(":/icons/plenmor-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

int main(int argc, char* argv[])
{
    std::setlocale(LC_ALL, "");
    // Texts are in the code page of the locale the program starts under. Qt switches the C
    // library's character type to UTF-8 when the application object is made, so the code page
    // is taken before that.
    plenmor::CodePage::System();

    TApplication application(argc, argv);
    Application->SetTitle(QStringLiteral("Plenmor"));
    TApplication::setApplicationVersion(QStringLiteral(PLENMOR_VERSION));
    TApplication::setDesktopFileName(QStringLiteral("plenmor"));
    TApplication::setWindowIcon(MainIcon());
    Application->CreateForm(Form1);
    return Application->Run();
}
