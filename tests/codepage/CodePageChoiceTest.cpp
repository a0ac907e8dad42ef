// Tests of CodePageChoice: the locale's legacy code page, how files and the user choose, and the
// check of a text's bytes for UTF-8.
#include "framework/CodePageChoice.h"
#include "framework/ByteTextCodec.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <clocale>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// The view borrows the array's memory, so the array must outlive it: pass a named variable, or a
// temporary used within the same expression. The length goes along explicitly, so a text with a
// NUL inside reaches the tested code whole, which the NUL rows of kindOfText_data need.
std::string_view ViewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Gives the name as the code page itself spells it, without mapping aliases: one made as "cp936"
// is compared as "cp936", not as "GBK".
QByteArray NameOf(const plenmor::CodePage& codePage)
{
    return QByteArray::fromStdString(codePage.Name());
}

// The lead bytes of a code page as "81-FE" or "81-9F,E0-FC"; "" for none.
QByteArray LeadBytesOf(const plenmor::CodePage& codePage)
{
    QByteArray shown;
    // With no ranges the loop does not run and the empty array stands for a single-byte code page.
    // For ranges 0x81 to 0x9F and 0xE0 to 0xFC the first pass adds "81-9F", the second a comma and
    // "E0-FC".
    for (int index = 0; index < codePage.LeadRangeCount(); ++index) {
        if (index > 0)
            shown += ',';
        shown += QByteArray::number(codePage.LeadRange(index).first, 16).toUpper() + '-'
            + QByteArray::number(codePage.LeadRange(index).last, 16).toUpper();
    }
    return shown;
}

// Turns the result into words, so that the rows can hold the expected kind as text and a failed
// comparison prints it readably. A missing value, meaning that the file could not be read, gets a
// word of its own and is not mixed up with an empty file, which is ASCII.
const char* KindName(std::optional<TextKind> kind)
{
    if (!kind)
        return "unreadable";
    switch (*kind) {
    case TextKind::Ascii:
        return "ASCII";
    case TextKind::Utf8:
        return "UTF-8";
    case TextKind::NotUtf8:
        return "not UTF-8";
    }
    // Reached only by a value that is none of the three enumerators. As the switch has no default,
    // compilers can warn when an enumerator is added without a case here.
    return "?";
}

// Real encoded texts.
const QByteArray kUtf8Chinese = QByteArray::fromHex("e4b8ade69687"); // 中文
// Not valid UTF-8: 0xD6 opens a two-byte sequence there, but 0xD0 is no continuation byte (0x80 to
// 0xBF).
const QByteArray kGbkChinese = QByteArray::fromHex("d6d0cec4"); // 中文
// Not valid UTF-8 from its first byte on: 0xA4 is a continuation byte and can start no sequence.
// The same holds for 0x93 in the Shift_JIS sample below.
const QByteArray kBig5Chinese = QByteArray::fromHex("a4a4a4e5"); // 中文
const QByteArray kShiftJisJapan = QByteArray::fromHex("93fa967b"); // 日本
// In UTF-8 0xCF would need a continuation byte after it, and 0xF0 is none, so this is not UTF-8
// either.
const QByteArray kCp1251Russian = QByteArray::fromHex("cff0e8e2e5f2"); // Привет
// Valid in neither UTF-8 (0x80 starts no sequence) nor GBK (0x80 leads none, 0xFF is no byte).
const QByteArray kNeither = QByteArray::fromHex("80ff41");
// Sentences long enough to tell by: what users' files hold.
const QByteArray kBig5Paragraph
    = QStringEncoder("Big5").encode(u"今天天氣很好，我們一起去公園散步，看看花開了沒有。"_s);
const QByteArray kShiftJisParagraph
    = QStringEncoder("Shift_JIS")
          .encode(u"今日はとても良い天気なので、公園へ散歩に行きましょう。"_s);
// Expected to be told as "EUC-KR", although the legacy code page of a Korean locale is
// "windows-949"; the two names count as separate code pages in these tests.
const QByteArray kEucKrParagraph
    = QStringEncoder("EUC-KR").encode(u"오늘은 날씨가 아주 좋아서 공원에 산책하러 갑니다."_s);
// Here "ü" is the byte 0xFC, which occurs nowhere in UTF-8, so the text cannot pass for UTF-8
// although most of it is ASCII.
const QByteArray kCp1252German
    = QStringEncoder("windows-1252").encode(u"Grüße aus München, schöne Straße!"_s);

} // namespace

// Qt Test runs each slot once per row of the slot named like it with "_data" added, and the slot
// fetches the row's columns by name. A new column therefore has to be added under the same name
// and type in both. Two tables serve two tests each: once with the bytes in memory and once with
// the same bytes written to a file, so both ways into the tested code must agree row by row.
class CodePageChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void choiceUnderInstalledLocale_data();
    void choiceUnderInstalledLocale();
    void legacyCodePageOfEachLanguage_data();
    void legacyCodePageOfEachLanguage();
    void everyLocaleGetsItsWindowsCodePage_data();
    void everyLocaleGetsItsWindowsCodePage();
    void numberedNamesTakeWindowsTables_data();
    void numberedNamesTakeWindowsTables();
    void kindOfText_data();
    void kindOfText();
    // Takes the rows of kindOfText, so a file must give the same kind as its bytes do in memory,
    // also where its text is longer than one piece.
    void kindOfFile_data() { kindOfText_data(); }
    void kindOfFile();
    void unreadableFileLeavesTheChoiceOpen_data();
    void unreadableFileLeavesTheChoiceOpen();
    void choiceByFileBytes_data();
    void choiceByFileBytes();
    // Takes the rows of choiceByFileBytes: noting a file by name must give the same steps and the
    // same end as noting its bytes.
    void choiceByFileName_data() { choiceByFileBytes_data(); }
    void choiceByFileName();
    void commonCodePages_data();
    void commonCodePages();
    void toldCodePageStaysOnOffer();

