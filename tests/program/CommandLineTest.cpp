// Tests of the program's command line that need no window: help, the version and a wrong option,
// each run as its own process with no display at all.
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

const QByteArray kUsageLine = "Usage: plenmor [FILE]...\n";

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
};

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
