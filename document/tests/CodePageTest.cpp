// Code pages by name and locale, where their characters start, and the full-stop rule of shown
// messages.
#include "document/base/CodePage.h"
#include "TestSupport.h"
#include "document/base/TextError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace plenmor {
namespace {

    using namespace std::string_literals;

    // The lead bytes a code page has, as "81-FE" or "81-9F,E0-FC"; "" for none.
    std::string LeadBytesOf(const CodePage& codePage)
    {
        std::string shown;
        // The longest piece, such as ",E0-FC", takes six characters and the terminating NUL, so 16
        // bytes leave room.
        char piece[16];
        for (int i = 0; i < codePage.LeadRangeCount(); ++i) {
            std::snprintf(piece, sizeof piece, "%s%02X-%02X", i > 0 ? "," : "",
                codePage.LeadRange(i).first, codePage.LeadRange(i).last);
            shown += piece;
        }
        return shown;
    }

    // Every byte IsLeadByte accepts, as ranges in the same form: shows that the ranges and the
    // byte test agree.
    std::string LeadBytesTested(const CodePage& codePage)
    {
        std::string shown;
        char piece[16];
        for (int byte = 0; byte < 256; ++byte) {
            // A range begins at a lead byte whose predecessor is not one; every other byte is
            // skipped. For Shift_JIS only 0x81 and 0xE0 get past this test. The check for byte > 0
            // keeps -1 from being cast to 0xFF.
            if (!codePage.IsLeadByte(static_cast<unsigned char>(byte))
                || (byte > 0 && codePage.IsLeadByte(static_cast<unsigned char>(byte - 1))))
                continue;
            int last = byte;
            // Stopping at 255 matters: 256 cast to unsigned char is 0, so the scan would wrap
            // around to the first byte.
            while (last < 255 && codePage.IsLeadByte(static_cast<unsigned char>(last + 1)))
                ++last;
            std::snprintf(piece, sizeof piece, "%s%02X-%02X", shown.empty() ? "" : ",", byte, last);
            shown += piece;
        }
        return shown;
    }

    struct NameCase {
        const char* name;
        // Written exactly as LeadBytesOf prints it, in upper-case hex with no spaces, because the
        // test compares strings.
        const char* leadBytes;
    };

    // GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
    // type. Without it, a failure would show the case as raw bytes.
    void PrintTo(const NameCase& item, std::ostream* out) { *out << item.name; }

    class CodePageNames : public ::testing::TestWithParam<NameCase> { };

    TEST_P(CodePageNames, KnowsTheLeadBytesOfEachName)
    {
        const CodePage codePage = CodePage::FromName(GetParam().name);
        EXPECT_EQ(LeadBytesOf(codePage), GetParam().leadBytes);
        EXPECT_EQ(LeadBytesTested(codePage), GetParam().leadBytes);
        // The name is kept as it was given: "cp936" stays "cp936" and does not become "GBK".
        EXPECT_EQ(codePage.Name(), GetParam().name);
    }