private:
    // Runs the steps of a row of choiceByFileBytes_data on the choice of the row's locale, with
    // files noted through `note`; checks what each step and the end result give.
    template <class Note> void RunChoiceSteps(Note note);

    // One folder for the whole run, removed with the test object. Files stay in it from row to
    // row, so a test that writes here must truncate what an earlier row left or cope with a name
    // that exists.
    QTemporaryDir folder;
};

// A locale whose character set is UTF-8 starts with the code page of its language but stays open,
// so files can still decide. One with a character set of its own, as zh_CN.GBK, is settled from
// the start.
void CodePageChoiceTest::choiceUnderInstalledLocale_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<bool>("open");
    QTest::newRow("zh_CN.UTF-8") << "zh_CN.UTF-8"_ba
                                 << "GB18030"_ba << true;
    QTest::newRow("zh_TW.UTF-8") << "zh_TW.UTF-8"_ba
                                 << "Big5"_ba << true;
    QTest::newRow("ja_JP.UTF-8") << "ja_JP.UTF-8"_ba
                                 << "Shift_JIS"_ba << true;
    QTest::newRow("zh_CN.GBK") << "zh_CN.GBK"_ba
                               << "GBK"_ba << false;
    // No language, so there is no legacy code page to start with and UTF-8 stands in. The choice
    // is open all the same.
    QTest::newRow("C.UTF-8") << "C.UTF-8"_ba
                             << "UTF-8"_ba << true;
}

// As the program starts: the locale's character set and its name as the C library gives them.
void CodePageChoiceTest::choiceUnderInstalledLocale()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, codePage);
    QFETCH(bool, open);
    // Copied into a string, because the C library may overwrite the returned text at the next
    // setlocale call.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    // When setlocale returns null it has left the locale as it was, so skipping here needs no
    // restoring.
    if (std::setlocale(LC_CTYPE, locale.constData()) == nullptr)
        QSKIP("the locale is not installed (scripts/install-deps.sh generates it)");
    const plenmor::CodePage localeCodePage = plenmor::CodePage::FromLocale();
    const std::string localeName = std::setlocale(LC_CTYPE, nullptr);
    // Restored before the first comparison: a failing QCOMPARE returns from the function at once,
    // and the tests after it would then run under this row's locale.
    std::setlocale(LC_CTYPE, previous.c_str());

    const CodePageChoice choice = CodePageChoice::ForLocale(localeCodePage, localeName);
    QCOMPARE(NameOf(choice.Current()), codePage);
    QCOMPARE(choice.IsOpen(), open);
}

void CodePageChoiceTest::legacyCodePageOfEachLanguage_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("codePage"); // empty: none
    QTest::addColumn<QByteArray>("leadBytes");
    QTest::addColumn<QByteArray>("sample"); // bytes of the code page
    QTest::addColumn<QString>("text"); // what they read as

    // The locale serves as the row's name too. The sample is given in hex and turned into raw
    // bytes here, while the expected text is written as it reads.
    const auto row = [](const char* locale, const char* codePage, const char* leadBytes,
                         const char* sampleHex, const QString& text) {
        QTest::newRow(locale) << QByteArray(locale) << QByteArray(codePage) << QByteArray(leadBytes)
                              << QByteArray::fromHex(sampleHex) << text;
    };
    row("zh_CN.UTF-8", "GBK", "81-FE", "d6d0cec4", u"中文"_s);
    row("zh_SG.UTF-8", "GBK", "81-FE", "d6d0cec4", u"中文"_s);
    row("zh_TW.UTF-8", "Big5", "81-FE", "a4a4a4e5", u"中文"_s);
    row("zh_HK.UTF-8", "Big5", "81-FE", "a4a4a4e5", u"中文"_s);
    // Without a character set in the name the country still counts: Taiwan gives Big5. The next
    // row has no country either, and plain "zh" gives GBK.
    row("zh_TW", "Big5", "81-FE", "a4a4a4e5", u"中文"_s);
    row("zh", "GBK", "81-FE", "d6d0cec4", u"中文"_s);
    // Windows' Shift_JIS: its wave dash, and the NEC and IBM extensions.
    row("ja_JP.UTF-8", "Shift_JIS", "81-9F,E0-FC", "93fa967b81608740fa40", u"日本～①ⅰ"_s);
    // The Unified Hangul Code: 0x81 0x41 is beyond EUC-KR.
    row("ko_KR.UTF-8", "windows-949", "81-FE", "b0a18141", u"가갂"_s);
    // 0xA1 is a Thai letter and 0x80 the euro sign. The second byte tells Windows' table from
    // TIS-620, which has no character there.
    row("th_TH.UTF-8", "windows-874", "", "a180", u"ก€"_s);
    row("cs_CZ.UTF-8", "windows-1250", "", "8a", u"Š"_s);
    row("pl_PL.UTF-8", "windows-1250", "", "a5", u"Ą"_s);
    row("hu_HU.UTF-8", "windows-1250", "", "f5", u"ő"_s);
    row("ru_RU.UTF-8", "windows-1251", "", "cff0e8e2e5f2", u"Привет"_s);
    row("uk_UA.UTF-8", "windows-1251", "", "b2", u"І"_s);
    // 0x80 is the euro sign in windows-1252 but a control character in ISO-8859-1, so a converter
    // that took the one for the other would fail this row. The 0x93 of the next row does the same
    // with a quotation mark.
    row("de_DE.UTF-8", "windows-1252", "", "e480", u"ä€"_s);
    row("en_US.UTF-8", "windows-1252", "", "93", u"“"_s);
    row("el_GR.UTF-8", "windows-1253", "", "c1", u"Α"_s);
    // The same byte 0xD0 is "Ð" in windows-1252, so the sample shows that the Turkish table is
    // used.
    row("tr_TR.UTF-8", "windows-1254", "", "d0", u"Ğ"_s);
    row("he_IL.UTF-8", "windows-1255", "", "f9", u"ש"_s);
    row("ar_EG.UTF-8", "windows-1256", "", "c7", u"ا"_s);
    row("lt_LT.UTF-8", "windows-1257", "", "c0", u"Ą"_s);
    row("vi_VN.UTF-8", "windows-1258", "", "c3", u"Ă"_s);
    // Languages and names without a legacy code page. The test returns before it looks at the last
    // three columns, so they are left empty.
    row("hi_IN.UTF-8", "", "", "", QString());
    row("C.UTF-8", "", "", "", QString());
    row("POSIX", "", "", "", QString());
    row("", "", "", "", QString());
}

