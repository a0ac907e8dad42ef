// Tests of the window's three commands (add, export, clear) and their question, with the file
// dialogs and the questions answered through the dialog seam.
#include "TestMain.h"
#include "WindowFixture.h"

#include "framework/CodePageText.h"

#include <QDir>
#include <QGuiApplication>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The questions' fixed texts, Unicode whatever the locale.
const QString kAddPrefix = QStringLiteral("确定加载文档 ");
const QString kAddSuffix = QStringLiteral(" 吗？");
const QString kClearQuestion = QStringLiteral("确定清除文档内容吗？");

// A name (or a failure's message) as a message shows it: its bytes read in the locale's code
// page, by the rule the framework's tests pin.
QString Shown(const QByteArray& bytes)
{
    return FromCodePage(bytes.toStdString(), Application->CodePage());
}

QString AddQuestion(const std::string& name)
{
    return kAddPrefix + Shown(Bytes(name)) + kAddSuffix;
}

QStringList FolderListing(const QTemporaryDir& folder)
{
    return QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

class CommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addLoadsIntoEmptyDocumentOrAppends_data();
    void addLoadsIntoEmptyDocumentOrAppends();
    void addFollowsLeadByteRuleOfLocale_data();
    void addFollowsLeadByteRuleOfLocale();
    void addAppendsToTypedText();
    void addSameFileTwice();
    void addCancelledDialogAsksNothing();
    void addDeclinedQuestionChangesNothing_data();
    void addDeclinedQuestionChangesNothing();
    void addQuestionShowsWholeName_data();
    void addQuestionShowsWholeName();
    void errorBoxShowsFileNameAsTheQuestionDoes_data();
    void errorBoxShowsFileNameAsTheQuestionDoes();
    void aLineBreakInAFileNameShowsAsOne();
    void busyCursorEndsWithTheCommand();
    void addUnreadableFileShowsErrorAndKeepsDocument_data();
    void addUnreadableFileShowsErrorAndKeepsDocument();

    void exportWritesDocumentBytes_data();
    void exportWritesDocumentBytes();
    void exportCancelledWritesNothing();
    void exportToFileAddedEarlier();
    void exportTwiceWritesSameBytes();
    void exportFailureShowsErrorAndKeepsFile_data();
    void exportFailureShowsErrorAndKeepsFile();
    void invalidBytesSurviveAddAndExport();

    void clearAsksEveryTime_data();
    void clearAsksEveryTime();
    void clearChangesNothingButDocument();

private:
    std::unique_ptr<WindowFixture> window;
};

void CommandsTest::init() { window = std::make_unique<WindowFixture>(); }

void CommandsTest::cleanup() { CloseAndCheckDialogs(window); }

// --- Add -------------------------------------------------------------------------------------

void CommandsTest::addLoadsIntoEmptyDocumentOrAppends_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");
    // The add rule's cases are pinned with AddTextFile in the text model's tests; these show that
    // the window loads through the document and appends through the hidden buffer.
    // clang-format off
    QTest::newRow("empty document, file normalised") << QByteArray() << QByteArray("a\nb\rc") << QByteArray("a\r\nb\r\nc");
    QTest::newRow("document without final break") << QByteArray("x") << QByteArray("a\r\n\r\nb") << QByteArray("x\r\na\r\n\r\nb");
    // clang-format on
}

void CommandsTest::addLoadsIntoEmptyDocumentOrAppends()
{
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    window->SetDocument(document);

    window->Add(window->WriteFile("a.txt", file));

    QCOMPARE(window->Document(), expected);
    QCOMPARE(window->Buffer(), QByteArray());
    QCOMPARE(window->dialogs.Errors(), QStringList());
}

