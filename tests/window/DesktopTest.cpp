// Tests of the window on a desktop: Qt's own texts in the locale's language, files named at start
// and files dropped on the window.
#include "TestMain.h"
#include "WindowFixture.h"

#include <QFileDialog>
#include <QLocale>

#include <memory>

namespace {

// Writes the files whose contents are not null; the names of all of them, in order (a name
// without contents is a missing file).
std::vector<std::string> WriteFiles(
    const WindowFixture& window, const QStringList& names, const QList<QByteArray>& contents)
{
    std::vector<std::string> paths;
    for (qsizetype index = 0; index < names.size(); ++index) {
        const bool missing = index >= contents.size() || contents[index].isNull();
        paths.push_back(
            missing ? window.Path(names[index]) : window.WriteFile(names[index], contents[index]));
    }
    return paths;
}

// The document after adding these files one after the other through the add button, in a window
// of its own (its dialogs answer while it lives).
QByteArray DocumentAddedByCommand(const QList<QByteArray>& contents)
{
    WindowFixture window;
    for (qsizetype index = 0; index < contents.size(); ++index)
        window.Add(window.WriteFile(QStringLiteral("%1.txt").arg(index), contents[index]));
    return window.Document();
}

// Under a Chinese locale Qt's texts come from its translations; the other runs keep Qt's English.
bool ChineseLocale() { return QLocale().name() == QStringLiteral("zh_CN"); }

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void qtTextsFollowTheLocale_data();
    void qtTextsFollowTheLocale();
    void filesNamedAtStartAreAddedWithoutQuestion_data();
    void filesNamedAtStartAreAddedWithoutQuestion();
    void filesNamedAtStartStopAtFirstFailure();
    void droppedFilesAreAskedForAndAdded_data();
    void droppedFilesAreAskedForAndAdded();
    void droppedTextIsInsertedNotAdded();

private:
    std::unique_ptr<WindowFixture> window;
};

void DesktopTest::init() { window = std::make_unique<WindowFixture>(); }

void DesktopTest::cleanup()
{
    // Every dialog a test caused was one it expected, and every answer it scripted was taken.
    const int unscripted = window->dialogs.Unscripted();
    const int unused = window->dialogs.Unused();
    window.reset();
    QCOMPARE(unscripted, 0);
    QCOMPARE(unused, 0);
}

// --- Qt's own texts --------------------------------------------------------------------------

void DesktopTest::qtTextsFollowTheLocale_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    const FileDialogRequest open { FileDialogRequest::Mode::Open, QStringLiteral("*.txt|*.txt"),
        QStringLiteral("txt"), {} };
    QTest::newRow("open dialog's title") << CreateFileDialog(open, nullptr)->windowTitle() << "Open"
                                         << "打开";
    // The document's context menu takes its texts from here.
    QTest::newRow("context menu: undo")
        << QCoreApplication::translate("QWidgetTextControl", "&Undo") << "&Undo"
        << "撤消(&U)";
    QTest::newRow("context menu: select all")
        << QCoreApplication::translate("QWidgetTextControl", "Select All") << "Select All"
        << "全选";
}

void DesktopTest::qtTextsFollowTheLocale()
{
    QFETCH(QString, shown);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    QCOMPARE(shown, ChineseLocale() ? chinese : english);
}

// --- Files named at start --------------------------------------------------------------------

void DesktopTest::filesNamedAtStartAreAddedWithoutQuestion_data()
{
    QTest::addColumn<QList<QByteArray>>("contents");
    QTest::newRow("one file") << QList<QByteArray> { "a\nb" };
    QTest::newRow("two files") << QList<QByteArray> { "a\r\nb", "c\rd\r\n" };
    QTest::newRow("three files, chinese, empty in the middle")
        << QList<QByteArray> { "\xd6\xd0\xce\xc4\r\n", "", "x" };
}

void DesktopTest::filesNamedAtStartAreAddedWithoutQuestion()
{
    QFETCH(QList<QByteArray>, contents);
    QStringList names;
    for (qsizetype index = 0; index < contents.size(); ++index)
        names << QStringLiteral("%1.txt").arg(index);
    const QByteArray expected = DocumentAddedByCommand(contents);
    window->form.AddFilesNamedAtStart(WriteFiles(*window, names, contents));
    // Nothing is added before the message loop runs.
    QCOMPARE(window->Document(), QByteArray());

    WindowFixture::RunQueuedCalls();

    QCOMPARE(window->Document(), expected);
    // Not the add command's question; a file in another code page than the document's is still
    // asked about, as it is by every way of adding.
    QCOMPARE(window->dialogs.Questions(), QStringList());
    QCOMPARE(window->dialogs.Errors(), QStringList());
}