// The legacy code page of a language, its lead bytes, and that its converter reads it as that
// language's Windows does.
void CodePageChoiceTest::legacyCodePageOfEachLanguage()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, leadBytes);
    QFETCH(QByteArray, sample);
    QFETCH(QString, text);

    const std::optional<plenmor::CodePage> legacy
        = CodePageChoice::LegacyCodePageOf(ViewOf(locale));
    // No code page becomes an empty name, which is how the rows write it. This comparison also has
    // to come before the return below: otherwise a language that lost its code page would pass.
    QCOMPARE(legacy ? NameOf(*legacy) : QByteArray(), codePage);
    if (!legacy)
        return;
    // For the single-byte code pages the expected value is the empty string, so a lead range
    // reported for one of them fails here.
    QCOMPARE(LeadBytesOf(*legacy), leadBytes);
    // The name alone would not show which table the converter uses, so known bytes are decoded.
    // For Korean, b0 a1 81 41 must give two syllables, the second of which plain EUC-KR lacks.
    QCOMPARE(ByteTextCodec(*legacy).Decode(ViewOf(sample)), text);
}

void CodePageChoiceTest::everyLocaleGetsItsWindowsCodePage_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("codePage"); // empty: none, UTF-8 alone

    // What a user of each language gets: the code page their language's Windows writes 8-bit text
    // in. Every language the program knows is here, so that a wrong code page for any of them
    // fails a row.
    const struct {
        const char* codePage;
        // The arrays behind these lists live as long as the table itself, since each list is
        // initialised in place. Do not copy a list out of the function: the copy would point to an
        // array that is gone.
        std::initializer_list<const char*> locales;
    } table[] = {
        { "GBK", { "zh_CN.UTF-8", "zh_SG.UTF-8", "zh.UTF-8", "zh" } },
        { "Big5", { "zh_TW.UTF-8", "zh_HK.UTF-8", "zh_MO.UTF-8", "zh_TW", "zh_HK.UTF-8@x" } },
        { "Shift_JIS", { "ja_JP.UTF-8", "ja" } },
        { "windows-949", { "ko_KR.UTF-8" } },
        { "windows-874", { "th_TH.UTF-8" } },
        { "windows-1250",
            { "cs_CZ.UTF-8", "pl_PL.UTF-8", "hu_HU.UTF-8", "sk_SK.UTF-8", "sl_SI.UTF-8",
                "hr_HR.UTF-8", "bs_BA.UTF-8", "ro_RO.UTF-8", "sq_AL.UTF-8" } },
        { "windows-1251",
            { "ru_RU.UTF-8", "uk_UA.UTF-8", "be_BY.UTF-8", "bg_BG.UTF-8", "mk_MK.UTF-8",
                "sr_RS.UTF-8", "kk_KZ.UTF-8", "ky_KG.UTF-8", "mn_MN.UTF-8", "tg_TJ.UTF-8",
                "tt_RU.UTF-8" } },
        { "windows-1252",
            { "af_ZA.UTF-8", "br_FR.UTF-8", "ca_ES.UTF-8", "cy_GB.UTF-8", "da_DK.UTF-8",
                "de_DE.UTF-8", "de_AT.UTF-8", "en_US.UTF-8", "en_GB.UTF-8", "es_ES.UTF-8",
                "es_MX.UTF-8", "eu_ES.UTF-8", "fi_FI.UTF-8", "fo_FO.UTF-8", "fr_FR.UTF-8",
                "fr_CA.UTF-8", "fy_NL.UTF-8", "ga_IE.UTF-8", "gd_GB.UTF-8", "gl_ES.UTF-8",
                "id_ID.UTF-8", "is_IS.UTF-8", "it_IT.UTF-8", "lb_LU.UTF-8", "ms_MY.UTF-8",
                "nb_NO.UTF-8", "nl_NL.UTF-8", "nn_NO.UTF-8", "no_NO.UTF-8", "oc_FR.UTF-8",
                "pt_PT.UTF-8", "pt_BR.UTF-8", "sv_SE.UTF-8", "sw_KE.UTF-8", "tl_PH.UTF-8" } },
        { "windows-1253", { "el_GR.UTF-8" } },
        { "windows-1254", { "tr_TR.UTF-8", "az_AZ.UTF-8" } },
        { "windows-1255", { "he_IL.UTF-8", "yi_US.UTF-8" } },
        { "windows-1256", { "ar_EG.UTF-8", "ar_SA.UTF-8", "fa_IR.UTF-8", "ur_PK.UTF-8" } },
        { "windows-1257", { "lt_LT.UTF-8", "lv_LV.UTF-8", "et_EE.UTF-8" } },
        { "windows-1258", { "vi_VN.UTF-8" } },
        { "", { "hi_IN.UTF-8", "ka_GE.UTF-8", "hy_AM.UTF-8", "C.UTF-8", "C", "POSIX", "" } },
    };
    // Makes one row per locale, so a failure names the locale and not just the code page. A locale
    // must stand in the table once only, or two rows would share a name.
    for (const auto& [codePage, locales] : table) {
        // The locale is passed as an argument to "%s" because addRow takes a format string first.
        for (const char* locale : locales)
            QTest::addRow("%s", locale) << QByteArray(locale) << QByteArray(codePage);
    }
}

