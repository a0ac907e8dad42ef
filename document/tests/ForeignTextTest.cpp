// Tests of the one rule of which files are foreign to a document's code page: the document's own
// text, thin evidence and text that reads alike are never foreign; real text in another code page
// is, and so is UTF-16 or UTF-32 by its byte-order mark.
#include "document/base/CodePage.h"
#include "document/codepages/CodePageTeller.h"
#include "document/joining/FileConversion.h"
#include "document/joining/FileStart.h"
#include "document/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace plenmor {
namespace {

    using namespace std::string_literals;

    struct ForeignCase {
        const char* what;
        std::string bytes;
        const char* document; // the document's code page
        std::optional<std::string> foreign; // the code page the file is foreign in, if any
        const char* locale = "zh_CN.GBK";
    };

    void PrintTo(const ForeignCase& item, std::ostream* out) { *out << item.what; }

    std::optional<ForeignText> Judged(const ForeignCase& item)
    {
        return ForeignTextOf(item.bytes, CodePage::FromName(item.document),
            [&item](std::string_view start, const CodePage& codePage) {
                return CodePageReadingBetter(start, codePage.Name(), item.locale);
            });
    }

    // The teller's judging, counting what it was given.
    class CountingJudging final : public TextJudging {
    public:
        explicit CountingJudging(const char* locale)
            : judging(locale)
        {
        }

        bool Take(std::string_view piece) override
        {
            taken += piece.size();
            return judging.Take(piece);
        }

        std::optional<std::string> ReadsBetter(const CodePage& codePage) const override
        {
            return judging.ReadsBetter(codePage);
        }

        std::size_t taken = 0;

    private:
        TellerJudging judging;
    };

    // The rule on a file's start, read as the joiner's checks read it.
    std::optional<ForeignText> ForeignTextOfFile(
        const std::string& name, const CodePage& codePage, TextJudging& judging)
    {
        const FileStart start(name, judging);
        return ForeignTextOfStart(start, codePage, judging);
    }

    std::optional<ForeignText> JudgedFromFile(const std::string& name, const ForeignCase& item)
    {
        TellerJudging judging(item.locale);
        return ForeignTextOfFile(name, CodePage::FromName(item.document), judging);
    }

    class Foreign : public ::testing::TestWithParam<ForeignCase> { };

    TEST_P(Foreign, IsJudgedOnTheFilesOwnBytes)
    {
        const std::optional<ForeignText> judged = Judged(GetParam());
        if (!GetParam().foreign) {
            EXPECT_EQ(judged, std::nullopt) << judged->codePage;
            return;
        }
        ASSERT_TRUE(judged.has_value());
        EXPECT_EQ(judged->codePage, *GetParam().foreign);
    }

    // The joiner judges a file as it reads it, a piece at a time, stopping where telling has
    // what it needs: the same judgement as on the whole start.
    TEST_P(Foreign, IsJudgedAlikeAsTheFileIsRead)
    {
        const testing::ScratchFolder folder;
        const std::string name = folder.PathOf("file.txt");
        testing::WriteFile(name, GetParam().bytes);
        EXPECT_EQ(JudgedFromFile(name, GetParam()), Judged(GetParam()));
    }