void DesktopTest::filesNamedAtStartStopAtFirstFailure()
{
    const std::vector<std::string> paths
        = WriteFiles(*window, { "a.txt", "missing.txt", "b.txt" }, { "a\r\n", {}, "b\r\n" });

    window->form.AddFilesNamedAtStart(paths);
    WindowFixture::RunQueuedCalls();

    QCOMPARE(window->Document(), QByteArray("a\r\n"));
    QCOMPARE(window->dialogs.Errors(),
        QStringList { "Cannot open file " + QFile::decodeName(Bytes(paths[1])) + "." });
    QCOMPARE(window->dialogs.Questions(), QStringList());
    QCOMPARE(window->Buffer(), QByteArray());
}

// --- Dropped files ---------------------------------------------------------------------------

void DesktopTest::droppedFilesAreAskedForAndAdded_data()
{
    QTest::addColumn<bool>("onDocument");
    QTest::addColumn<QList<QByteArray>>("contents"); // a null entry: the file is missing
    QTest::addColumn<QList<ModalResult>>("answers");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("errors");
    const QList<QByteArray> three { "a\r\n", "b\r\n", "c" };
    const QList<ModalResult> allYes { ModalResult::Yes, ModalResult::Yes, ModalResult::Yes };
    const QList<ModalResult> secondDeclined { ModalResult::Yes, ModalResult::No, ModalResult::Yes };
    // clang-format off
    QTest::newRow("on the buttons' panel, all added") << false << three << allYes << QByteArray("a\r\nb\r\nc\r\n") << 0;
    QTest::newRow("second declined") << false << three << secondDeclined << QByteArray("a\r\nc\r\n") << 0;
    QTest::newRow("on the document, second declined") << true << three << secondDeclined << QByteArray("a\r\nc\r\n") << 0;
    QTest::newRow("first closed with the close box") << true << three << QList<ModalResult> { ModalResult::Cancel, ModalResult::Yes, ModalResult::Yes } << QByteArray("b\r\nc\r\n") << 0;
    QTest::newRow("second missing: the third is not asked for") << true << QList<QByteArray> { "a\r\n", {}, "c" } << QList<ModalResult> { ModalResult::Yes, ModalResult::Yes } << QByteArray("a\r\n") << 1;
    // clang-format on
}

void DesktopTest::droppedFilesAreAskedForAndAdded()
{
    QFETCH(bool, onDocument);
    QFETCH(QList<QByteArray>, contents);
    QFETCH(QList<ModalResult>, answers);
    QFETCH(QByteArray, expected);
    QFETCH(int, errors);
    const std::vector<std::string> paths
        = WriteFiles(*window, { "1.txt", "2.txt", "3.txt" }, contents);
    for (const ModalResult answer : answers)
        window->dialogs.Answer(answer);
    QMimeData data;
    WindowFixture::SetFiles(data, paths);

    WindowFixture::Drop(
        onDocument ? static_cast<QWidget*>(window->form.RzRichEdit1) : window->form.Panel1, data);

    QCOMPARE(window->Document(), expected);
    QCOMPARE(window->Buffer(), QByteArray());
    QCOMPARE(window->dialogs.Errors().size(), errors);
    // The questions name the files in the drop's order; no file dialog is shown.
    const QStringList asked = window->dialogs.Questions();
    QCOMPARE(asked.size(), answers.size());
    for (qsizetype index = 0; index < asked.size(); ++index)
        QVERIFY2(asked[index].contains(QFile::decodeName(Bytes(paths[index]))),
            qPrintable(asked[index]));
    QCOMPARE(window->dialogs.FileDialogs().size(), std::size_t { 0 });
}

void DesktopTest::droppedTextIsInsertedNotAdded()
{
    QMimeData data;
    data.setText(QStringLiteral("dropped"));

    WindowFixture::Drop(window->form.RzRichEdit1, data);

    QCOMPARE(window->Document(), QByteArray("dropped"));
    QCOMPARE(window->dialogs.MessageBoxes().size(), std::size_t { 0 });
}

PLENMOR_WINDOW_TEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
