// Tests of the document's code page in the window: chosen by the first file whose bytes tell,
// used for what is entered and for the add rule's lead bytes, and changed by the user's choice.
#include "TestMain.h"
#include "WindowFixture.h"

#include "framework/CodePageText.h"

#include "document/buffer/ByteTextArea.h"
#include "document/buffer/TextOperations.h"
#include "document/codepages/CodePageConverter.h"
#include "document/codepages/CodePageTeller.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStringEncoder>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kGbk = "\xD6\xD0\xCE\xC4"; // 中文
const QByteArray kUtf8 = "\xE4\xB8\xAD\xE6\x96\x87"; // 中文
const QByteArray kBig5 = "\xA4\xA4\xA4\xE5"; // 中文
const QByteArray kShiftJis = "\x93\xFA\x96\x7B"; // 日本
// Sentences of the length of a title line, in the code pages they are found in.
const QString kChineseSentence = u"今天天气很好，我们一起去公园散步。"_s;
const QString kTaiwaneseSentence = u"今天天氣很好，我們一起去公園散步，看看花開了沒有。"_s;
const QString kJapaneseSentence = u"今日はとても良い天気なので、公園へ散歩に行きましょう。"_s;
const QString kKoreanSentence = u"오늘은 날씨가 아주 좋아서 공원에 산책하러 갑니다."_s;
// A kilobyte of text in languages whose code pages close ones read as other letters.
const QString kUkrainianText
    = u"Її батько ґрунтовно ремонтував ґанок, а ми їли вишні й співали "
      "пісні про Київ. Наступного ранку ми поїхали до бабусі в село. "_s.repeated(7);
const QString kLithuanianText = u"Šiandien žiemos rytas buvo šaltas, todėl vaikai žaidė "
                                "namuose ir gėrė arbatą su medumi. "_s.repeated(12);
const QString kRomanianText
    = u"Bunica a spus „vino repede”, iar copiii au alergat prin "
      "grădină și s-au așezat la masă, în curtea țărănească. "_s.repeated(8);

// The text in the code page, by the program's own converters (which hold code pages Qt lacks).
QByteArray Encoded(const char* codePage, const QString& text)
{
    plenmor::CodePageConverter converter("UTF-8", codePage);
    std::string bytes;
    converter.Append(text.toStdString(), true, bytes);
    return QByteArray::fromStdString(bytes);
}

// The choice a UTF-8 desktop of this locale makes.
plenmor::CodePageChoice OnUtf8Desktop(const char* locale)
{
    return plenmor::CodePageChoice::ForLocale(plenmor::CodePage::FromName("UTF-8"), locale);
}

QString Shown(const TMemo& memo) { return memo.ShownText(0, memo.Buffer().Length()); }

} // namespace

class DocumentCodePageTest : public QObject {
    Q_OBJECT

private slots:
    void firstTellingFileDecides_data();
    void firstTellingFileDecides();
    void enteredTextIsWrittenInTheDocumentsCodePage();
    void addRuleKeepsTheChosenCodePagesLeadBytes_data();
    void addRuleKeepsTheChosenCodePagesLeadBytes();
    void firstFileIsLoadedWithTheCodePageItDecides_data();
    void firstFileIsLoadedWithTheCodePageItDecides();
    void usersChoiceFromTheMenuRedrawsTheSameBytes();
    void everyCodePageTheTellerNamesIsInTheMenu();
    void clearingOpensTheChoiceAgain();
    void aChineseDocumentHoldsFourByteCharacters();
    void aFileInAnotherCodePageIsAskedAbout_data();
    void aFileInAnotherCodePageIsAskedAbout();
    void aConversionThatLosesMostIsNotOffered_data();
    void aConversionThatLosesMostIsNotOffered();
    void aUtf16FileIsConvertedOrNotAdded_data();
    void aUtf16FileIsConvertedOrNotAdded();
    void manyFilesAreEachAskedAboutInOrder_data();
    void manyFilesAreEachAskedAboutInOrder();
    void theDocumentsOwnTextIsNeverAskedAbout_data();
    void theDocumentsOwnTextIsNeverAskedAbout();
    void enteredTextDecidesTheCodePage_data();
    void enteredTextDecidesTheCodePage();
    void aCutUtf16TextIsSaidToBeCut();
    void theQuestionCountsInvalidSequences();
    void enteredTextNeverBecomesQuestionMarks_data();
    void enteredTextNeverBecomesQuestionMarks();
};