    // The spellings vary in case, in hyphen or underscore, and in prefix, down to a bare "936" or
    // "1258". An empty range list does not mean one byte per character in the encoding itself:
    // UTF-8 and EUC-JP have longer characters but are expected to report no lead bytes.
    INSTANTIATE_TEST_SUITE_P(Aliases, CodePageNames,
        ::testing::Values(NameCase { "GBK", "81-FE" }, NameCase { "cp936", "81-FE" },
            NameCase { "936", "81-FE" }, NameCase { "Windows-936", "81-FE" },
            NameCase { "gb2312", "81-FE" }, NameCase { "EUC-CN", "81-FE" },
            NameCase { "GB18030", "81-FE" }, NameCase { "Big5", "81-FE" },
            NameCase { "BIG5-HKSCS", "81-FE" }, NameCase { "cp950", "81-FE" },
            NameCase { "euc_kr", "81-FE" }, NameCase { "CP949", "81-FE" },
            NameCase { "uhc", "81-FE" }, NameCase { "Shift_JIS", "81-9F,E0-FC" },
            NameCase { "shift-jis", "81-9F,E0-FC" }, NameCase { "SJIS", "81-9F,E0-FC" },
            NameCase { "cp932", "81-9F,E0-FC" }, NameCase { "Windows-31J", "81-9F,E0-FC" },
            NameCase { "MS_Kanji", "81-9F,E0-FC" }, NameCase { "UTF-8", "" },
            NameCase { "utf8", "" }, NameCase { "ASCII", "" }, NameCase { "US-ASCII", "" },
            NameCase { "ANSI_X3.4-1968", "" }, NameCase { "ISO-8859-1", "" },
            NameCase { "iso8859-15", "" }, NameCase { "cp1252", "" },
            NameCase { "windows-1250", "" }, NameCase { "windows-1251", "" },
            NameCase { "windows-874", "" }, NameCase { "windows-949", "81-FE" },
            NameCase { "1258", "" }, NameCase { "KOI8-R", "" }, NameCase { "IBM866", "" },
            NameCase { "EUC-JP", "" }, NameCase { "eucJP-ms", "" }, NameCase { "C", "" },
            NameCase { "POSIX", "" }));

    // The plain tests can share the name of the parameterized suite because that one runs as
    // "Aliases/CodePageNames".
    TEST(CodePageNames, RefusesNamesItDoesNotKnow)
    {
        // Mostly near misses of names accepted above: "cp1259" is one past 1258, "ISO-8859-" lacks
        // its part number, and "-" is a separator with nothing around it.
        for (const char* name :
            { "", "GBKX", "cp1259", "ISO-8859-17", "ISO-8859-", "utf-16", "-" }) {
            try {
                CodePage::FromName(name);
                // Reached only if FromName returns. The failure is not fatal, so the remaining
                // names are still tried.
                ADD_FAILURE() << "no failure for \"" << name << "\"";
            } catch (const std::invalid_argument& error) {
                // The message quotes the name unchanged, so the empty name gives "unknown code
                // page ''".
                EXPECT_EQ(
                    std::string(error.what()), "unknown code page '" + std::string(name) + "'");
            }
        }
    }

    TEST(CodePageNames, KnowsUtf8ByEachOfItsNames)
    {
        for (const char* name : { "UTF-8", "utf8", "Utf_8" })
            EXPECT_TRUE(CodePage::FromName(name).IsUtf8()) << name;
        for (const char* name : { "GBK", "ASCII", "cp1252", "UTF-16" }) {
            // SingleByte accepts names that FromName refuses, such as "UTF-16", which is why this
            // loop uses it.
            const CodePage codePage = CodePage::SingleByte(name);
            EXPECT_FALSE(codePage.IsUtf8()) << name;
        }
    }

    // Sets LC_CTYPE for the lifetime of the object, where the locale is installed.
    class CharacterTypeLocale {
    public:
        // Passing nullptr only asks for the current locale. Its name is copied into a string at
        // once, since the next setlocale call may overwrite the buffer the pointer refers to. If
        // the named locale is not installed, setlocale returns null and changes nothing.
        explicit CharacterTypeLocale(const char* name)
            : previous(std::setlocale(LC_CTYPE, nullptr))
            , available(std::setlocale(LC_CTYPE, name) != nullptr)
        {
        }
        // The locale belongs to the whole process, so leaving it changed would affect later tests.
        // When the change failed, this sets the locale that is already in force.
        ~CharacterTypeLocale() { std::setlocale(LC_CTYPE, previous.c_str()); }
        bool Available() const { return available; }

    private:
        // Must be declared before available: members are initialized in declaration order, and the
        // old locale has to be read before the new one is set.
        std::string previous;
        bool available;
    };

    TEST(CodePageLocale, TakesTheLeadBytesOfTheLocaleCharacterSet)
    {
        const CharacterTypeLocale chinese("zh_CN.gbk");
        // GTEST_SKIP returns from the test, and the destructor of chinese still runs.
        if (!chinese.Available())
            GTEST_SKIP() << "the locale zh_CN.gbk is not installed";
        const CodePage codePage = CodePage::FromLocale();
        // The name is that of the character set, not of the locale "zh_CN.gbk".
        EXPECT_EQ(codePage.Name(), "GBK");
        EXPECT_EQ(LeadBytesOf(codePage), "81-FE");
    }