// Checks the same locale twice: which legacy code page its name stands for, and which code page a
// choice starts with when that locale's character set is UTF-8.
void CodePageChoiceTest::everyLocaleGetsItsWindowsCodePage()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, codePage);
    const std::optional<plenmor::CodePage> legacy
        = CodePageChoice::LegacyCodePageOf(ViewOf(locale));
    QCOMPARE(legacy ? NameOf(*legacy) : QByteArray(), codePage);
    // The choice a UTF-8 desktop of that locale starts with: a Chinese document that would be
    // GBK is GB18030; every UTF-8 desktop leaves it to the files.
    const CodePageChoice choice
        = CodePageChoice::ForLocale(plenmor::CodePage::FromName("UTF-8"), ViewOf(locale));
    // Three cases: "GBK" starts as "GB18030", no legacy code page starts as "UTF-8", and any other
    // starts as itself. So ru_RU.UTF-8 must start with windows-1251 and hi_IN.UTF-8 with UTF-8.
    const QByteArray start = codePage == "GBK" ? "GB18030"_ba
        : codePage.isEmpty()                   ? "UTF-8"_ba
                                               : codePage;
    QCOMPARE(NameOf(choice.Current()), start);
    // Holds for names such as "zh" or "C" as well, which state no character set: the UTF-8 handed
    // to ForLocale above must be enough to leave the choice open.
    QVERIFY(choice.IsOpen());
}

void CodePageChoiceTest::numberedNamesTakeWindowsTables_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<QString>("text");
    // This row and the two after it spell one code page in three ways: with "cp", as a bare number
    // and in capitals. All must decode 0x81 0x41, a pair outside EUC-KR, to the same syllable.
    QTest::newRow("cp949") << "cp949"_ba << QByteArray::fromHex("8141") << u"갂"_s;
    QTest::newRow("949") << "949"_ba << QByteArray::fromHex("8141") << u"갂"_s;
    QTest::newRow("CP949") << "CP949"_ba << QByteArray::fromHex("8141") << u"갂"_s;
    QTest::newRow("cp874") << "cp874"_ba << QByteArray::fromHex("80a1") << u"€ก"_s;
    // Both pairs tell Windows' table from plain Shift_JIS: 0x81 0x60 reads as the fullwidth tilde,
    // not the wave dash U+301C, and 0x87 0x40 is one of the NEC extensions.
    QTest::newRow("cp932") << "cp932"_ba << QByteArray::fromHex("81608740") << u"～①"_s;
    // 0xD6 0xD0 is a two-byte character, and the 0x80 after it stands alone as the euro sign in
    // Windows' table 936.
    QTest::newRow("936") << "936"_ba << QByteArray::fromHex("d6d080") << u"中€"_s;
    QTest::newRow("cp1252") << "cp1252"_ba << QByteArray::fromHex("80") << u"€"_s;
    // The expected letter is the Cyrillic capital A, U+0410. It looks like the Latin one, so take
    // care when retyping it.
    QTest::newRow("1251") << "1251"_ba << QByteArray::fromHex("c0") << u"А"_s;
    QTest::newRow("cp437") << "cp437"_ba << QByteArray::fromHex("b0") << u"░"_s;
}

// A code page named by its number reads as Windows' table of that number, even where the
// converters take the number for another maker's table.
void CodePageChoiceTest::numberedNamesTakeWindowsTables()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, sample);
    QFETCH(QString, text);
    const ByteTextCodec codec(plenmor::CodePage::FromName(ViewOf(name)));
    QCOMPARE(codec.Decode(ViewOf(sample)), text);
}