void DocumentCodePageTest::firstTellingFileDecides_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QString>("shown");
    QTest::newRow("gbk under zh_CN.UTF-8")
        << QByteArray("zh_CN.UTF-8") << QList<QByteArray> { kGbk } << QByteArray("GB18030")
        << u"中文"_s;
    QTest::newRow("utf-8 under zh_CN.UTF-8")
        << QByteArray("zh_CN.UTF-8") << QList<QByteArray> { kUtf8 } << QByteArray("UTF-8")
        << u"中文"_s;
    QTest::newRow("big5 under zh_TW.UTF-8")
        << QByteArray("zh_TW.UTF-8") << QList<QByteArray> { kBig5 } << QByteArray("Big5")
        << u"中文"_s;
    QTest::newRow("shift_jis under ja_JP.UTF-8")
        << QByteArray("ja_JP.UTF-8") << QList<QByteArray> { kShiftJis } << QByteArray("Shift_JIS")
        << u"日本"_s;
    QTest::newRow("ascii first leaves the choice to the next file")
        << QByteArray("zh_CN.UTF-8") << QList<QByteArray> { "ab\r\n", kGbk }
        << QByteArray("GB18030") << u"ab\n中文\n"_s;
    QTest::newRow("a later file never switches it")
        << QByteArray("zh_CN.UTF-8") << QList<QByteArray> { kUtf8 + "\r\n", "x" }
        << QByteArray("UTF-8") << u"中文\nx\n"_s;
    QTest::newRow("text GBK cannot read: the code page that reads it, the bytes kept")
        << QByteArray("zh_CN.UTF-8")
        << QList<QByteArray> { "Caf\xE9 M\xFCller Stra\xDF"
                               "e" }
        << QByteArray("windows-1252") << u"Café Müller Straße"_s;
    // Two stray bytes tell no code page: the next file decides.
    QTest::newRow("stray bytes leave the choice to the next file")
        << QByteArray("zh_CN.UTF-8") << QList<QByteArray> { "\x80\xFF\r\n", kUtf8 }
        << QByteArray("UTF-8") << QString();
    // The desktop's language is no fence: each file is told from its text.
    const auto told = [](const char* locale, const char* codePage, const char* documentCodePage,
                          const QString& text) {
        QTest::addRow("%s under %s", codePage, locale)
            << QByteArray(locale) << QList<QByteArray> { Encoded(codePage, text) }
            << QByteArray(documentCodePage) << text;
    };
    told("en_US.UTF-8", "GBK", "GB18030", kChineseSentence);
    told("en_US.UTF-8", "Big5", "Big5", kTaiwaneseSentence);
    told("en_US.UTF-8", "Shift_JIS", "Shift_JIS", kJapaneseSentence);
    told("en_US.UTF-8", "EUC-KR", "EUC-KR", kKoreanSentence);
    told("en_US.UTF-8", "KOI8-U", "KOI8-U", kUkrainianText);
    told("en_US.UTF-8", "windows-1257", "windows-1257", kLithuanianText);
    told("en_US.UTF-8", "ISO-8859-16", "ISO-8859-16", kRomanianText);
    told("C.UTF-8", "GBK", "GB18030", kChineseSentence);
    told("C.UTF-8", "Big5", "Big5", kTaiwaneseSentence);
    told("de_DE.UTF-8", "Shift_JIS", "Shift_JIS", kJapaneseSentence);
    told("zh_CN.UTF-8", "Big5", "Big5", kTaiwaneseSentence);
    told("zh_TW.UTF-8", "GBK", "GB18030", kChineseSentence);
}

void DocumentCodePageTest::firstTellingFileDecides()
{
    QFETCH(QByteArray, locale);
    QFETCH(QList<QByteArray>, files);
    QFETCH(QByteArray, codePage);
    QFETCH(QString, shown);
    auto window = std::make_unique<WindowFixture>(OnUtf8Desktop(locale.constData()));
    QByteArray joined;
    for (qsizetype index = 0; index < files.size(); ++index) {
        window->Add(window->WriteFile(u"file%1.txt"_s.arg(index), files[index]));
        // Each appended file's lines end with a line break.
        joined
            += index == 0 || files[index].endsWith("\r\n") ? files[index] : files[index] + "\r\n";
    }
    const TMemo& memo = *window->form.RzRichEdit1;
    QVERIFY(plenmor::CodePageChoice::SameCodePage(
        memo.CodePage(), plenmor::CodePage::FromName(codePage.toStdString())));
    QCOMPARE(window->Document(), joined);
    if (!shown.isEmpty())
        QCOMPARE(Shown(memo), shown);
    CloseAndCheckDialogs(window);
}

// Pasted, typed and composed text becomes bytes of the document's code page, not the locale's.
void DocumentCodePageTest::enteredTextIsWrittenInTheDocumentsCodePage()
{
    auto window = std::make_unique<WindowFixture>(OnUtf8Desktop("zh_CN.UTF-8"));
    window->Add(window->WriteFile(u"gbk.txt"_s, kGbk));
    TMemo& memo = *window->form.RzRichEdit1;
    memo.SetSelection(memo.Buffer().Length(), memo.Buffer().Length());

    QApplication::clipboard()->setText(u"中文"_s);
    memo.Paste();
    QInputMethodEvent commit;
    commit.setCommitString(u"中"_s);
    QApplication::sendEvent(&memo, &commit);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"文"_s);
    QApplication::sendEvent(&memo, &typed);

    QCOMPARE(window->Document(), kGbk + kGbk + kGbk);
    CloseAndCheckDialogs(window);
}

void DocumentCodePageTest::addRuleKeepsTheChosenCodePagesLeadBytes_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("expectedEnd");
    // In GBK an LF after a lead byte is the second byte of a character and stays as it is; in
    // UTF-8 there are no lead bytes, and the lone LF becomes a CR LF.
    QTest::newRow("gbk") << kGbk + "\r\n" << QByteArray("\x81\nx\r\n");
    QTest::newRow("utf-8") << kUtf8 + "\r\n" << QByteArray("\x81\r\nx\r\n");
}

void DocumentCodePageTest::addRuleKeepsTheChosenCodePagesLeadBytes()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, expectedEnd);
    auto window = std::make_unique<WindowFixture>(OnUtf8Desktop("zh_CN.UTF-8"));
    window->Add(window->WriteFile(u"first.txt"_s, first));
    // A lone lead byte tells no code page: added as it is, with no question about it.
    window->Add(window->WriteFile(u"second.txt"_s, "\x81\nx"), ModalResult::Yes);
    QCOMPARE(window->Document(), first + expectedEnd);
    CloseAndCheckDialogs(window);
}