void CommandsTest::addFollowsLeadByteRuleOfLocale_data()
{
    // Under GBK, 0xB0 leads a double-byte character, and the LF after it is its second byte, not
    // a line break; in a UTF-8 locale it is a byte of its own and the LF becomes CR LF.
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("expectedUtf8");
    QTest::addColumn<QByteArray>("expectedGbk");
    QTest::newRow("loaded") << QByteArray() << QByteArray("\xb0\r\nz") << QByteArray("\xb0\nz");
    QTest::newRow("appended") << QByteArray("x\r\n") << QByteArray("x\r\n\xb0\r\nz\r\n")
                              << QByteArray("x\r\n\xb0\nz\r\n");
}

void CommandsTest::addFollowsLeadByteRuleOfLocale()
{
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, expectedUtf8);
    QFETCH(QByteArray, expectedGbk);
    window->SetDocument(document);

    window->Add(window->WriteFile("lead.txt", "\xb0\nz"));

    QCOMPARE(window->Document(), ForLocale(expectedUtf8, expectedGbk));
}

void CommandsTest::addAppendsToTypedText()
{
    QTest::keyClicks(window->form.RzRichEdit1, "typed");

    window->Add(window->WriteFile("a.txt", "a\r\n"));

    QCOMPARE(window->Document(), QByteArray("typed\r\na"));
}

void CommandsTest::addSameFileTwice()
{
    const std::string path = window->WriteFile("a.txt", "a\r\nb");

    window->Add(path);
    window->Add(path);

    // The second copy follows the first on lines of its own.
    QCOMPARE(window->Document(), QByteArray("a\r\nb\r\na\r\nb"));
}

void CommandsTest::addCancelledDialogAsksNothing()
{
    const std::string first = window->WriteFile("first.txt", "a\r\n");
    window->Add(first);
    window->dialogs.CancelFileDialog();

    WindowFixture::Press(window->form.RzBitBtn1);

    QCOMPARE(window->dialogs.Questions(), QStringList { AddQuestion(first) });
    QCOMPARE(window->Document(), QByteArray("a\r\n"));
    // The cancelled dialog left the remembered name as it was.
    window->dialogs.CancelFileDialog();
    WindowFixture::Press(window->form.RzBitBtn1);
    QCOMPARE(Bytes(window->dialogs.FileDialogs().back().fileName), Bytes(first));
}

void CommandsTest::addDeclinedQuestionChangesNothing_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<ModalResult>("answer");
    // No: "取消" or Escape; Cancel: the close box.
    QTest::newRow("取消, empty document") << QByteArray() << ModalResult::No;
    QTest::newRow("取消") << QByteArray("x\r\n") << ModalResult::No;
    QTest::newRow("close box") << QByteArray("x\r\n") << ModalResult::Cancel;
}

void CommandsTest::addDeclinedQuestionChangesNothing()
{
    QFETCH(QByteArray, document);
    QFETCH(ModalResult, answer);
    window->SetDocument(document);
    const std::string path = window->WriteFile("a.txt", "a\r\n");

    window->Add(path, answer);

    QCOMPARE(window->Document(), document);
    QCOMPARE(window->Buffer(), QByteArray());
    // The dialog offers the declined name the next time.
    window->dialogs.CancelFileDialog();
    WindowFixture::Press(window->form.RzBitBtn1);
    QCOMPARE(Bytes(window->dialogs.FileDialogs().back().fileName), Bytes(path));
}

// File names are the file system's bytes in the locale's code page, and the question and the
// error box are texts in it: a name goes into them as its bytes, whatever they are. Under GBK,
// the GBK name reads as Chinese and the UTF-8 one as what its bytes are in GBK; under UTF-8 the
// other way round.
namespace {
void FileNameRows()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain name") << QByteArray("a.txt");
    QTest::newRow("spaces kept") << QByteArray(" two  spaces .txt");
    const QByteArray longFolder = QByteArray(120, 'd') + '/' + QByteArray(120, 'e') + '/';
    QTest::newRow("long path") << longFolder + "long name.txt";
    QTest::newRow("chinese name in UTF-8") << QByteArray("合并.txt");
    QTest::newRow("chinese name in GBK") << QByteArray("\xba\xcf\xb2\xa2.txt");
    QTest::newRow("bytes of neither") << QByteArray("\x80\xff.txt");
}
} // namespace