    // 第一章 春天来了。我们在公园里散步，看见了很多花。
    const std::string kChapter = "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 \xE6\x98\xA5\xE5\xA4\xA9\xE6"
                                 "\x9D\xA5\xE4\xBA\x86\xE3\x80\x82\xE6\x88\x91\xE4\xBB\xAC\xE5\x9C"
                                 "\xA8\xE5\x85\xAC\xE5\x9B\xAD\xE9\x87\x8C\xE6\x95\xA3\xE6\xAD\xA5"
                                 "\xEF\xBC\x8C\xE7\x9C\x8B\xE8\xA7\x81\xE4\xBA\x86\xE5\xBE\x88\xE5"
                                 "\xA4\x9A\xE8\x8A\xB1\xE3\x80\x82";
    // The same chapter in GBK and in Big5 (traditional characters).
    const std::string kGbkChapter = "\xB5\xDA\xD2\xBB\xD5\xC2 \xB4\xBA\xCC\xEC\xC0\xB4\xC1\xCB\xA1"
                                    "\xA3\xCE\xD2\xC3\xC7\xD4\xDA\xB9\xAB\xD4\xB0\xC0\xEF\xC9\xA2"
                                    "\xB2\xBD\xA3\xAC\xBF\xB4\xBC\xFB\xC1\xCB\xBA\xDC\xB6\xE0\xBB"
                                    "\xA8\xA1\xA3";
    const std::string kBig5Chapter = "\xB2\xC4\xA4\x40\xB3\xB9 \xAC\x4B\xA4\xD1\xA8\xD3\xA4\x46\xA1"
                                     "\x43\xA7\xDA\xAD\xCC\xA6\x62\xA4\xBD\xB6\xE9\xB8\xCC\xB4\xB2"
                                     "\xA8\x42\xA1\x41\xAC\xDD\xA8\xA3\xA4\x46\xAB\xDC\xA6\x68\xAA"
                                     "\xE1\xA1\x43";