void DocumentCodePageTest::firstFileIsLoadedWithTheCodePageItDecides_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("document");
    // The last byte of 中 (E4 B8 AD) and of あ (E3 81 82) after an odd number of characters is a
    // lead byte of the legacy code page; in UTF-8 it leads nothing, and the lone LF or CR after
    // it becomes CR LF.
    QTest::newRow("中 LF") << "zh_CN.UTF-8"_ba
                           << "\xE4\xB8\xAD\nx"_ba
                           << "UTF-8"_ba
                           << "\xE4\xB8\xAD\r\nx"_ba;
    QTest::newRow("中 CR") << "zh_CN.UTF-8"_ba
                           << "\xE4\xB8\xAD\rx"_ba
                           << "UTF-8"_ba
                           << "\xE4\xB8\xAD\r\nx"_ba;
    QTest::newRow("中文中 LF") << "zh_CN.UTF-8"_ba << kUtf8 + "\xE4\xB8\xAD\nx"
                               << "UTF-8"_ba << kUtf8 + "\xE4\xB8\xAD\r\nx";
    QTest::newRow("中 LF under zh_TW") << "zh_TW.UTF-8"_ba
                                       << "\xE4\xB8\xAD\nx"_ba
                                       << "UTF-8"_ba
                                       << "\xE4\xB8\xAD\r\nx"_ba;
    QTest::newRow("あ LF under ja_JP") << "ja_JP.UTF-8"_ba
                                       << "\xE3\x81\x82\nx"_ba
                                       << "UTF-8"_ba
                                       << "\xE3\x81\x82\r\nx"_ba;
    // A GBK file keeps the legacy code page, whose lead byte takes the LF after it.
    QTest::newRow("GBK lead byte LF")
        << "zh_CN.UTF-8"_ba << Encoded("GBK", kChineseSentence) + "\x81\nx"
        << "GB18030"_ba << Encoded("GBK", kChineseSentence) + "\x81\nx";
}

// The first file that decides the code page is loaded by that code page's rule: its lone CR and
// LF become CR LF unless they follow a lead byte of the code page it decided.
void DocumentCodePageTest::firstFileIsLoadedWithTheCodePageItDecides()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, document);
    auto window = std::make_unique<WindowFixture>(OnUtf8Desktop(locale.constData()));
    window->Add(window->WriteFile(u"first.txt"_s, file));
    QCOMPARE(window->form.RzRichEdit1->CodePage().Name(), codePage.toStdString());
    QCOMPARE(window->Document(), document);
    CloseAndCheckDialogs(window);
}

// The context menu's 编码 submenu shows the current code page checked; choosing another shows
// the same bytes anew, is no edit to undo, and no file added later changes it.
void DocumentCodePageTest::usersChoiceFromTheMenuRedrawsTheSameBytes()
{
    auto window = std::make_unique<WindowFixture>(OnUtf8Desktop("zh_CN.UTF-8"));
    window->Add(window->WriteFile(u"gbk.txt"_s, kGbk + "\r\n"));
    TMemo& memo = *window->form.RzRichEdit1;
    QCOMPARE(Shown(memo), u"中文\n"_s);

    QStringList checked;
    QTimer::singleShot(0, &memo, [&checked] {
        auto* const menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        QMenu* codePages = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->menu() != nullptr && action->text() == u"编码")
                codePages = action->menu();
        }
        QVERIFY(codePages != nullptr);
        QAction* utf8 = nullptr;
        for (QAction* action : codePages->actions()) {
            if (action->isChecked())
                checked << action->text();
            if (action->text() == u"UTF-8")
                utf8 = action;
        }
        QVERIFY(utf8 != nullptr);
        menu->close();
        utf8->trigger();
    });
    QContextMenuEvent request(
        QContextMenuEvent::Mouse, QPoint(10, 10), memo.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&memo, &request);

    QCOMPARE(checked, QStringList { u"GB18030"_s });
    QCOMPARE(memo.CodePage().Name(), std::string("UTF-8"));
    QCOMPARE(window->Document(), kGbk + "\r\n");
    QVERIFY(Shown(memo) != u"中文\n"_s);
    memo.Undo();
    QCOMPARE(window->Document(), kGbk + "\r\n");
    window->Add(window->WriteFile(u"more.txt"_s, kGbk), ModalResult::Yes, ModalResult::No);
    QCOMPARE(memo.CodePage().Name(), std::string("UTF-8"));
    CloseAndCheckDialogs(window);
}

// Whatever code page a file's text is told in, the user can show the text in it: every code page
// the teller can name is in the 编码 menu of a fresh document.
void DocumentCodePageTest::everyCodePageTheTellerNamesIsInTheMenu()
{
    auto window = std::make_unique<WindowFixture>(OnUtf8Desktop("en_US.UTF-8"));
    TMemo& memo = *window->form.RzRichEdit1;
    QStringList offered;
    QTimer::singleShot(0, &memo, [&offered] {
        auto* const menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        for (QAction* action : menu->actions()) {
            if (action->menu() != nullptr && action->text() == u"编码") {
                for (QAction* codePage : action->menu()->actions())
                    offered << codePage->text();
            }
        }
        menu->close();
    });
    QContextMenuEvent request(
        QContextMenuEvent::Mouse, QPoint(10, 10), memo.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&memo, &request);

    QStringList missing;
    for (const std::string_view name : plenmor::TellableCodePages()) {
        const plenmor::CodePage told = plenmor::CodePage::FromName(name);
        const bool there = std::any_of(offered.begin(), offered.end(), [&](const QString& shown) {
            return plenmor::CodePageChoice::SameCodePage(
                plenmor::CodePage::FromName(shown.toStdString()), told);
        });
        if (!there)
            missing << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    QCOMPARE(missing, QStringList());
    QVERIFY(offered.size() >= 8);
    CloseAndCheckDialogs(window);
}

// A Chinese document is GB18030, which reads GBK's bytes alike: a four-byte character of a file
// shows as itself, and one the user types or pastes is written as its four bytes, not as "?".
void DocumentCodePageTest::aChineseDocumentHoldsFourByteCharacters()
{
    auto window = std::make_unique<WindowFixture>(OnUtf8Desktop("zh_CN.UTF-8"));
    const QByteArray file = Encoded("GBK", kChineseSentence) + "\x95\x32\x82\x36"; // 𠀀
    window->Add(window->WriteFile(u"gb18030.txt"_s, file));
    TMemo& memo = *window->form.RzRichEdit1;
    QCOMPARE(Shown(memo), kChineseSentence + u"𠀀"_s);

    memo.SetSelection(memo.Buffer().Length(), memo.Buffer().Length());
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"😀"_s);
    QApplication::sendEvent(&memo, &typed);
    QApplication::clipboard()->setText(u"𠀀"_s);
    memo.Paste();
    QCOMPARE(window->Document(), file + "\x94\x39\xFC\x36\x95\x32\x82\x36");
    QCOMPARE(Shown(memo), kChineseSentence + u"𠀀😀𠀀"_s);
    CloseAndCheckDialogs(window);
}