    TEST(CodePageLocale, CountsTheCLocaleAsSingleByte)
    {
        // No check of Available is needed, since the C standard guarantees the "C" locale.
        const CharacterTypeLocale plain("C");
        EXPECT_EQ(LeadBytesOf(CodePage::FromLocale()), "");
    }

    struct CharacterCase {
        // Also becomes the test's name through CaseName, and GoogleTest requires names to be
        // unique within a suite, so each case needs its own text.
        const char* what;
        const char* codePage;
        // A std::string rather than a char pointer, so that a text can hold a NUL: "\x81\0b"s has
        // three bytes, where a pointer would end after the first.
        std::string text;
        std::vector<std::size_t> starts; // where the characters of the text start
    };

    void PrintTo(const CharacterCase& item, std::ostream* out) { *out << item.what; }

    class Characters : public ::testing::TestWithParam<CharacterCase> { };

    // The walk from the front, the look back from any position and the last character's start
    // all give the same characters.
    TEST_P(Characters, StartWhereTheWalkFromTheFrontPutsThem)
    {
        const CodePage codePage = CodePage::FromName(GetParam().codePage);
        const std::string& text = GetParam().text;
        std::vector<std::size_t> walked;
        // The loop ends only if CharacterLength is at least 1 at every position. For
        // "a\x81\x81\x81\nb" the lengths 1, 2, 2 and 1 give the starts 0, 1, 3 and 5.
        for (std::size_t position = 0; position < text.size();
             position += codePage.CharacterLength(text, position))
            walked.push_back(position);
        EXPECT_EQ(walked, GetParam().starts);
        // The end of the text is included and counts as a character start, although the walk does
        // not list it. For the empty text it is the only position checked.
        for (std::size_t position = 0; position <= text.size(); ++position) {
            const bool listed = std::find(walked.begin(), walked.end(), position) != walked.end();
            EXPECT_EQ(codePage.StartsCharacter(text, position), listed || position == text.size())
                << "at " << position;
        }
        // An empty text has no last character; 0 is expected for it.
        EXPECT_EQ(codePage.LastCharacterStart(text), walked.empty() ? 0 : walked.back());
    }