void CodePageChoiceTest::kindOfText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("kind");

    // 70000 is more than 64 KiB (65536), so whatever follows these bytes lies in the second piece
    // when a file is read in pieces of that size.
    const QByteArray longAscii(70000, 'a');
    // 65535 bytes, one short of 64 KiB. With Chinese text appended, 0xE4 is the last byte of the
    // first piece and its continuation bytes 0xB8 0xAD open the second.
    const QByteArray pieceLess1(64 * 1024 - 1, 'a');
    // An empty text counts as ASCII, not as unreadable; for the choice this means that an empty
    // file decides nothing.
    QTest::newRow("empty") << QByteArray() << "ASCII"_ba;
    QTest::newRow("ASCII with breaks") << "a\r\nb\n\tc"_ba
                                       << "ASCII"_ba;
    QTest::newRow("UTF-8") << kUtf8Chinese << "UTF-8"_ba;
    // The first character takes offsets 7 to 9 and so lies across an 8-byte boundary, which
    // matters to a check that passes over ASCII eight bytes at a time.
    QTest::newRow("UTF-8 after 7 ASCII bytes") << "abcdefg"_ba + kUtf8Chinese << "UTF-8"_ba;
    // EF BB BF is itself a valid three-byte sequence, U+FEFF, so a text that is ASCII apart from
    // the mark counts as UTF-8.
    QTest::newRow("UTF-8 byte-order mark") << QByteArray::fromHex("efbbbf41") << "UTF-8"_ba;
    QTest::newRow("four-byte UTF-8") << QByteArray::fromHex("f09f9880") << "UTF-8"_ba;
    QTest::newRow("GBK") << kGbkChinese << "not UTF-8"_ba;
    QTest::newRow("GBK after 9 ASCII bytes") << "abcdefghi"_ba + kGbkChinese << "not UTF-8"_ba;
    // One invalid sequence settles it, however much valid UTF-8 comes before.
    QTest::newRow("UTF-8 then GBK") << kUtf8Chinese + kGbkChinese << "not UTF-8"_ba;
    // The first five of six bytes: the second character has E6 96 but lacks its last byte 87. A
    // sequence left unfinished at the end of the text makes it not UTF-8.
    QTest::newRow("sequence cut at the end") << kUtf8Chinese.first(5) << "not UTF-8"_ba;
    // C0 80 would decode to U+0000, which UTF-8 must write as the single byte 00; longer forms
    // than needed are invalid.
    QTest::newRow("overlong NUL") << QByteArray::fromHex("c080") << "not UTF-8"_ba;
    // ED A0 80 has the shape of a three-byte sequence but would give U+D800, a surrogate, which
    // UTF-8 may not encode.
    QTest::newRow("surrogate") << QByteArray::fromHex("eda080") << "not UTF-8"_ba;
    // F4 90 80 80 works out to U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << QByteArray::fromHex("f4908080") << "not UTF-8"_ba;
    QTest::newRow("lone continuation") << QByteArray::fromHex("4180") << "not UTF-8"_ba;
    // Loading drops everything from the first NUL on.
    QTest::newRow("NUL, then GBK") << kUtf8Chinese + '\0' + kGbkChinese << "UTF-8"_ba;
    QTest::newRow("ASCII, NUL, then GBK") << "ab"_ba + '\0' + kGbkChinese << "ASCII"_ba;
    // The text ends at the NUL with E6 still waiting for two bytes. They do follow, but behind the
    // NUL, and must not be used to complete the sequence.
    QTest::newRow("sequence cut by a NUL")
        << kUtf8Chinese.first(4) + '\0' + kUtf8Chinese.sliced(4) << "not UTF-8"_ba;
    // Past the first piece of a file: where the first non-ASCII byte lies far in, and where a
    // sequence spans two pieces.
    QTest::newRow("UTF-8 after 70000 ASCII bytes") << longAscii + kUtf8Chinese << "UTF-8"_ba;
    QTest::newRow("GBK after 70000 ASCII bytes") << longAscii + kGbkChinese << "not UTF-8"_ba;
    QTest::newRow("sequence across pieces") << pieceLess1 + kUtf8Chinese << "UTF-8"_ba;
    // 12000 times 6 bytes is 72000. A 64 KiB piece ends 4 bytes into a repetition (65536 = 10922 ×
    // 6 + 4), just after E6, so the state of a half-read sequence must carry over in the middle of
    // valid text too.
    QTest::newRow("GBK after 70000 UTF-8 bytes")
        << kUtf8Chinese.repeated(12000) + kGbkChinese << "not UTF-8"_ba;
    // The NUL lies in the second piece here, so the search for it must go on in later pieces.
    QTest::newRow("NUL after 70000 ASCII bytes, then GBK")
        << longAscii + '\0' + kGbkChinese << "ASCII"_ba;
    // A NUL in the first piece ends the text there: the pieces after it are not checked.
    QTest::newRow("NUL in the first piece, GBK in the second")
        << "a"_ba + '\0' + longAscii + kGbkChinese << "ASCII"_ba;
    QTest::newRow("NUL in the first piece, UTF-8 in the second")
        << "a"_ba + '\0' + longAscii + kUtf8Chinese << "ASCII"_ba;
    // The text before the NUL has already shown itself to be UTF-8. The GBK bytes a piece later
    // must not turn that into "not UTF-8".
    QTest::newRow("UTF-8, NUL in the first piece, GBK in the second")
        << kUtf8Chinese + '\0' + longAscii + kGbkChinese << "UTF-8"_ba;
}

void CodePageChoiceTest::kindOfText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, kind);
    // Both sides are byte arrays, so the words are compared by content.
    QCOMPARE(QByteArray(KindName(KindOfText(ViewOf(bytes)))), kind);
}

void CodePageChoiceTest::kindOfFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, kind);
    QFile file(folder.filePath(u"text.txt"_s));
    // The rows share one file name. Without truncating, a short row after one of 70000 bytes would
    // leave the old tail in place and give the wrong kind.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    // Closing writes out what QFile still buffers. KindOfFile opens the file by name and could
    // otherwise see it empty or cut short.
    file.close();
    QCOMPARE(
        QByteArray(KindName(KindOfFile(QFile::encodeName(file.fileName()).toStdString()))), kind);
}

void CodePageChoiceTest::unreadableFileLeavesTheChoiceOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << u"missing.txt"_s;
    QTest::newRow("a folder") << u"folder.txt"_s;
    // Opening a FIFO for reading normally blocks until someone writes to it, and nobody does here:
    // without special care for it the test would hang instead of fail.
    QTest::newRow("a FIFO, which is not waited on") << u"fifo.txt"_s;
    QTest::newRow("no name") << QString();
}

void CodePageChoiceTest::unreadableFileLeavesTheChoiceOpen()
{
    QFETCH(QString, name);
    // The folder and the FIFO are made in the first row and are still there in the later ones,
    // where both calls fail. Their results are therefore not checked.
    QDir(folder.path()).mkdir(u"folder.txt"_s);
    const QByteArray fifo = QFile::encodeName(folder.filePath(u"fifo.txt"_s));
    ::mkfifo(fifo.constData(), 0600);
    // An empty name is passed on as an empty path. Through filePath it would become the path of
    // the temporary folder itself, which is a different case.
    const std::string path
        = name.isEmpty() ? std::string() : QFile::encodeName(folder.filePath(name)).toStdString();

    QCOMPARE(KindName(KindOfFile(path)), "unreadable");
    CodePageChoice choice
        = CodePageChoice::ForLocale(plenmor::CodePage::FromName("UTF-8"), "zh_CN.UTF-8");
    // False because the current code page did not change. The checks below add that the choice is
    // still open and at its start, so the next readable file can decide.
    QCOMPARE(choice.NoteFile(path), false);
    QVERIFY(choice.IsOpen());
    QCOMPARE(NameOf(choice.Current()), "GB18030"_ba);
}