namespace {

// A UTF-16 text with its byte-order mark, as Windows' Notepad saves "Unicode" text.
QByteArray Utf16(const char* form, const QString& text)
{
    return QStringEncoder(form, QStringConverter::Flag::WriteBom).encode(text);
}

} // namespace

void DocumentCodePageTest::aFileInAnotherCodePageIsAskedAbout_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("localeCodePage");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("answer"); // ModalResult
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("mentions"); // in the question, besides the code pages
    QTest::addColumn<bool>("convertsByDefault"); // nothing becomes "?"

    const QByteArray gbk = Encoded("GBK", kChineseSentence) + "\r\n";
    const QByteArray utf8 = kChineseSentence.toUtf8() + "\r\n";
    const auto row = [&](const char* name, const char* locale, const char* localeCodePage,
                         const QByteArray& first, const QByteArray& second, ModalResult answer,
                         const QByteArray& document, const QByteArray& mentions) {
        QTest::newRow(name) << QByteArray(locale) << QByteArray(localeCodePage) << first << second
                            << int(answer) << document << mentions << mentions.isEmpty();
    };
    row("convert", "zh_CN.UTF-8", "UTF-8", gbk, utf8, ModalResult::Yes, gbk + gbk, {});
    // As it is, by the document's add rule: the last byte of "。" in UTF-8, 82, leads a GBK pair
    // that takes the CR, and the LF after it becomes a line break of its own.
    row("add as it is", "zh_CN.UTF-8", "UTF-8", gbk, utf8, ModalResult::No,
        gbk + kChineseSentence.toUtf8() + "\r\r\n", {});
    row("cancel", "zh_CN.UTF-8", "UTF-8", gbk, utf8, ModalResult::Cancel, gbk, {});
    row("UTF-8 first, GBK converted", "zh_CN.UTF-8", "UTF-8", utf8, gbk, ModalResult::Yes,
        utf8 + utf8, {});
    // Big5 has no bytes for simplified characters: each becomes "?", and the question says how
    // many; Enter then adds the bytes as they are. Half of the characters is not most of them.
    const QByteArray big5 = Encoded("Big5", kTaiwaneseSentence) + "\r\n";
    row("characters the document cannot hold", "zh_TW.UTF-8", "UTF-8", big5,
        u"这个东西\r\n"_s.toUtf8(), ModalResult::Yes, big5 + "???\xA6\xE8\r\n", "3");
    // Under a GBK locale the document's code page is the locale's, and the same question comes.
    row("GBK locale", "zh_CN.GBK", "GBK", gbk, utf8, ModalResult::Yes, gbk + gbk, {});
}

// A file told in another code page than the document's, added after the add command's question:
// a question of its own names the file and both code pages; its answers convert the text, add the
// bytes as they are, or add nothing. Converting is the default only where nothing becomes "?".
void DocumentCodePageTest::aFileInAnotherCodePageIsAskedAbout()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, localeCodePage);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(int, answer);
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, mentions);
    QFETCH(bool, convertsByDefault);
    auto window = std::make_unique<WindowFixture>(plenmor::CodePageChoice::ForLocale(
        plenmor::CodePage::FromName(localeCodePage.toStdString()), locale.constData()));
    window->Add(window->WriteFile(u"first.txt"_s, first));
    QCOMPARE(window->dialogs.ConversionQuestions().size(), 0);

    window->Add(window->WriteFile(u"second.txt"_s, second), ModalResult::Yes,
        static_cast<ModalResult>(answer));

    QCOMPARE(window->Document(), document);
    const QStringList questions = window->dialogs.ConversionQuestions();
    QCOMPARE(questions.size(), 1);
    const QString documentCodePage
        = QString::fromStdString(window->form.RzRichEdit1->CodePage().Name());
    for (const QString& part : { u"second.txt"_s, documentCodePage, QString::fromUtf8(mentions) })
        QVERIFY2(questions.front().contains(part), qPrintable(questions.front()));
    QVERIFY(window->dialogs.MessageBoxes().back().offersAsItIs);
    QCOMPARE(window->dialogs.MessageBoxes().back().convertsByDefault, convertsByDefault);
    CloseAndCheckDialogs(window);
}

void DocumentCodePageTest::aConversionThatLosesMostIsNotOffered_data()
{
    QTest::addColumn<QByteArray>("codePage"); // the document's, chosen
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("Chinese UTF-8 into windows-1252")
        << "windows-1252"_ba << kChineseSentence.toUtf8() + "\r\n";
    QTest::newRow("Korean UTF-8 into KOI8-R") << "KOI8-R"_ba << kKoreanSentence.toUtf8() + "\r\n";
    QTest::newRow("simplified Chinese UTF-8 into Big5")
        << "Big5"_ba << u"这个东这个东\r\n"_s.toUtf8();
}