void CommandsTest::addQuestionShowsWholeName_data() { FileNameRows(); }

void CommandsTest::addQuestionShowsWholeName()
{
    QFETCH(QByteArray, name);
    // The file need not exist: the question comes before the file is opened.
    const QByteArray path = QFile::encodeName(window->folder.path()) + '/' + name;

    window->Add(path.toStdString(), ModalResult::No);

    QCOMPARE(window->dialogs.Questions(), QStringList { AddQuestion(path.toStdString()) });
    QCOMPARE(window->dialogs.MessageBoxes().front().caption, QStringLiteral("注意"));
}

void CommandsTest::errorBoxShowsFileNameAsTheQuestionDoes_data() { FileNameRows(); }

void CommandsTest::errorBoxShowsFileNameAsTheQuestionDoes()
{
    QFETCH(QByteArray, name);
    const QByteArray path = QFile::encodeName(window->folder.path()) + "/missing/" + name;

    window->Add(path.toStdString());
    // As the program adds a file named on its command line.
    window->form.AddFilesNamedAtStart({ path.toStdString() });
    WindowFixture::RunQueuedCalls();

    QCOMPARE(window->dialogs.Questions(), QStringList { AddQuestion(path.toStdString()) });
    const QString error = Shown("Cannot open file " + path + ".");
    QCOMPARE(window->dialogs.Errors(), (QStringList { error, error }));
}

// A file name may hold a line break (a lone LF byte), which the question and the error box show
// as a line break, not as a byte that is no character.
void CommandsTest::aLineBreakInAFileNameShowsAsOne()
{
    const QString folder = window->folder.path() + u"/missing/"_s;
    const std::string path = QFile::encodeName(folder).toStdString() + "gone\n.txt";

    window->Add(path);

    QCOMPARE(window->dialogs.Questions(),
        QStringList { kAddPrefix + folder + u"gone\n.txt"_s + kAddSuffix });
    QCOMPARE(window->dialogs.Errors(),
        QStringList { u"Cannot open file "_s + folder + u"gone\n.txt."_s });
}

void CommandsTest::busyCursorEndsWithTheCommand()
{
    // A cursor left busy after a failure would stay so for the rest of the run.
    window->Add(window->Path(QStringLiteral("missing.txt")));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    window->Add(window->WriteFile("a.txt", "a"));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    window->Export(window->Path(QStringLiteral("none/out.txt")));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    window->Export(window->Path(QStringLiteral("out.txt")));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(window->dialogs.Errors().size(), 2);
}

void CommandsTest::addUnreadableFileShowsErrorAndKeepsDocument_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expectedAfterRetry");
    QTest::newRow("missing file, empty document")
        << QByteArray() << QStringLiteral("missing.txt") << QByteArray("b");
    QTest::newRow("missing file") << QByteArray("x\r\n") << QStringLiteral("missing.txt")
                                  << QByteArray("x\r\nb\r\n");
    QTest::newRow("missing folder")
        << QByteArray("x") << QStringLiteral("none/a.txt") << QByteArray("x\r\nb");
    QTest::newRow("a folder") << QByteArray("x") << QStringLiteral("folder.txt")
                              << QByteArray("x\r\nb");
}

void CommandsTest::addUnreadableFileShowsErrorAndKeepsDocument()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, name);
    QFETCH(QByteArray, expectedAfterRetry);
    QVERIFY(QDir(window->folder.path()).mkdir(QStringLiteral("folder.txt")));
    window->SetDocument(document);
    const std::string path = window->Path(name);

    window->Add(path);

    QCOMPARE(
        window->dialogs.Errors(), QStringList { Shown("Cannot open file " + Bytes(path) + ".") });
    QCOMPARE(window->dialogs.MessageBoxes().back().caption, QStringLiteral("Plenmor"));
    QCOMPARE(window->Document(), document);
    QCOMPARE(window->Buffer(), QByteArray());
    // The window stays usable.
    window->Add(window->WriteFile("b.txt", "b"));
    QCOMPARE(window->Document(), expectedAfterRetry);
}