// A row: the locale (its name and its character set), then steps, each one of
//   "file:HEX"  a file of these bytes is added; the step gives whether Current() changed,
//   "user:NAME" the user chooses a code page; gives whether the text reads otherwise now,
//   "reopen"    the document was cleared; gives nothing,
// what each step gives ("1", "0", "-" for nothing), and the end: the code page, whether the choice
// is open, whether the user fixed it.
void CodePageChoiceTest::choiceByFileBytes_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("localeCodePage");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("fixedByUser");

    // Steps are strings, so a file's bytes travel as hex digits. That brings NULs, line breaks and
    // invalid sequences through unharmed; RunChoiceSteps turns them back.
    const auto file
        = [](const QByteArray& bytes) { return u"file:"_s + QString::fromLatin1(bytes.toHex()); };
    const QString gbk = file(kGbkChinese);
    const QString utf8 = file(kUtf8Chinese);
    const QString ascii = file("plain\r\ntext\r\n"_ba);

    // The first telling file decides.
    QTest::newRow("nothing added yet") << "zh_CN.UTF-8"_ba
                                       << "UTF-8"_ba << QStringList {} << ""_ba
                                       << "GB18030"_ba << true << false;
    QTest::newRow("empty file") << "zh_CN.UTF-8"_ba
                                << "UTF-8"_ba << QStringList { file({}) } << "0"_ba
                                << "GB18030"_ba << true << false;
    QTest::newRow("ASCII") << "zh_CN.UTF-8"_ba
                           << "UTF-8"_ba << QStringList { ascii } << "0"_ba
                           << "GB18030"_ba << true << false;
    // The choice starts at GB18030, so a UTF-8 file changes it: "1", and it is closed.
    QTest::newRow("UTF-8") << "zh_CN.UTF-8"_ba
                           << "UTF-8"_ba << QStringList { utf8 } << "1"_ba
                           << "UTF-8"_ba << false << false;
    // "0" does not mean that nothing happened: the code page was GB18030 already, so it did not
    // change, but the file has closed the choice. The open column is what tells this row from the
    // ASCII one.
    QTest::newRow("GBK") << "zh_CN.UTF-8"_ba
                         << "UTF-8"_ba << QStringList { gbk } << "0"_ba
                         << "GB18030"_ba << false << false;
    QTest::newRow("Big5") << "zh_TW.UTF-8"_ba
                          << "UTF-8"_ba << QStringList { file(kBig5Chinese) } << "0"_ba
                          << "Big5"_ba << false << false;
    QTest::newRow("Shift_JIS") << "ja_JP.UTF-8"_ba
                               << "UTF-8"_ba << QStringList { file(kShiftJisJapan) } << "0"_ba
                               << "Shift_JIS"_ba << false << false;
    QTest::newRow("Russian 1251") << "ru_RU.UTF-8"_ba
                                  << "UTF-8"_ba << QStringList { file(kCp1251Russian) } << "0"_ba
                                  << "windows-1251"_ba << false << false;
    QTest::newRow("Russian UTF-8")
        << "ru_RU.UTF-8"_ba
        << "UTF-8"_ba << QStringList { file(u"Привет"_s.toUtf8()) } << "1"_ba
        << "UTF-8"_ba << false << false;
    // Bytes that are neither UTF-8 nor GBK, and too few to tell any code page, decide nothing.
    QTest::newRow("valid in neither") << "zh_CN.UTF-8"_ba
                                      << "UTF-8"_ba << QStringList { file(kNeither) } << "0"_ba
                                      << "GB18030"_ba << true << false;
    // Both steps give "0" for different reasons: the first file decides nothing and leaves the
    // choice open, the second confirms GB18030 and closes it.
    QTest::newRow("valid in neither, then GBK")
        << "zh_CN.UTF-8"_ba
        << "UTF-8"_ba << QStringList { file(kNeither), gbk } << "00"_ba
        << "GB18030"_ba << false << false;
    // A short GBK title is valid UTF-8 too ("目录" as "Ŀ¼"), but no plausible UTF-8 text.
    QTest::newRow("a GBK title that is valid UTF-8")
        << "en_US.UTF-8"_ba
        << "UTF-8"_ba << QStringList { file("\xC4\xBF\xC2\xBC"_ba) } << "1"_ba
        << "GB18030"_ba << false << false;
    QTest::newRow("UTF-8, NUL, then GBK")
        << "zh_CN.UTF-8"_ba
        << "UTF-8"_ba << QStringList { file(kUtf8Chinese + '\0' + kGbkChinese) } << "1"_ba
        << "UTF-8"_ba << false << false;
    // Only the "a" before the NUL counts, so this is an ASCII file and the choice stays open.
    QTest::newRow("ASCII, NUL, then GBK")
        << "zh_CN.UTF-8"_ba
        << "UTF-8"_ba << QStringList { file("a"_ba + '\0' + kGbkChinese) } << "0"_ba
        << "GB18030"_ba << true << false;
    // What follows the NUL is never loaded, however far on it lies: the next file decides.
    QTest::newRow("ASCII, NUL, GBK past the first piece, then UTF-8")
        << "zh_CN.UTF-8"_ba
        << "UTF-8"_ba
        << QStringList { file("a"_ba + '\0' + QByteArray(70000, 'a') + kGbkChinese), utf8 }
        << "01"_ba
        << "UTF-8"_ba << false << false;

    // Appending never changes a decided choice; ASCII leaves it to the next file.
    QTest::newRow("GBK, then UTF-8") << "zh_CN.UTF-8"_ba
                                     << "UTF-8"_ba << QStringList { gbk, utf8 } << "00"_ba
                                     << "GB18030"_ba << false << false;
    // The second step gives "0" although the file is GBK, because the first file has closed the
    // choice.
    QTest::newRow("UTF-8, then GBK") << "zh_CN.UTF-8"_ba
                                     << "UTF-8"_ba << QStringList { utf8, gbk } << "10"_ba
                                     << "UTF-8"_ba << false << false;
    QTest::newRow("ASCII, then UTF-8") << "zh_CN.UTF-8"_ba
                                       << "UTF-8"_ba << QStringList { ascii, utf8 } << "01"_ba
                                       << "UTF-8"_ba << false << false;

    // Locales with one code page only.
    QTest::newRow("GBK locale") << "zh_CN.GBK"_ba
                                << "GBK"_ba << QStringList { utf8, ascii } << "00"_ba
                                << "GBK"_ba << false << false;
    // The desktop's language is no fence: a GBK text is told as such under any UTF-8 locale.
    QTest::newRow("language without a legacy code page")
        << "hi_IN.UTF-8"_ba
        << "UTF-8"_ba << QStringList { gbk } << "1"_ba
        << "GB18030"_ba << false << false;
    QTest::newRow("C.UTF-8") << "C.UTF-8"_ba
                             << "UTF-8"_ba << QStringList { gbk } << "1"_ba
                             << "GB18030"_ba << false << false;
    // The ASCII file leaves the start, windows-1252, open. The GBK file then changes it to
    // GB18030.
    QTest::newRow("GBK under en_US.UTF-8") << "en_US.UTF-8"_ba
                                           << "UTF-8"_ba << QStringList { ascii, gbk } << "01"_ba
                                           << "GB18030"_ba << false << false;
    QTest::newRow("Big5 under en_US.UTF-8")
        << "en_US.UTF-8"_ba
        << "UTF-8"_ba << QStringList { file(kBig5Paragraph) } << "1"_ba
        << "Big5"_ba << false << false;
    // The Big5 text must win over the locale's own code page: being not UTF-8 is not enough to
    // settle on GB18030 when the text tells of another.
    QTest::newRow("Big5 under zh_CN.UTF-8")
        << "zh_CN.UTF-8"_ba
        << "UTF-8"_ba << QStringList { file(kBig5Paragraph) } << "1"_ba
        << "Big5"_ba << false << false;
    QTest::newRow("Shift_JIS under de_DE.UTF-8")
        << "de_DE.UTF-8"_ba
        << "UTF-8"_ba << QStringList { file(kShiftJisParagraph) } << "1"_ba
        << "Shift_JIS"_ba << false << false;
    QTest::newRow("EUC-KR under C.UTF-8")
        << "C.UTF-8"_ba
        << "UTF-8"_ba << QStringList { file(kEucKrParagraph) } << "1"_ba
        << "EUC-KR"_ba << false << false;
    // The locale's own code page is confirmed: no change, hence "0", but the choice is closed.
    QTest::newRow("windows-1252 under de_DE.UTF-8 stays")
        << "de_DE.UTF-8"_ba
        << "UTF-8"_ba << QStringList { file(kCp1252German) } << "0"_ba
        << "windows-1252"_ba << false << false;

    // Clearing reopens what files chose, not what the user chose.
    QTest::newRow("UTF-8, cleared") << "zh_CN.UTF-8"_ba
                                    << "UTF-8"_ba << QStringList { utf8, u"reopen"_s } << "1-"_ba
                                    << "GB18030"_ba << true << false;
    // The UTF-8 file changes the code page, "1". Reopening goes back to GB18030, not to a blank
    // state, so the GBK file changes nothing, "0", and only closes the choice.
    QTest::newRow("UTF-8, cleared, GBK")
        << "zh_CN.UTF-8"_ba
        << "UTF-8"_ba << QStringList { utf8, u"reopen"_s, gbk } << "1-0"_ba
        << "GB18030"_ba << false << false;
    QTest::newRow("GBK, cleared, UTF-8")
        << "zh_CN.UTF-8"_ba
        << "UTF-8"_ba << QStringList { gbk, u"reopen"_s, utf8 } << "0-1"_ba
        << "UTF-8"_ba << false << false;
    // This choice was closed by the locale's character set and not by a file, so reopening leaves
    // it closed.
    QTest::newRow("GBK locale, cleared") << "zh_CN.GBK"_ba
                                         << "GBK"_ba << QStringList { u"reopen"_s } << "-"_ba
                                         << "GBK"_ba << false << false;

    // The user's choice: never overridden, kept through clearing.
    QTest::newRow("user, then UTF-8")
        << "zh_CN.UTF-8"_ba
        << "UTF-8"_ba << QStringList { u"user:Big5"_s, utf8 } << "10"_ba
        << "Big5"_ba << false << true;
    // UTF-8 replaces GB18030 and windows-1252 replaces UTF-8, giving "11". Reopening then does
    // nothing to the user's choice, so the GBK file gives "0" and windows-1252 stays.
    QTest::newRow("UTF-8, user, cleared, GBK")
        << "zh_CN.UTF-8"_ba
        << "UTF-8"_ba << QStringList { utf8, u"user:windows-1252"_s, u"reopen"_s, gbk } << "11-0"_ba
        << "windows-1252"_ba << false << true;
    // The choice stands at GB18030 when the user picks cp936, and the step gives "1": the two are
    // not taken for the same code page. Current() keeps the name the user's code page came with.
    QTest::newRow("user chooses the current one under another name")
        << "zh_CN.UTF-8"_ba
        << "UTF-8"_ba << QStringList { u"user:cp936"_s, utf8 } << "10"_ba
        << "cp936"_ba << false << true;
    // The user can leave even a code page set by the locale, and reopening does not bring GBK
    // back.
    QTest::newRow("user in a GBK locale")
        << "zh_CN.GBK"_ba
        << "GBK"_ba << QStringList { u"user:UTF-8"_s, u"reopen"_s } << "1-"_ba
        << "UTF-8"_ba << false << true;
}