// Where converting would turn most of a file's characters into "?", converting is not offered:
// the user is still told, and Enter adds the bytes as they are.
void DocumentCodePageTest::aConversionThatLosesMostIsNotOffered()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, file);
    auto window = std::make_unique<WindowFixture>(
        plenmor::CodePageChoice::FixedTo(plenmor::CodePage::FromName(codePage.toStdString())));
    window->Add(window->WriteFile(u"first.txt"_s, "a\r\n"));
    window->Add(window->WriteFile(u"foreign.txt"_s, file), ModalResult::Yes, ModalResult::No);

    QCOMPARE(window->dialogs.ConversionQuestions().size(), 1);
    QVERIFY(!window->dialogs.MessageBoxes().back().offersConversion);
    QVERIFY(window->dialogs.MessageBoxes().back().offersAsItIs);
    QVERIFY(!window->dialogs.MessageBoxes().back().convertsByDefault);
    QCOMPARE(window->Document(), "a\r\n"_ba + file);
    CloseAndCheckDialogs(window);
}

void DocumentCodePageTest::aUtf16FileIsConvertedOrNotAdded_data()
{
    QTest::addColumn<QByteArray>("first"); // empty: none
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("answer"); // ModalResult; -1: no question
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("codePage");

    const QString text = u"第一行\r\n第二行\r\n"_s;
    const QByteArray gbk = Encoded("GBK", kChineseSentence) + "\r\n";
    QTest::newRow("UTF-16LE into an empty document: UTF-8, nothing asked")
        << QByteArray() << Utf16("UTF-16LE", text) << -1 << text.toUtf8() << "UTF-8"_ba;
    QTest::newRow("UTF-16BE into an empty document")
        << QByteArray() << Utf16("UTF-16BE", text) << -1 << text.toUtf8() << "UTF-8"_ba;
    // UTF-8's mark is no wide one: GBK bytes after it are added as they are, and stay GBK's.
    QTest::newRow("UTF-8 mark, then GBK, into an empty document: bytes as they are")
        << QByteArray() << "\xEF\xBB\xBF"_ba + kGbk << -1 << "\xEF\xBB\xBF"_ba + kGbk
        << "GB18030"_ba;
    QTest::newRow("UTF-16LE, converted") << gbk << Utf16("UTF-16LE", text) << int(ModalResult::Yes)
                                         << gbk + Encoded("GBK", text) << "GB18030"_ba;
    QTest::newRow("UTF-16LE, the close box: nothing added")
        << gbk << Utf16("UTF-16LE", text) << int(ModalResult::Cancel) << gbk << "GB18030"_ba;
    QTest::newRow("UTF-32LE, converted") << gbk << Utf16("UTF-32LE", text) << int(ModalResult::Yes)
                                         << gbk + Encoded("GBK", text) << "GB18030"_ba;
}

// A UTF-16 or UTF-32 file is never cut after its first character: it is converted, or not added;
// adding its bytes as they are is not offered. Only such a wide mark leads there.
void DocumentCodePageTest::aUtf16FileIsConvertedOrNotAdded()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, file);
    QFETCH(int, answer);
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, codePage);
    auto window = std::make_unique<WindowFixture>(OnUtf8Desktop("zh_CN.UTF-8"));
    if (!first.isEmpty())
        window->Add(window->WriteFile(u"first.txt"_s, first));
    window->dialogs.ChooseFile(window->WriteFile(u"unicode.txt"_s, file));
    window->dialogs.Answer(ModalResult::Yes);
    if (answer >= 0)
        window->dialogs.Answer(static_cast<ModalResult>(answer));
    WindowFixture::Press(window->form.RzBitBtn1);

    QCOMPARE(window->Document(), document);
    QCOMPARE(window->form.RzRichEdit1->CodePage().Name(), codePage.toStdString());
    QCOMPARE(window->dialogs.ConversionQuestions().size(), answer >= 0 ? 1 : 0);
    if (answer >= 0)
        QVERIFY(!window->dialogs.MessageBoxes().back().offersAsItIs);
    CloseAndCheckDialogs(window);
}

void DocumentCodePageTest::manyFilesAreEachAskedAboutInOrder_data()
{
    QTest::addColumn<bool>("dropped"); // else named at start
    QTest::newRow("named at start") << false;
    QTest::newRow("dropped") << true;
}

// Files named at start or dropped together are each asked about in their order: a file not added
// leaves the files after it to be asked about and added. Dropped files get the add command's
// question first.
void DocumentCodePageTest::manyFilesAreEachAskedAboutInOrder()
{
    QFETCH(bool, dropped);
    auto window = std::make_unique<WindowFixture>(OnUtf8Desktop("zh_CN.UTF-8"));
    const QByteArray gbk = Encoded("GBK", kChineseSentence) + "\r\n";
    const QByteArray utf8 = kChineseSentence.toUtf8() + "\r\n";
    const QByteArray big5 = Encoded("Big5", kTaiwaneseSentence) + "\r\n";
    const std::vector<std::string> files { window->WriteFile(u"1.txt"_s, gbk),
        window->WriteFile(u"2.txt"_s, utf8), window->WriteFile(u"3.txt"_s, big5),
        window->WriteFile(u"4.txt"_s, "ascii\r\n") };
    const auto answer = [&](bool addQuestion, std::optional<ModalResult> conversion) {
        if (dropped && addQuestion)
            window->dialogs.Answer(ModalResult::Yes);
        if (conversion)
            window->dialogs.Answer(*conversion);
    };
    answer(true, std::nullopt); // 1.txt decides the code page
    answer(true, ModalResult::Cancel); // 2.txt, UTF-8: not added
    answer(true, ModalResult::No); // 3.txt, Big5: as it is
    answer(true, std::nullopt); // 4.txt, ASCII: not asked about
    if (dropped) {
        QMimeData data;
        WindowFixture::SetFiles(data, files);
        WindowFixture::Drop(window->form.RzRichEdit1, data);
    } else {
        window->form.AddFilesNamedAtStart(files);
        WindowFixture::RunQueuedCalls();
    }

    QCOMPARE(window->Document(), gbk + big5 + "ascii\r\n");
    const QStringList questions = window->dialogs.ConversionQuestions();
    QCOMPARE(questions.size(), 2);
    QVERIFY(questions[0].contains("2.txt"));
    QVERIFY(questions[1].contains("3.txt"));
    CloseAndCheckDialogs(window);
}