    // When adding texts, remember that a hex escape swallows every hex digit after it: a "b"
    // directly behind \x81 would become part of the escape.
    INSTANTIATE_TEST_SUITE_P(Texts, Characters,
        ::testing::Values(CharacterCase { "empty", "GBK", "", {} },
            CharacterCase { "letters", "GBK", "ab", { 0, 1 } },
            CharacterCase { "pair", "GBK", "a\xB1\xBE", { 0, 1 } },
            // The second byte of a pair may be any byte but NUL, a line break too.
            CharacterCase { "lead takes an LF", "GBK", "\xB1\nb", { 0, 2 } },
            CharacterCase { "lead takes a letter", "GBK", "\x81!", { 0 } },
            CharacterCase { "lead at the end stands alone", "GBK", "a\x81", { 0, 1 } },
            CharacterCase { "lead before NUL stands alone", "GBK", "\x81\0b"s, { 0, 1, 2 } },
            CharacterCase {
                "odd lead run takes the byte after it", "GBK", "a\x81\x81\x81\nb", { 0, 1, 3, 5 } },
            CharacterCase {
                "even lead run leaves it", "GBK", "a\x81\x81\x81\x81\nb", { 0, 1, 3, 5, 6 } },
            CharacterCase { "0x80 and 0xFF lead nothing", "GBK", "\x80\n\xFF\n", { 0, 1, 2, 3 } },
            CharacterCase { "Shift_JIS gap byte is single", "Shift_JIS", "\xA0\xE0-", { 0, 1 } },
            CharacterCase { "single-byte code page", "ISO-8859-1", "\x81\x81\n", { 0, 1, 2 } }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    struct FullStopCase {
        const char* what;
        std::string message;
        const char* codePage;
        std::string shown;
    };

    void PrintTo(const FullStopCase& item, std::ostream* out) { *out << item.what; }

    class FullStop : public ::testing::TestWithParam<FullStopCase> { };

    // As the cases show, a full stop is added when the first byte of the last character is above
    // "." (0x2E), and an empty message stays empty. Bytes must count as unsigned: 0x81 as a signed
    // char is -127 and would fall below.
    TEST_P(FullStop, FollowsTheFirstByteOfTheLastCharacter)
    {
        EXPECT_EQ(WithFullStop(GetParam().message, CodePage::FromName(GetParam().codePage)),
            GetParam().shown);
    }

    // In the Shift_JIS cases, 0xE0 pairs with the "-", so the last character starts with 0xE0 and
    // gets a full stop. 0xA0 leads nothing, so the "-" (0x2D) is the last character and the
    // message stays as it is.
    INSTANTIATE_TEST_SUITE_P(Messages, FullStop,
        ::testing::Values(FullStopCase { "empty", "", "GBK", "" },
            FullStopCase { "letter", "Out of memory", "GBK", "Out of memory." },
            FullStopCase { "digit", "a1", "GBK", "a1." },
            FullStopCase { "ends with a full stop", "Done.", "GBK", "Done." },
            FullStopCase { "slash is just above the full stop", "Cannot open file /tmp/", "GBK",
                "Cannot open file /tmp/." },
            FullStopCase { "hyphen is just below it", "a-", "GBK", "a-" },
            FullStopCase { "closing parenthesis", "(a)", "GBK", "(a)" },
            FullStopCase { "exclamation mark", "a!", "GBK", "a!" },
            FullStopCase { "space", "Cannot open file a ", "GBK", "Cannot open file a " },
            // "文本" in GBK: the last character is the pair B1 BE, led by B1.
            FullStopCase {
                "double-byte character", "\xCE\xC4\xB1\xBE", "GBK", "\xCE\xC4\xB1\xBE." },
            // A pair whose second byte looks like "!": the character still starts with 0x81.
            FullStopCase { "trail byte below the full stop", "a\x81!", "GBK", "a\x81!." },
            FullStopCase { "the same bytes single-byte", "a\x81!", "ISO-8859-1", "a\x81!" },
            FullStopCase { "lead byte at the very end", "a\x81", "GBK", "a\x81." },
            // Pairs are found from the front: the two lead-range bytes are one character, so
            // the "-" after them is a character of its own.
            FullStopCase { "pairs found from the front", "\x81\x81-", "GBK", "\x81\x81-" },
            FullStopCase { "Shift_JIS gap byte is single", "\xA0-", "Shift_JIS", "\xA0-" },
            FullStopCase { "Shift_JIS second range leads", "\xE0-", "Shift_JIS", "\xE0-." }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    // The window converts the file name of a message on its own, so the name must be exactly
    // the part the message ends with, and messages without one must give none.
    TEST(MessageParts, SplitAtTheFileName)
    {
        // The space after "file" belongs to the part before the name, and a name's own trailing
        // space stays with the name, as in "a b ".
        const struct {
            TextError error;
            std::string_view before;
            std::string_view fileName;
        } cases[] = {
            { TextError::CannotOpenFile("/tmp/\xE5\x90\x88.txt"), "Cannot open file ",
                "/tmp/\xE5\x90\x88.txt" },
            { TextError::CannotCreateFile("a b "), "Cannot create file ", "a b " },
            { TextError::CannotOpenFile(""), "Cannot open file ", "" },
            { TextError::StreamWriteError(), "Stream write error", "" },
        };
        for (const auto& [error, before, fileName] : cases) {
            EXPECT_EQ(error.MessageBeforeFileName(), before);
            EXPECT_EQ(error.FileName(), fileName);
            // Joining the parts must rebuild the whole message, so nothing is lost or repeated at
            // the split. An error without a file name has its entire message in the first part.
            EXPECT_EQ(std::string(before) + std::string(fileName), error.what());
        }
    }

} // namespace
} // namespace plenmor