// --- Export ----------------------------------------------------------------------------------

void CommandsTest::exportWritesDocumentBytes_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("document");
    // clang-format off
    QTest::newRow("empty document, new file") << false << QByteArray();
    QTest::newRow("empty document cuts a longer file") << true << QByteArray();
    QTest::newRow("replaces a file without asking") << true << QByteArray("new\r\n");
    QTest::newRow("no final break added") << false << QByteArray("a\r\nb");
    QTest::newRow("lone CR and LF kept") << false << QByteArray("a\rb\nc\r\n");
    QTest::newRow("chinese text kept") << false << QByteArray("\xd6\xd0\xce\xc4\r\n");
    QTest::newRow("byte-order mark kept") << false << QByteArray("\xef\xbb\xbfx");
    // clang-format on
}

void CommandsTest::exportWritesDocumentBytes()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, document);
    const std::string path = fileExists
        ? window->WriteFile("out.txt", "the old content, longer than the new\r\n")
        : window->Path("out.txt");
    window->SetDocument(document);

    window->Export(path);

    QCOMPARE(WindowFixture::ReadFile(path), document);
    QCOMPARE(window->Document(), document);
    QCOMPARE(window->dialogs.MessageBoxes().size(), std::size_t { 0 });
}

void CommandsTest::exportCancelledWritesNothing()
{
    window->SetDocument("x\r\n");
    window->dialogs.CancelFileDialog();

    WindowFixture::Press(window->form.RzBitBtn2);

    QCOMPARE(FolderListing(window->folder), QStringList());
    QCOMPARE(window->dialogs.MessageBoxes().size(), std::size_t { 0 });
    QCOMPARE(window->Document(), QByteArray("x\r\n"));
}

void CommandsTest::exportToFileAddedEarlier()
{
    window->SetDocument("x\r\n");
    const std::string added = window->WriteFile("a.txt", "a\r\nb");
    window->Add(added);

    window->Export(added);

    QCOMPARE(WindowFixture::ReadFile(added), QByteArray("x\r\na\r\nb\r\n"));
    QCOMPARE(window->Document(), QByteArray("x\r\na\r\nb\r\n"));
    // The next add still appends.
    window->Add(window->WriteFile("c.txt", "c"));
    QCOMPARE(window->Document(), QByteArray("x\r\na\r\nb\r\nc\r\n"));
}

void CommandsTest::exportTwiceWritesSameBytes()
{
    window->SetDocument("a\r\n\xd6\xd0\r\nb");
    const std::string path = window->Path("out.txt");
    window->Export(path);
    const QByteArray first = WindowFixture::ReadFile(path);

    window->Export(path);

    QCOMPARE(WindowFixture::ReadFile(path), first);
    QCOMPARE(first, QByteArray("a\r\n\xd6\xd0\r\nb"));
    // The save dialog offered the name it returned before.
    QCOMPARE(Bytes(window->dialogs.FileDialogs().back().fileName), Bytes(path));
    QCOMPARE(window->dialogs.FileDialogs().back().mode, FileDialogRequest::Mode::Save);
}

void CommandsTest::exportFailureShowsErrorAndKeepsFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readOnlyFile");
    QTest::newRow("read-only file") << QStringLiteral("locked.txt") << true;
    QTest::newRow("missing folder") << QStringLiteral("none/out.txt") << false;
    QTest::newRow("a folder") << QStringLiteral("folder.txt") << false;
}