// Cleared, the document waits for its first telling file again, unless the user chose.
void DocumentCodePageTest::clearingOpensTheChoiceAgain()
{
    auto window = std::make_unique<WindowFixture>(OnUtf8Desktop("zh_CN.UTF-8"));
    TMemo& memo = *window->form.RzRichEdit1;
    window->Add(window->WriteFile(u"utf8.txt"_s, kUtf8));
    QCOMPARE(memo.CodePage().Name(), std::string("UTF-8"));
    window->Clear();
    window->Add(window->WriteFile(u"gbk.txt"_s, kGbk));
    QCOMPARE(Shown(memo), u"中文"_s);

    memo.ChooseCodePage(plenmor::CodePage::FromName("Big5"));
    window->Clear();
    window->Add(window->WriteFile(u"utf8-again.txt"_s, kChineseSentence.toUtf8()), ModalResult::Yes,
        ModalResult::No);
    QCOMPARE(memo.CodePage().Name(), std::string("Big5"));
    CloseAndCheckDialogs(window);
}

PLENMOR_WINDOW_TEST_MAIN(DocumentCodePageTest)
// Text the document's code page reads validly and plausibly, and bytes too few to tell any code
// page, are added as they are, with the add command's question alone: the same bytes as the add
// rule gives on plain text areas.
void DocumentCodePageTest::theDocumentsOwnTextIsNeverAskedAbout_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("localeCodePage");
    QTest::addColumn<QList<QByteArray>>("files");
    const QByteArray gbk = Encoded("GBK", kChineseSentence) + "\r\n";
    const QList<QByteArray> ownText { gbk, "x\x81\ny\r\n", "tail\xFE", "\x80\xFF\x81\r\n\x81",
        "z7\x81", "\xC4\xBF\xC2\xBC", "\xD7\xA2\r\n", "\xC7\xB0\xD1\xD4",
        QByteArray("\xDF\x40").repeated(7000), "INFO start\r\nERROR \xCE\xC4\xBC\xFE missing\r\n" };
    QTest::newRow("GBK locale") << "zh_CN.GBK"_ba
                                << "GBK"_ba << ownText;
    QTest::newRow("zh_CN.UTF-8, decided by GBK text") << "zh_CN.UTF-8"_ba
                                                      << "UTF-8"_ba << ownText;
    QTest::newRow("stray bytes in a UTF-8 document")
        << "zh_CN.UTF-8"_ba
        << "UTF-8"_ba
        << QList<QByteArray> { kChineseSentence.toUtf8(), "ab\x80\xFF\r\n", "\xA0\n" };
    // A novel added chapter by chapter, each chapter's title in capitals a file of its own.
    const auto novel = [](const char* codePage, const QString& title, const QString& text) {
        return QList<QByteArray> { Encoded(codePage, text), Encoded(codePage, title + u"\r\n"_s),
            Encoded(codePage, text), Encoded(codePage, title) };
    };
    const QString russian = u"Мой дед всю жизнь прожил в маленьком доме на берегу реки. Дом был "
                            u"деревянный, с синими ставнями и высоким крыльцом.\r\n"_s;
    QTest::newRow("a windows-1251 novel under ru_RU.UTF-8")
        << "ru_RU.UTF-8"_ba
        << "UTF-8"_ba << novel("windows-1251", u"ГЛАВА ПЕРВАЯ"_s, russian);
    QTest::newRow("a KOI8-R novel under ru_RU.UTF-8")
        << "ru_RU.UTF-8"_ba
        << "UTF-8"_ba << novel("KOI8-R", u"ГЛАВА ВТОРАЯ"_s, russian);
    QTest::newRow("an ISO-8859-7 novel under el_GR.UTF-8")
        << "el_GR.UTF-8"_ba
        << "UTF-8"_ba
        << novel("ISO-8859-7", u"ΣΥΣΤΑΤΙΚΟΎ"_s,
               u"Το σπίτι του παππού μου ήταν κοντά στη θάλασσα, με μπλε παράθυρα και ένα "
               u"μεγάλο κήπο γεμάτο λεμονιές.\r\n"_s);
    QTest::newRow("a GBK novel under zh_CN.GBK")
        << "zh_CN.GBK"_ba
        << "GBK"_ba
        << QList<QByteArray> { gbk, Encoded("GBK", u"第二章 回家\r\n"_s), gbk,
               "alpha\nbeta \xD6\xD0\xCE\xC4\r\ngamma \x81\n", Encoded("GBK", u"， 实。"_s),
               QByteArray("\xB0\xA1").repeated(3000) };
}