// `note` is called with the choice and a file's bytes and returns whether the current code page
// changed. The comparisons stand at the end because a failing QCOMPARE only leaves this helper,
// not the test slot that called it.
template <class Note> void CodePageChoiceTest::RunChoiceSteps(Note note)
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, localeCodePage);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, codePage);
    QFETCH(bool, open);
    QFETCH(bool, fixedByUser);

    CodePageChoice choice = CodePageChoice::ForLocale(
        plenmor::CodePage::FromName(ViewOf(localeCodePage)), ViewOf(locale));
    // Collects one character per step, so a single comparison covers the whole run and its failure
    // shows which step differed.
    QByteArray gave;
    for (const QString& step : steps) {
        if (step.startsWith(u"file:"_s)) {
            // "file:" and "user:" are both five characters long, hence the 5 here and below. The
            // rest is the hex text or the code page's name.
            gave += note(choice, QByteArray::fromHex(step.sliced(5).toLatin1())) ? '1' : '0';
        } else if (step.startsWith(u"user:"_s)) {
            // Kept in a variable because ViewOf only borrows its bytes.
            const QByteArray name = step.sliced(5).toLatin1();
            gave += choice.ChooseByUser(plenmor::CodePage::FromName(ViewOf(name))) ? '1' : '0';
        } else {
            // Any step without one of the two prefixes ends up here, so a mistyped prefix in a row
            // acts as "reopen".
            choice.Reopen();
            gave += '-';
        }
    }
    QCOMPARE(gave, given);
    QCOMPARE(NameOf(choice.Current()), codePage);
    QCOMPARE(choice.IsOpen(), open);
    QCOMPARE(choice.IsFixedByUser(), fixedByUser);
}