void CommandsTest::exportFailureShowsErrorAndKeepsFile()
{
    QFETCH(QString, name);
    QFETCH(bool, readOnlyFile);
    QVERIFY(QDir(window->folder.path()).mkdir(QStringLiteral("folder.txt")));
    const std::string path = window->Path(name);
    if (readOnlyFile) {
        window->WriteFile(name, "old\r\n");
        QVERIFY(QFile::setPermissions(window->folder.filePath(name), QFile::ReadOwner));
    }
    const QStringList before = FolderListing(window->folder);
    window->SetDocument("new\r\n");

    window->Export(path);

    QCOMPARE(
        window->dialogs.Errors(), QStringList { Shown("Cannot create file " + Bytes(path) + ".") });
    QCOMPARE(FolderListing(window->folder), before);
    if (readOnlyFile)
        QCOMPARE(WindowFixture::ReadFile(path), QByteArray("old\r\n"));
    QCOMPARE(window->Document(), QByteArray("new\r\n"));
    // The user can export again under another name.
    const std::string other = window->Path("other.txt");
    window->Export(other);
    QCOMPARE(WindowFixture::ReadFile(other), QByteArray("new\r\n"));
}

void CommandsTest::invalidBytesSurviveAddAndExport()
{
    // Bytes that are no text in UTF-8 and GBK alike, control bytes, and a GBK lead byte at the
    // very end.
    const QByteArray bytes("\x80\xff\xfe\xa1\x01\x1f\x7f\r\n\xed\xa0\x80 \x80\r\n\xb0");
    window->Add(window->WriteFile("odd.txt", bytes));
    QCOMPARE(window->Document(), bytes);
    const std::string path = window->Path("out.txt");

    window->Export(path);

    QCOMPARE(WindowFixture::ReadFile(path), bytes);
}

// --- Clear -----------------------------------------------------------------------------------

void CommandsTest::clearAsksEveryTime_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<ModalResult>("answer");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("确定") << QByteArray("x\r\ny") << ModalResult::Yes << QByteArray();
    QTest::newRow("确定 on an empty document") << QByteArray() << ModalResult::Yes << QByteArray();
    QTest::newRow("取消") << QByteArray("x\r\ny") << ModalResult::No << QByteArray("x\r\ny");
    QTest::newRow("close box") << QByteArray("x\r\ny") << ModalResult::Cancel
                               << QByteArray("x\r\ny");
}

void CommandsTest::clearAsksEveryTime()
{
    QFETCH(QByteArray, document);
    QFETCH(ModalResult, answer);
    QFETCH(QByteArray, expected);
    window->SetDocument(document);

    window->Clear(answer);

    QCOMPARE(window->dialogs.Questions(), QStringList { kClearQuestion });
    QCOMPARE(window->dialogs.MessageBoxes().front().caption, QStringLiteral("注意"));
    QCOMPARE(window->Document(), expected);
}

void CommandsTest::clearChangesNothingButDocument()
{
    const std::string added = window->WriteFile("a.txt", "a\r\n");
    window->Add(added);
    const std::string exported = window->Path("out.txt");
    window->Export(exported);
    const QStringList listing = FolderListing(window->folder);

    window->Clear();

    QCOMPARE(window->Document(), QByteArray());
    QCOMPARE(window->Buffer(), QByteArray());
    QCOMPARE(FolderListing(window->folder), listing);
    QCOMPARE(WindowFixture::ReadFile(added), QByteArray("a\r\n"));
    QCOMPARE(WindowFixture::ReadFile(exported), QByteArray("a\r\n"));
    QCOMPARE(Bytes(window->form.OpenDialog1->FileName()), Bytes(added));
    QCOMPARE(Bytes(window->form.SaveDialog1->FileName()), Bytes(exported));
    // After a clear the next file is loaded, not appended.
    window->Add(window->WriteFile("b.txt", "b"));
    QCOMPARE(window->Document(), QByteArray("b"));
}

PLENMOR_WINDOW_TEST_MAIN(CommandsTest)
#include "CommandsTest.moc"