void DocumentCodePageTest::theDocumentsOwnTextIsNeverAskedAbout()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, localeCodePage);
    QFETCH(QList<QByteArray>, files);
    auto window = std::make_unique<WindowFixture>(plenmor::CodePageChoice::ForLocale(
        plenmor::CodePage::FromName(localeCodePage.toStdString()), locale.constData()));
    plenmor::ByteTextArea document;
    plenmor::ByteTextArea buffer;
    for (qsizetype index = 0; index < files.size(); ++index) {
        const std::string path = window->WriteFile(u"file%1.txt"_s.arg(index), files[index]);
        window->Add(path);
        plenmor::AddTextFile(document, buffer, path, window->form.RzRichEdit1->CodePage());
    }
    QCOMPARE(window->dialogs.ConversionQuestions().size(), 0);
    QCOMPARE(window->Document(), QByteArray::fromStdString(std::string(document.Text())));
    CloseAndCheckDialogs(window);
}

// Text beyond ASCII typed or pasted while the code page is open decides it: the code page holds
// it (GB18030 under zh_CN) or the document takes UTF-8, so that nothing becomes "?". A file in
// another code page is then asked about.
void DocumentCodePageTest::enteredTextDecidesTheCodePage_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("bytes"); // of "中文" as pasted
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("file"); // asked about
    QTest::addColumn<bool>("pasted"); // else committed by an input method
    for (const bool pasted : { true, false }) {
        const char* const how = pasted ? "pasted" : "input method";
        QTest::addRow("zh_CN.UTF-8, %s", how)
            << "zh_CN.UTF-8"_ba
            << "\xD6\xD0\xCE\xC4"_ba
            << "GB18030"_ba << kChineseSentence.toUtf8() << pasted;
        QTest::addRow("en_US.UTF-8, %s", how)
            << "en_US.UTF-8"_ba << u"中文"_s.toUtf8() << "UTF-8"_ba
            << Encoded("GBK", kChineseSentence) << pasted;
    }
}

void DocumentCodePageTest::enteredTextDecidesTheCodePage()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, file);
    QFETCH(bool, pasted);
    auto window = std::make_unique<WindowFixture>(OnUtf8Desktop(locale.constData()));
    if (pasted) {
        QApplication::clipboard()->setText(u"中文"_s);
        window->form.RzRichEdit1->Paste();
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(u"中文"_s);
        QApplication::sendEvent(window->form.RzRichEdit1, &commit);
    }
    QCOMPARE(window->Document(), bytes);
    QCOMPARE(window->form.RzRichEdit1->CodePage().Name(), codePage.toStdString());

    window->Add(window->WriteFile(u"other.txt"_s, file), ModalResult::Yes, ModalResult::Cancel);
    QCOMPARE(window->dialogs.ConversionQuestions().size(), 1);
    QCOMPARE(window->Document(), bytes);
    CloseAndCheckDialogs(window);
}

// The question counts only the text that will be added, and says when a NUL character ends a
// UTF-16 text before its end.
void DocumentCodePageTest::aCutUtf16TextIsSaidToBeCut()
{
    auto window = std::make_unique<WindowFixture>(
        plenmor::CodePageChoice::FixedTo(plenmor::CodePage::FromName("windows-1252")));
    window->Add(window->WriteFile(u"first.txt"_s, "a\r\n"));
    const QByteArray cut = "\xFF\xFE"
                           "a\0\0\0"_ba
        + Utf16("UTF-16LE", u"中文中文中文"_s).mid(2);
    window->Add(window->WriteFile(u"cut.txt"_s, cut), ModalResult::Yes, ModalResult::Yes);
    QCOMPARE(window->Document(), "a\r\na\r\n"_ba);
    const QStringList questions = window->dialogs.ConversionQuestions();
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.front().contains(u"NUL"_s), qPrintable(questions.front()));
    QVERIFY2(!questions.front().contains(u"?"_s), qPrintable(questions.front()));
    CloseAndCheckDialogs(window);
}

// The question counts the byte sequences the file's own code page cannot read as well as the
// characters the document's cannot hold: UTF-16 with an odd last byte becomes "a?".
void DocumentCodePageTest::theQuestionCountsInvalidSequences()
{
    auto window = std::make_unique<WindowFixture>(
        plenmor::CodePageChoice::FixedTo(plenmor::CodePage::FromName("GB18030")));
    window->Add(window->WriteFile(u"first.txt"_s, "a\r\n"));
    window->Add(window->WriteFile(u"odd.txt"_s,
                    "\xFF\xFE"
                    "a\0b"_ba),
        ModalResult::Yes, ModalResult::Yes);
    QCOMPARE(window->Document(), "a\r\na?\r\n"_ba);
    const QStringList questions = window->dialogs.ConversionQuestions();
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.front().contains(u"其中 1 个字符"_s), qPrintable(questions.front()));
    CloseAndCheckDialogs(window);
}

namespace {

// How a piece of text is entered.
enum class Entry { Key, Paste, InputMethod };

// Enters each piece at the caret, in order: a key press with the piece as its text, a paste of
// it, or an input method's commit of it.
void Enter(TMemo& memo, Entry how, const QStringList& pieces)
{
    for (const QString& piece : pieces) {
        switch (how) {
        case Entry::Key: {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, piece);
            QApplication::sendEvent(&memo, &press);
            break;
        }
        case Entry::Paste:
            QApplication::clipboard()->setText(piece);
            memo.Paste();
            break;
        case Entry::InputMethod: {
            QInputMethodEvent commit;
            commit.setCommitString(piece);
            QApplication::sendEvent(&memo, &commit);
            break;
        }
        }
    }
}

QStringList Characters(const QString& text)
{
    QStringList characters;
    for (const QChar character : text)
        characters << QString(character);
    return characters;
}

} // namespace