    INSTANTIATE_TEST_SUITE_P(NotForeign, Foreign,
        ::testing::Values(
            // The add rule's own byte files: a stray byte is not a code page.
            ForeignCase { "lone lead byte before LF", "x\x81\ny\r\n", "GBK", {} },
            ForeignCase { "byte FE at the end", "tail\xFE", "GBK", {} },
            ForeignCase { "stray bytes around a line break", "\x80\xFF\x81\r\n\x81", "GBK", {} },
            ForeignCase { "lone lead byte at the end", "z7\x81", "GBK", {} },
            ForeignCase { "lone 0xA0", "\xA0\n", "GBK", {} },
            ForeignCase { "stray bytes in a UTF-8 document", "ab\x80\xFF", "UTF-8", {} },
            // Three faults are more than stray, but no reading of so few bytes is text: IBM866's
            // "Ая" is no word to name a code page by.
            ForeignCase {
                "odd bytes in a GB18030 document", "\x80\xFF\x81\r\n\x81", "GB18030", {} },
            // Valid GBK, however implausible: one character 7000 times.
            ForeignCase {
                "one GBK character repeated", testing::Repeated("\xDF\x40", 7000), "GBK", {} },
            // Short GBK titles: 目录 (mulu) and 注 (zhu) are valid UTF-8 too; 前言, 楔子, 尾声.
            ForeignCase { "title mulu", "\xC4\xBF\xC2\xBC", "GBK", {} },
            ForeignCase { "title zhu", "\xD7\xA2", "GBK", {} },
            ForeignCase { "title qianyan", "\xC7\xB0\xD1\xD4", "GBK", {} },
            ForeignCase { "title xiezi", "\xD0\xA8\xD7\xD3", "GBK", {} },
            ForeignCase { "title weisheng", "\xCE\xB2\xC9\xF9", "GBK", {} },
            ForeignCase { "title mulu in GB18030", "\xC4\xBF\xC2\xBC", "GB18030", {} },
            ForeignCase { "title mulu under en_US", "\xC4\xBF\xC2\xBC", "GBK", {}, "en_US.UTF-8" },
            ForeignCase { "a log with one GBK word",
                "INFO start\r\nERROR \xCE\xC4\xBC\xFE missing\r\nINFO done\r\n", "GBK", {} },
            ForeignCase { "a GBK chapter", kGbkChapter, "GBK", {} },
            // Text that the document's code page reads alike, judged on the file's bytes.
            ForeignCase { "French guillemets in windows-1251", "\xAB Bonjour \xBB dit-il.",
                "windows-1251", {}, "ru_RU.UTF-8" },
            ForeignCase { "a UTF-8 chapter in a UTF-8 document", kChapter, "UTF-8", {} },
            ForeignCase { "plain ASCII", "plain\r\n", "GBK", {} },
            // A document's own text is never foreign, however short, in capitals or repeated.
            ForeignCase { "a chapter title in capitals in windows-1251",
                "\xC3\xCB\xC0\xC2\xC0 \xCF\xC5\xD0\xC2\xC0\xDF\r\n", "windows-1251", {},
                "ru_RU.UTF-8" },
            ForeignCase { "a chapter title in capitals in KOI8-R",
                "\xE7\xEC\xE1\xF7\xE1 \xF0\xE5\xF2\xF7\xE1\xF1\r\n", "KOI8-R", {}, "ru_RU.UTF-8" },
            ForeignCase { "Greek capitals in ISO-8859-7",
                "\xD3\xD5\xD3\xD4\xC1\xD4\xC9\xCA\xCF\xBE", "ISO-8859-7", {}, "el_GR.UTF-8" },
            ForeignCase { "Russian capitals in a UTF-8 document",
                "\xD0\x9F\xD0\x90\xD0\xA0\xD0\x9A", "UTF-8", {}, "ru_RU.UTF-8" },
            ForeignCase { "GBK words in a GB18030 document", "\xC6\xF0\xB4\xB2 \xB6\xE0\xBA\xA2",
                "GB18030", {} },
            ForeignCase {
                "GBK punctuation and a character", "\xA3\xAC \xCA\xB5\xA1\xA3", "GBK", {} },
            ForeignCase { "GBK lines, the last ending in a lone lead byte",
                "alpha\nbeta \xD6\xD0\xCE\xC4\r\ngamma \x81\n", "GBK", {} },
            ForeignCase { "one Cyrillic letter repeated", testing::Repeated("\xE6", 3000),
                "windows-1251", {}, "ru_RU.UTF-8" },
            ForeignCase { "one GBK character repeated in a UTF-8 document",
                testing::Repeated("\xB0\xA1", 3000), "UTF-8", {} },
            ForeignCase { "one GBK character repeated in a Shift_JIS document",
                testing::Repeated("\xB0\xA1", 3000), "Shift_JIS", {} },
            ForeignCase { "one GBK character repeated in an EUC-KR document",
                testing::Repeated("\xB0\xA1", 3000), "EUC-KR", {} },
            ForeignCase { "one GBK character repeated in a windows-1251 document",
                testing::Repeated("\xB0\xA1", 3000), "windows-1251", {} },
            // Valid UTF-8 is a UTF-8 document's own text: 目录 in GBK is "Ŀ¼" there.
            ForeignCase { "GBK title mulu in a UTF-8 document", "\xC4\xBF\xC2\xBC", "UTF-8", {},
                "zh_CN.UTF-8" },

            ForeignCase {
                "UTF-8 mark in a UTF-8 document", "\xEF\xBB\xBF" + kChapter, "UTF-8", {} }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    INSTANTIATE_TEST_SUITE_P(IsForeign, Foreign,
        ::testing::Values(
            // GBK reads these three UTF-8 characters (第一章) without a fault, but as rare
            // characters glued together, against UTF-8's plausible ones.
            ForeignCase { "three-character UTF-8 title", "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0",
                "GBK", "UTF-8" },
            // windows-1251 reads the accented letters without a fault, but as Cyrillic letters
            // inside Latin words: no text reads so.
            ForeignCase { "French accents in windows-1251",
                "Il a dit: caf\xE9 cr\xE8me br\xFBl\xE9"
                "e.",
                "windows-1251", "windows-1252", "ru_RU.UTF-8" },
            ForeignCase { "a UTF-8 chapter", kChapter, "GBK", "UTF-8" },
            ForeignCase { "a Big5 chapter", kBig5Chapter, "GBK", "Big5" },
            // GBK reads UTF-8's accented letters as common characters ("é" as "茅"), but glued to
            // Latin letters, where Chinese text has next to none.
            ForeignCase { "a short French UTF-8 text",
                "Quand j'\xC3\xA9tais enfant, je l'accompagnais volontiers. J'aimais surtout "
                "l'\xC3\xA9tal du vieux Marcel, qui vendait des pommes de son verger et m'en "
                "donnait toujours une, \xC2\xAB pour la route \xC2\xBB, disait-il en riant. Ses "
                "pommes n'\xC3\xA9taient pas tr\xC3\xA8s belles, mais el",
                "GBK", "UTF-8" },
            ForeignCase {
                "a GBK chapter in a UTF-8 document", kGbkChapter, "UTF-8", "GBK", "zh_CN.UTF-8" },
            // Reads as plausible text in windows-1252 but for its euro sign, which it reads as
            // "¤": invalid there, and valid in ISO-8859-15, if only a little more plausible.
            ForeignCase { "euro sign of ISO-8859-15 in windows-1252",
                testing::Repeated("D\xE9j\xE0 vu: l'\xE9l\xE8ve, la cr\xE8me br\xFBl\xE9"
                                  "e, "
                                  "l'\xE9t\xE9 \xE0 c\xF4t\xE9 du caf\xE9, 2 \xA4. ",
                    20),
                "windows-1252", "ISO-8859-15", "fr_FR.UTF-8" },
            // Russian in lower case reads in windows-1252 as lower-case accented Latin letters,
            // but in words nearly all of such letters, which no Latin text has.
            ForeignCase { "Russian in a windows-1252 document",
                testing::Repeated("\xEC\xFB \xF1 \xF1\xE5\xF1\xF2\xF0\xEE\xE9 \xEF\xEE\xF8\xEB\xE8 "
                                  "\xE3\xF3\xEB\xFF\xF2\xFC \xE2 \xEF\xE0\xF0\xEA. ",
                    10),
                "windows-1252", "windows-1251", "en_US.UTF-8" },
            // The first kilobyte reads well in the document's code page, but holds too little text
            // to settle it: the whole sample is judged.
            ForeignCase { "one windows-1252 word, then Russian",
                "Caf\xE9 " + std::string(1100, '.') + "\r\n"
                    + testing::Repeated(
                        "\xC2 \xF1\xF3\xE1\xE1\xEE\xF2\xF3 \xF3\xF2\xF0\xEE\xEC \xEC\xFB \xF1 "
                        "\xF1\xE5\xF1\xF2\xF0\xEE\xE9 \xEF\xEE\xF8\xEB\xE8 "
                        "\xE3\xF3\xEB\xFF\xF2\xFC "
                        "\xE2 \xEF\xE0\xF0\xEA. \xCB\xFE\xE4\xE5\xE9 \xE1\xFB\xEB\xEE "
                        "\xEC\xED\xEE\xE3\xEE: \xEE\xE4\xED\xE8 \xE1\xE5\xE3\xE0\xEB\xE8, "
                        "\xE4\xF0\xF3\xE3\xE8\xE5 \xE8\xE3\xF0\xE0\xEB\xE8 \xE2 "
                        "\xF8\xE0\xF5\xEC\xE0\xF2\xFB, \xE0 \xED\xE5\xF1\xEA\xEE\xEB\xFC\xEA\xEE "
                        "\xF1\xF2\xE0\xF0\xE8\xEA\xEE\xE2 \xF1\xE8\xE4\xE5\xEB\xE8 \xED\xE0 "
                        "\xF1\xEA\xE0\xEC\xE5\xE9\xEA\xE5. ",
                        10),
                "windows-1252", "windows-1251", "en_US.UTF-8" },
            // Several kilobytes, so that other code pages are first ruled out on the sample's
            // first part: the headings in capitals are words less plausible than the rest, yet
            // few enough for the whole to read well in windows-1251.
            ForeignCase { "Russian chapters under headings in capitals",
                testing::Repeated(
                    "\xC3\xCB\xC0\xC2\xC0 \xCF\xC5\xD0\xC2\xC0\xDF\r\n"
                    "\xCC\xFB \xF1 \xF1\xE5\xF1\xF2\xF0\xEE\xE9 \xEF\xEE\xF8\xEB\xE8 "
                    "\xE3\xF3\xEB\xFF\xF2\xFC \xE2 \xEF\xE0\xF0\xEA. \xD2\xE0\xEC "
                    "\xE1\xFB\xEB\xEE \xEC\xED\xEE\xE3\xEE \xF6\xE2\xE5\xF2\xEE\xE2. ",
                    80),
                "GBK", "windows-1251", "ru_RU.UTF-8" },
            // GBK reads Russian UTF-8 validly, as Chinese characters from two lead bytes alone.
            ForeignCase { "Russian UTF-8 in a GBK document",
                "\xD0\x98\xD0\x9C\xD0\xAF\nfind - \xD0\xBF\xD0\xBE\xD0\xB8\xD1\x81\xD0\xBA "
                "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xBE\xD0\xB2 \xD0\xB2 "
                "\xD0\xB8\xD0\xB5\xD1\x80\xD0\xB0\xD1\x80\xD1\x85\xD0\xB8\xD0\xB8 "
                "\xD0\xBA\xD0\xB0\xD1\x82\xD0\xB0\xD0\xBB\xD0\xBE\xD0\xB3\xD0\xBE\xD0\xB2\n"
                "\xD0\x9E\xD0\x9F\xD0\x98\xD0\xA1\xD0\x90\xD0\x9D\xD0\x98\xD0\x95\nfind "
                "\xD0\xB8\xD1\x89\xD0\xB5\xD1\x82 \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD1\x8B "
                "\xD0\xB2 \xD0\xB4\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB2\xD0\xB5 "
                "\xD0\xBA\xD0\xB0\xD1\x82\xD0\xB0\xD0\xBB\xD0\xBE\xD0\xB3\xD0\xBE\xD0\xB2 "
                "(-name), \xD0\xBD\xD0\xB0\xD1\x87\xD0\xB8\xD0\xBD\xD0\xB0\xD1\x8F \xD1\x81 "
                "\xD0\xBA\xD0\xB0\xD0\xB6\xD0\xB4\xD0\xBE\xD0\xB3\xD0\xBE "
                "\xD0\xB7\xD0\xB0\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xBE\xD0\xB3\xD0\xBE "
                "\xD0\xBA\xD0\xB0\xD1\x82\xD0\xB0\xD0\xBB\xD0\xBE\xD0\xB3\xD0\xB0 (-path), "
                "\xD0\xB8\n"
                "\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD1\x80\xD1\x8F\xD0\xB5\xD1\x82 "
                "\xD0\xBA\xD0\xB0\xD0\xB6\xD0\xB4\xD0\xBE\xD0\xB5 "
                "\xD0\xB2\xD1\x8B\xD1\x80\xD0\xB0\xD0\xB6\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5 "
                "(-type, -size) \xD1\x81\xD0\xBB\xD0\xB5\xD0\xB2\xD0\xB0 "
                "\xD0\xBD\xD0\xB0\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBE, "
                "\xD0\xBF\xD0\xBE\xD0\xBA\xD0\xB0 \xD0\xBD\xD0\xB5 "
                "\xD0\xB1\xD1\x83\xD0\xB4\xD0\xB5\xD1\x82 "
                "\xD0\xBF\xD0\xBE\xD0\xBB\xD1\x83\xD1\x87\xD0\xB5\xD0\xBD "
                "\xD1\x80\xD0\xB5\xD0\xB7\xD1\x83\xD0\xBB\xD1\x8C\xD1\x82\xD0\xB0\xD1\x82.\n",
                "GBK", "UTF-8" },
            // Hebrew reads in windows-1251 as lower-case Cyrillic words, but with letters that
            // are rare in any Cyrillic language ("ъ", "щ") as frequent as the commonest.
            ForeignCase { "Hebrew in a windows-1251 document",
                testing::Repeated(
                    "\xE0\xFA\xEE\xE5\xEC \xE0\xE7\xF8 \xE4\xF6\xE4\xF8\xE9\xE9\xED "
                    "\xE4\xE9\xEC\xE3\xE9\xED \xF9\xE9\xE7\xF7\xE5 \xE1\xE2\xE9\xF0\xE4 "
                    "\xE5\xEB\xFA\xE1\xE5 \xEE\xEB\xFA\xE1 \xE0\xF8\xE5\xEA \xEC\xF1\xE1\xE0 "
                    "\xE5\xEC\xF1\xE1\xFA\xE0. ",
                    5),
                "windows-1251", "windows-1255", "ru_RU.UTF-8" },
            ForeignCase { "UTF-16 by its mark",
                "\xFF\xFE"
                "a\0"s,
                "GBK", "UTF-16LE" },
            ForeignCase { "UTF-8 by its mark",
                "\xEF\xBB\xBF"
                "plain",
                "GBK", "UTF-8" },
            // UTF-8 of many characters proves itself where GBK reads it without a fault.
            ForeignCase { "a Ukrainian line in UTF-8 in a GBK document",
                "\xD0\xB0\xD0\xB6\xD0\xB3\xD0\xB4\xD0\xB9\xD0\xB5\xD0\xB7\xD1\x83\xD2\x91"
                "\xD0\xBC\xD0\xBB\xD0\xBE\xD0\xB1\xD0\xBF",
                "GBK", "UTF-8" }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    // A file longer than the start that is judged: the start may end inside a character, which
    // makes no UTF-8 text invalid.
    TEST(Foreign, LongUtf8FileCutInsideACharacterByItsStart)
    {
        const testing::ScratchFolder folder;
        const std::string name = folder.PathOf("long.txt");
        // One ASCII byte first puts the start's end inside a three-byte character.
        testing::WriteFile(name, "x" + testing::Repeated(kChapter + "\r\n", 2000));
        const std::string start = ReadJudgedStart(name);
        EXPECT_EQ(CodePageReadingBetter(start, "GBK", "zh_CN.GBK"), "UTF-8");
        CodePageTelling telling;
        telling.Take(start);
        EXPECT_EQ(telling.ToldSurely("zh_CN.UTF-8"),
            (ToldCodePage { ToldCodePage::Kind::Utf8, "UTF-8" }));
    }

    // Read as it is judged, a start that fills the most judged still leaves a character it cuts
    // out, and a text that settles its judgement early is read no further.
    TEST(Foreign, FileReadOnlyAsFarAsTheJudgementNeeds)
    {
        const testing::ScratchFolder folder;
        const std::string utf8Name = folder.PathOf("utf8.txt");
        testing::WriteFile(utf8Name, "x" + testing::Repeated(kChapter + "\r\n", 2000));
        CountingJudging utf8("zh_CN.GBK");
        EXPECT_EQ(ForeignTextOfFile(utf8Name, CodePage::FromName("GBK"), utf8),
            (ForeignText { "UTF-8", false }));
        // Valid UTF-8 is read up to the most judged, the character cut there left out.
        EXPECT_EQ(utf8.taken, ReadJudgedStart(utf8Name).size());
        EXPECT_LT(utf8.taken, kJudgedSize);

        const std::string gbkName = folder.PathOf("gbk.txt");
        testing::WriteFile(gbkName, testing::Repeated(kGbkChapter + "\r\n", 2000));
        CountingJudging gbk("zh_CN.GBK");
        EXPECT_EQ(ForeignTextOfFile(gbkName, CodePage::FromName("GBK"), gbk), std::nullopt);
        EXPECT_LT(gbk.taken, kJudgedSize / 4);
    }

    // Text whose start reads well in the join's code page is still read through the sample: a
    // UTF-8 chapter after a first kilobyte of GBK is judged on all of it. (Its GBK start reads
    // cleanly; the UTF-8 after it is read with faults.)
    TEST(Foreign, FileWhoseStartReadsWellIsReadThroughTheSample)
    {
        const testing::ScratchFolder folder;
        const std::string name = folder.PathOf("mixed.txt");
        testing::WriteFile(name,
            testing::Repeated(kGbkChapter + "\r\n", 20) + testing::Repeated(kChapter + "\r\n", 60));
        CountingJudging judging("zh_CN.GBK");
        ForeignTextOfFile(name, CodePage::FromName("GBK"), judging);
        EXPECT_GE(judging.taken, CodePageTelling::kSampleSize);
    }

    // Only a mark of UTF-16 or UTF-32 makes a text wide: only converting takes it.
    TEST(Foreign, WideOnlyByAWideMark)
    {
        const auto judge = [](std::string_view start, const CodePage& codePage) {
            return CodePageReadingBetter(start, codePage.Name(), "zh_CN.GBK");
        };
        const CodePage gbk = CodePage::FromName("GBK");
        EXPECT_EQ(ForeignTextOf("\xFE\xFF\0a"s, gbk, judge), (ForeignText { "UTF-16BE", true }));
        EXPECT_EQ(ForeignTextOf(kChapter, gbk, judge), (ForeignText { "UTF-8", false }));
    }

} // namespace
} // namespace plenmor