void CodePageChoiceTest::choiceByFileBytes()
{
    RunChoiceSteps([](CodePageChoice& choice, const QByteArray& bytes) {
        return choice.NoteFileBytes(ViewOf(bytes));
    });
}

void CodePageChoiceTest::choiceByFileName()
{
    // Each file step of a row rewrites the same file. That is enough, as a file is noted before
    // the next one is written.
    RunChoiceSteps([this](CodePageChoice& choice, const QByteArray& bytes) {
        QFile file(folder.filePath(u"added.txt"_s));
        // QVERIFY cannot be used here: on failure it returns without a value, which a lambda
        // returning bool does not allow. So a failed write ends the program.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size())
            qFatal("cannot write the test file");
        // Must come before NoteFile, which reads the file by name and would miss bytes still in
        // QFile's buffer.
        file.close();
        return choice.NoteFile(QFile::encodeName(file.fileName()).toStdString());
    });
}

void CodePageChoiceTest::commonCodePages_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("localeCodePage");
    QTest::addColumn<QByteArray>("chosen"); // empty: none
    QTest::addColumn<QByteArray>("codePages");

    // The list is compared as one joined string, so the order counts as well. Whatever a row adds
    // comes after these eight.
    const QByteArray common = "UTF-8,GBK,GB18030,Big5,Shift_JIS,windows-949,EUC-KR,windows-1252";
    QTest::newRow("Chinese") << "zh_CN.UTF-8"_ba
                             << "UTF-8"_ba
                             << ""_ba << common;
    QTest::newRow("Japanese") << "ja_JP.UTF-8"_ba
                              << "UTF-8"_ba
                              << ""_ba << common;
    // The legacy code page of the locale's language joins the list when it is not already there.
    // For Chinese and Japanese it is, so those rows add nothing.
    QTest::newRow("Russian") << "ru_RU.UTF-8"_ba
                             << "UTF-8"_ba
                             << ""_ba << common + ",windows-1251";
    // The locale's character set is offered under its own name, and windows-874, the legacy code
    // page of Thai under UTF-8, is not added beside it.
    QTest::newRow("Thai locale's own code page") << "th_TH.TIS-620"_ba
                                                 << "TIS-620"_ba
                                                 << ""_ba << common + ",TIS-620";
    // cp936 is GBK under another name, so the list does not grow and shows the entry as "GBK".
    QTest::newRow("an alias chosen") << "zh_CN.UTF-8"_ba
                                     << "UTF-8"_ba
                                     << "cp936"_ba << common;
    // A chosen code page that is new to the list goes last, after the one of the locale's
    // language.
    QTest::newRow("another chosen") << "ru_RU.UTF-8"_ba
                                    << "UTF-8"_ba
                                    << "ISO-8859-5"_ba << common + ",windows-1251,ISO-8859-5";
}

// The code pages offered: each once, whatever names they go by, the current one among them.
void CodePageChoiceTest::commonCodePages()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, localeCodePage);
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, codePages);
    CodePageChoice choice = CodePageChoice::ForLocale(
        plenmor::CodePage::FromName(ViewOf(localeCodePage)), ViewOf(locale));
    // An empty cell means that the user chose nothing, so ChooseByUser is not called at all.
    if (!chosen.isEmpty())
        choice.ChooseByUser(plenmor::CodePage::FromName(ViewOf(chosen)));
    QByteArrayList names;
    for (const plenmor::CodePage& codePage : choice.CommonCodePages())
        names.push_back(NameOf(codePage));
    QCOMPARE(names.join(','), codePages);
}

// The code page a file's text was told in stays on offer after the user chose another, so that
// the user can go back to it.
void CodePageChoiceTest::toldCodePageStaysOnOffer()
{
    CodePageChoice choice
        = CodePageChoice::ForLocale(plenmor::CodePage::FromName("UTF-8"), "zh_CN.UTF-8");
    // KOI8-R is neither the locale's code page nor among the common ones, so it can get into the
    // list only by having been told from this text.
    const QByteArray russian
        = QStringEncoder("KOI8-R").encode(u"Сегодня хорошая погода, и мы идём гулять в парк."_s);
    // True, as the choice moves from GB18030 to KOI8-R. Without this step the check at the end
    // would have nothing to show.
    QVERIFY(choice.NoteFileBytes(ViewOf(russian)));
    QCOMPARE(NameOf(choice.Current()), "KOI8-R"_ba);
    // From here on KOI8-R is no longer the current code page, so the list must remember it as the
    // one told from the file.
    choice.ChooseByUser(plenmor::CodePage::FromName("UTF-8"));
    QByteArrayList names;
    for (const plenmor::CodePage& codePage : choice.CommonCodePages())
        names.push_back(NameOf(codePage));
    QCOMPARE(names.join(','),
        "UTF-8,GBK,GB18030,Big5,Shift_JIS,windows-949,EUC-KR,windows-1252,KOI8-R"_ba);
}

// Runs the tests with a QCoreApplication and so needs no display. The moc output is included after
// it because a class with Q_OBJECT declared in a .cpp file needs its meta-object code in the same
// file.
QTEST_GUILESS_MAIN(CodePageChoiceTest)
#include "CodePageChoiceTest.moc"
