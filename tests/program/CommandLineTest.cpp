// Tests of the program's command line that need no window: how it is read, and help, the version
// and a wrong option, each run as its own process with no display at all.
#include "app/CommandLine.h"

#include "Version.h"

#include <QProcess>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs the program with no display: neither an X nor a Wayland display nor a Qt platform is set,
// so a run that tried to open the window would fail.
Run RunProgram(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PLENMOR_PROGRAM), arguments);
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        return { -1, {}, "the program did not end" };
    }
    if (program.exitStatus() != QProcess::NormalExit)
        return { -1, {}, "the program crashed" };
    return { program.exitCode(), program.readAllStandardOutput(), program.readAllStandardError() };
}

const QByteArray kUsageLine = "Usage: plenmor [--code-page NAME] [FILE]...\n";

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void readsCodePageAndFiles_data();
    void readsCodePageAndFiles();
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
};

void CommandLineTest::readsCodePageAndFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("codePage"); // empty: none
    QTest::addColumn<QStringList>("files");
    // clang-format off
    QTest::newRow("none") << QStringList { "a.txt" } << QByteArray() << QStringList { "a.txt" };
    QTest::newRow("name after the option") << QStringList { "--code-page", "GBK", "a.txt" } << QByteArray("GBK")
        << QStringList { "a.txt" };
    QTest::newRow("name after '='") << QStringList { "--code-page=windows-1251" } << QByteArray("windows-1251")
        << QStringList {};
    QTest::newRow("by number, among files") << QStringList { "a.txt", "--code-page", "936", "b.txt" }
        << QByteArray("936") << QStringList { "a.txt", "b.txt" };
    QTest::newRow("after '--', a file") << QStringList { "--", "--code-page", "GBK" } << QByteArray()
        << QStringList { "--code-page", "GBK" };
    // clang-format on
}

// The code page named is the text model's by that name, with its lead bytes; the files stay in
// their order around it.
void CommandLineTest::readsCodePageAndFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, codePage);
    QFETCH(QStringList, files);
    std::vector<std::string> kept;
    for (const QString& argument : arguments)
        kept.push_back(argument.toStdString());

    const CommandLine commandLine = ParseCommandLine({ kept.begin(), kept.end() });
    QStringList fileNames;
    for (const std::string& fileName : commandLine.fileNames)
        fileNames.push_back(QString::fromStdString(fileName));
    QCOMPARE(commandLine.codePage ? QByteArray::fromStdString(commandLine.codePage->Name())
                                  : QByteArray(),
        codePage);
    if (commandLine.codePage)
        QCOMPARE(commandLine.codePage->HasLeadBytes(), codePage != "windows-1251");
    QCOMPARE(fileNames, files);
}

void CommandLineTest::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("outputStart"); // help goes on after its first line
    QTest::addColumn<QByteArray>("errors");
    const QByteArray version = "plenmor " PLENMOR_VERSION "\n";
    const QByteArray tryHelp = "Try 'plenmor --help' for more information.\n";
    // clang-format off
    QTest::newRow("--help") << QStringList { "--help" } << 0 << kUsageLine << QByteArray();
    QTest::newRow("-h after a file") << QStringList { "a.txt", "-h" } << 0 << kUsageLine << QByteArray();
    QTest::newRow("--version") << QStringList { "--version" } << 0 << version << QByteArray();
    QTest::newRow("unknown option") << QStringList { "--verbose" } << 2 << QByteArray()
        << "plenmor: unknown option '--verbose'\n" + kUsageLine + tryHelp;
    QTest::newRow("unknown option before --help") << QStringList { "-x", "--help" } << 2 << QByteArray()
        << "plenmor: unknown option '-x'\n" + kUsageLine + tryHelp;
    QTest::newRow("Qt's own options are not taken") << QStringList { "-platform", "offscreen" } << 2 << QByteArray()
        << "plenmor: unknown option '-platform'\n" + kUsageLine + tryHelp;
    // A code page the program cannot show the document in ends it before any window opens.
    QTest::newRow("unknown code page") << QStringList { "--code-page", "Klingon", "a.txt" } << 2 << QByteArray()
        << "plenmor: unknown code page 'Klingon'\n" + kUsageLine + tryHelp;
    QTest::newRow("empty code page") << QStringList { "a.txt", "--code-page=" } << 2 << QByteArray()
        << "plenmor: unknown code page ''\n" + kUsageLine + tryHelp;
    QTest::newRow("code page without a name") << QStringList { "a.txt", "--code-page" } << 2 << QByteArray()
        << "plenmor: option '--code-page' needs a value\n" + kUsageLine + tryHelp;
    QTest::newRow("code page twice") << QStringList { "--code-page=GBK", "--code-page", "GBK" } << 2
        << QByteArray() << "plenmor: option '--code-page' given more than once\n" + kUsageLine + tryHelp;
    QTest::newRow("help after a code page") << QStringList { "--code-page", "GBK", "--help" } << 0 << kUsageLine
        << QByteArray();
    // clang-format on
}

void CommandLineTest::answersWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, outputStart);
    QFETCH(QByteArray, errors);

    const Run run = RunProgram(arguments);

    QCOMPARE(run.errors, errors);
    QCOMPARE(run.exitCode, exitCode);
    if (outputStart == kUsageLine)
        QCOMPARE(run.output.left(outputStart.size()), outputStart);
    else
        QCOMPARE(run.output, outputStart);
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