void DocumentCodePageTest::enteredTextNeverBecomesQuestionMarks_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("chosen"); // by hand, before anything; empty: none
    QTest::addColumn<QByteArray>("file"); // added first; empty: none
    QTest::addColumn<QStringList>("typed"); // typed key by key before the file is added
    QTest::addColumn<int>("how"); // Entry, of what follows
    QTest::addColumn<QStringList>("entered");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QString>("refused"); // the characters the message names; empty: none

    const QByteArray western = "Caf\xE9 M\xFCller Stra\xDF"
                               "e\r\n"_ba; // told windows-1252
    const auto row
        = [](const char* name, const char* locale, const QByteArray& chosen, const QByteArray& file,
              const QStringList& typed, Entry how, const QStringList& entered,
              const QByteArray& document, const char* codePage, const QString& refused) {
              QTest::newRow(name) << QByteArray(locale) << chosen << file << typed << int(how)
                                  << entered << document << QByteArray(codePage) << refused;
          };
    // Text that only typing settled moves to UTF-8, written anew, when a character comes that
    // its code page cannot hold.
    const QByteArray cafe = "63 61 66 C3 A9 20 E4 B8 AD E6 96 87"; // café 中文 in UTF-8
    row("en_US: typing café 中文", "en_US.UTF-8", {}, {}, {}, Entry::Key,
        Characters(u"café 中文"_s), QByteArray::fromHex(cafe), "UTF-8", {});
    row("en_US: café typed, 中文 composed", "en_US.UTF-8", {}, {}, {}, Entry::InputMethod,
        { u"café "_s, u"中文"_s }, QByteArray::fromHex(cafe), "UTF-8", {});
    row("ru_RU: typing Привет 中文", "ru_RU.UTF-8", {}, {}, {}, Entry::Key,
        Characters(u"Привет 中文"_s), u"Привет 中文"_s.toUtf8(), "UTF-8", {});
    row("ru_RU: pasting Привет, then 中文", "ru_RU.UTF-8", {}, {}, {}, Entry::Paste,
        { u"Привет\r\n"_s, u"中文"_s }, u"Привет\r\n中文"_s.toUtf8(), "UTF-8", {});
    row("en_US: text the code page holds stays in it", "en_US.UTF-8", {}, {}, {}, Entry::Key,
        Characters(u"café"_s), "caf\xE9", "windows-1252", {});
    // Once a file or the user settled the code page, text it cannot hold is refused, with a
    // word; what it holds still goes in.
    row("after a windows-1252 file, pasting 你好", "en_US.UTF-8", {}, western, {}, Entry::Paste,
        { u"你好"_s }, western, "windows-1252", u"你好"_s);
    row("after a windows-1252 file, composing 中文 then typing é", "en_US.UTF-8", {}, western, {},
        Entry::InputMethod, { u"中文中"_s, u"é"_s }, western + "\xE9", "windows-1252", u"中文"_s);
    // A long paste is named by its first twenty characters the code page cannot hold.
    row("after a windows-1252 file, pasting many", "en_US.UTF-8", {}, western, {}, Entry::Paste,
        { u"一二三四五六七八九十百千万亿兆京垓秭穰沟涧"_s }, western, "windows-1252",
        u"一二三四五六七八九十百千万亿兆京垓秭穰沟…"_s);
    row("after a windows-1252 file, typing ș", "en_US.UTF-8", {}, western, {}, Entry::Key,
        { u"ș"_s }, western, "windows-1252", u"ș"_s);
    row("chosen by hand, typing 中", "en_US.UTF-8", "ISO-8859-16", {}, {}, Entry::Key,
        { u"ș"_s, u"中"_s }, "\xBA", "ISO-8859-16", u"中"_s);
    // Typed é settled windows-1252, then a file was added: its bytes are never written anew.
    row("typed é, then a file, then 中", "en_US.UTF-8", {}, "x\r\n", { u"é"_s }, Entry::Key,
        { u"中"_s }, "\xE9\r\nx", "windows-1252", u"中"_s);
}

// Typed, pasted and composed text never becomes "?": while only such text settled the
// document's code page, the document moves to UTF-8 for a character that code page cannot hold;
// once a file or the user settled it, such text is not entered, and the user is told which
// characters, in which code page, and the way on.
void DocumentCodePageTest::enteredTextNeverBecomesQuestionMarks()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, typed);
    QFETCH(int, how);
    QFETCH(QStringList, entered);
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, codePage);
    QFETCH(QString, refused);
    auto window = std::make_unique<WindowFixture>(OnUtf8Desktop(locale.constData()));
    TMemo& memo = *window->form.RzRichEdit1;
    if (!chosen.isEmpty())
        memo.ChooseCodePage(plenmor::CodePage::FromName(chosen.toStdString()));
    Enter(memo, Entry::Key, typed);
    if (!typed.isEmpty())
        Enter(memo, Entry::Key, { u"\r"_s });
    if (!file.isEmpty())
        window->Add(window->WriteFile(u"first.txt"_s, file));
    memo.SetSelection(memo.Buffer().Length(), memo.Buffer().Length());

    Enter(memo, static_cast<Entry>(how), entered);

    QCOMPARE(window->Document(), document);
    QCOMPARE(memo.CodePage().Name(), codePage.toStdString());
    const QStringList errors = window->dialogs.Errors();
    QCOMPARE(errors.size(), refused.isEmpty() ? 0 : 1);
    if (!refused.isEmpty()) {
        for (const QString& part :
            { u"“"_s + refused + u"”"_s, QString::fromUtf8(codePage), u"右键菜单“编码”"_s }) {
            QVERIFY2(errors.front().contains(part), qPrintable(errors.front()));
        }
        QCOMPARE(window->dialogs.MessageBoxes().back().caption, u"注意"_s);
    }
    CloseAndCheckDialogs(window);
}

#include "DocumentCodePageTest.moc"
