// What a code page's bytes show and back, byte for byte: escapes, line breaks, character starts
// and offsets, the clipboard's forms, and what the code page cannot hold.
#include "document/codepages/ShownText.h"
#include "MenuCodePages.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plenmor {
namespace {

    using namespace std::string_literals;
    using testing::CaseName;
    using testing::SameBytes;

    std::u16string Escape(unsigned char byte)
    {
        return std::u16string(1, static_cast<char16_t>(ShownText::kEscapeBase + byte));
    }

    CodePage CodePageNamed(std::string_view name)
    {
        // A name the text model does not know stands for a code page without a converter.
        try {
            return CodePage::FromName(name);
        } catch (const std::invalid_argument&) {
            return CodePage::SingleByte(std::string(name));
        }
    }

    std::string Repeated(std::string_view prefix, std::string_view unit, int count)
    {
        return std::string(prefix) + testing::Repeated(unit, static_cast<std::size_t>(count));
    }

    std::u16string Repeated(std::u16string_view unit, int count)
    {
        std::u16string text;
        for (int index = 0; index < count; ++index)
            text += unit;
        return text;
    }

    std::string Hex(std::string_view bytes)
    {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (const char byte : bytes) {
            const auto value = static_cast<unsigned char>(byte);
            if (!hex.empty())
                hex += ' ';
            hex += kDigits[value >> 4];
            hex += kDigits[value & 0xF];
        }
        return hex;
    }

    // Where the answers about character starts, which long lines are cut by, disagree with the
    // decoding of the line: a byte that tells a character begins after it must be right for any
    // bytes, and the steps from one character to the next must land on every character of a line
    // of valid text. Empty when all is right.
    std::string StepFault(const ShownText& rule, std::string_view line, std::u16string_view shown,
        const std::vector<std::int32_t>& offsets)
    {
        const auto isStart = [&offsets](std::size_t position) {
            return std::binary_search(
                offsets.begin(), offsets.end(), static_cast<std::int32_t>(position));
        };
        for (std::size_t position = 1; position < line.size(); ++position) {
            if (rule.SureCharacterStart(line, position, position + 1) == position
                && !isStart(position))
                return "a character surely begins at " + std::to_string(position) + ", inside one";
        }
        for (std::size_t index = 0; index < shown.size(); ++index) {
            if (ShownText::IsEscape(shown, index))
                return {};
        }
        std::size_t at = 0;
        for (const std::int32_t offset : offsets) {
            if (static_cast<std::size_t>(offset) < at)
                continue;
            if (static_cast<std::size_t>(offset) != at)
                return "a step from one character to the next lands at " + std::to_string(at)
                    + ", not " + std::to_string(offset);
            if (at < line.size())
                at += rule.CharacterLengthAt(line.substr(at));
        }
        return {};
    }

    // Where every shown character of a line is wrong, as the line's bytes check it: the offsets
    // begin at 0, rise from one character to the next and end at the line's length, the units of
    // a character (a surrogate pair, or the characters of one byte sequence) share their offset,
    // and the bytes between one offset and the next are those the character encodes to (an
    // escape, its byte). Empty when all is right.
    std::string OffsetFault(const ShownText& rule, std::string_view line)
    {
        std::u16string shown;
        std::vector<std::int32_t> offsets;
        try {
            U16StringSink sink(shown);
            rule.AppendDecodedLine(sink, offsets, line);
        } catch (const std::exception& error) {
            return "decoding threw: "s + error.what();
        }
        if (shown != rule.Decode(line))
            return "the shown text differs from the line's decoding";
        if (offsets.size() != shown.size() + 1)
            return std::to_string(offsets.size()) + " offsets for " + std::to_string(shown.size())
                + " units";
        if (offsets.front() != 0 || offsets.back() != static_cast<std::int32_t>(line.size()))
            return "the offsets run from " + std::to_string(offsets.front()) + " to "
                + std::to_string(offsets.back());
        for (std::size_t unit = 0; unit < shown.size();) {
            std::size_t next = unit + 1;
            while (next < shown.size() && offsets[next] == offsets[unit])
                ++next;
            const std::int32_t start = offsets[unit];
            const std::int32_t end = offsets[next];
            if (end <= start)
                return "the offsets fall back at unit " + std::to_string(next) + ": "
                    + std::to_string(start) + ", " + std::to_string(end);
            const std::string bytes
                = rule.Encode(std::u16string_view(shown).substr(unit, next - unit));
            const std::string_view between = line.substr(
                static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
            if (bytes != between)
                return "units " + std::to_string(unit) + ".." + std::to_string(next) + " encode to "
                    + Hex(bytes) + " but stand for bytes " + std::to_string(start) + ".."
                    + std::to_string(end) + ", " + Hex(between);
            unit = next;
        }
        return StepFault(rule, line, shown, offsets);
    }

    // Random lines with what makes offsets hard: characters of the code page (their bytes, as it
    // encodes them), C1 controls and other high bytes alone, pairs that look like a lead and a
    // trail byte, ASCII, lone CR and LF.
    class RandomLines {
    public:
        RandomLines(const ShownText& rule, unsigned seed)
            : random(seed)
        {
            for (const char16_t first : { 0x00A0, 0x0100, 0x0391, 0x0410, 0x05D0, 0x0627, 0x0E01,
                     0x1EA0, 0x3000, 0x3041, 0x30A1, 0x4E00, 0x9019, 0xAC00, 0xFF61, 0xE000 }) {
                for (char16_t character = first; character < first + 24; ++character)
                    AddCharacter(rule, std::u16string(1, character));
            }
            for (const char16_t character : { 0x0080, 0x0081, 0x009F, 0x20AC, 0x2122, 0xFEFF })
                AddCharacter(rule, std::u16string(1, character));
            AddCharacter(rule, u"\U0001F600");
            AddCharacter(rule, u"\U00020000");
        }

        std::string Line(int pieces)
        {
            std::string line;
            for (int piece = 0; piece < pieces; ++piece)
                AppendPiece(line);
            return line;
        }

        // A line of the code page's characters and ASCII letters alone.
        std::string ValidLine(int pieces)
        {
            std::string line;
            for (int piece = 0; piece < pieces; ++piece) {
                if (Between(0, 3) == 0 || characters.empty())
                    line.push_back(static_cast<char>(Between('a', 'z')));
                else
                    line += characters[static_cast<std::size_t>(
                        Between(0, static_cast<int>(characters.size()) - 1))];
            }
            return line;
        }

        int Between(int low, int high) { return std::uniform_int_distribution(low, high)(random); }

    private:
        void AddCharacter(const ShownText& rule, const std::u16string& character)
        {
            const std::string bytes = rule.Encode(character);
            if (bytes != "?" && rule.Decode(bytes) == character)
                characters.push_back(bytes);
        }

        void AppendPiece(std::string& line)
        {
            const int kind = Between(0, 99);
            if (kind < 40 && !characters.empty()) {
                line += characters[static_cast<std::size_t>(
                    Between(0, static_cast<int>(characters.size()) - 1))];
            } else if (kind < 60) {
                line.push_back(static_cast<char>(Between(0x80, 0xFF)));
            } else if (kind < 75) {
                line.push_back(static_cast<char>(Between(0x81, 0xFE)));
                line.push_back(static_cast<char>(Between(0x30, 0xFE)));
            } else if (kind < 93) {
                line.push_back(static_cast<char>(Between(0x20, 0x7E)));
            } else if (kind < 98) {
                line.push_back(Between(0, 1) == 0 ? '\r' : '\n');
            } else {
                line.push_back(static_cast<char>(Between(0, 0x1F)));
            }
        }

        std::mt19937 random;
        std::vector<std::string> characters;
    };

    // Cases named by their description, as test names.
    template <class Case> std::string NameOf(const ::testing::TestParamInfo<Case>& info)
    {
        return CaseName(info.param.name);
    }

    // Every byte sequence comes back whole.

    struct RoundTripCase {
        std::string name;
        std::string codePage;
        std::string bytes;
    };

    void PrintTo(const RoundTripCase& row, std::ostream* stream) { *stream << row.name; }

    std::vector<RoundTripCase> RoundTripCases()
    {
        std::string everyByte;
        for (int byte = 1; byte <= 0xFF; ++byte)
            everyByte.push_back(static_cast<char>(byte));
        const std::pair<const char*, std::string> samples[] = {
            { "empty", "" },
            { "valid line", "\xD6\xD0\xCE\xC4 abc" },
            { "line breaks only", "\r\n\r\n" },
            { "lone cr", "a\rb" },
            { "lone lf", "a\nb" },
            { "cr at end", "a\r" },
            { "lf at start", "\nb" },
            { "lf cr", "\n\r" },
            { "cr cr lf", "\r\r\n" },
            { "cr lf cr", "\r\n\r" },
            { "cr lf lf", "\r\n\n" },
            { "lead then lf", "\x81\nA" },
            { "lead then cr", "\x81\rA" },
            { "lead then cr lf", "\x81\r\nA" },
            { "lead at end", "\xD6\xD0\x81" },
            { "lead alone", "\x81" },
            { "bad trail", "\x81\x7F\xD6\xD0" },
            { "escape beside break", "\xFF\r\n\x80\r\n\x81" },
            { "byte 80", "\x80" },
            { "byte ff", "\xFF" },
            { "utf-8 bom",
                "\xEF\xBB\xBF"
                "abc" },
            { "every byte", everyByte },
        };
        std::vector<RoundTripCase> cases;
        for (const char* codePage :
            { "GBK", "UTF-8", "ISO-8859-1", "Shift_JIS", "Big5", "GB18030" }) {
            for (const auto& [name, bytes] : samples)
                cases.push_back({ std::string(codePage) + " " + name, codePage, bytes });
        }
        // Sequences that only some code pages give meaning to.
        cases.insert(cases.end(),
            {
                { "UTF-8 truncated sequence", "UTF-8", "a\xE4\xB8" },
                { "UTF-8 overlong", "UTF-8", "\xC0\xAF" },
                { "UTF-8 encoded low surrogate", "UTF-8", "\xED\xB0\x80" },
                { "UTF-8 line separator", "UTF-8", "a\xE2\x80\xA8z" },
                { "UTF-8 paragraph separator", "UTF-8", "\xE2\x80\xA9" },
                { "UTF-8 frame marker", "UTF-8", "\xEF\xB7\x90" },
                { "UTF-8 four bytes", "UTF-8", "\xF0\x9F\x98\x80\xFF" },
                { "GB18030 four bytes", "GB18030", "\x81\x30\x81\x30\x81\x30" },
                { "Shift_JIS half-width kana", "Shift_JIS", "\xB1\x88\x9F\x0A" },
            });
        return cases;
    }

    class RoundTrip : public ::testing::TestWithParam<RoundTripCase> { };

    TEST_P(RoundTrip, DecodeThenEncodeGivesTheSameBytes)
    {
        const ShownText rule(CodePageNamed(GetParam().codePage));
        EXPECT_TRUE(SameBytes(rule.Encode(rule.Decode(GetParam().bytes)), GetParam().bytes));
    }

    INSTANTIATE_TEST_SUITE_P(
        ShownText, RoundTrip, ::testing::ValuesIn(RoundTripCases()), NameOf<RoundTripCase>);

    // What the bytes show.

    struct DecodeCase {
        std::string name;
        std::string codePage;
        std::string bytes;
        std::u16string shown;
    };

    void PrintTo(const DecodeCase& row, std::ostream* stream) { *stream << row.name; }

    const DecodeCase kDecodeCases[] = {
        { "GBK chinese", "GBK", "\xD6\xD0\xCE\xC4", u"中文" },
        { "GBK cr lf is a paragraph", "GBK", "a\r\nb", u"a\nb" },
        { "GBK lone cr", "GBK", "a\rb", u"a" + Escape('\r') + u"b" },
        { "GBK lone lf", "GBK", "a\nb", u"a" + Escape('\n') + u"b" },
        { "GBK cr cr lf", "GBK", "\r\r\n", Escape('\r') + u"\n" },
        { "GBK lead then lf", "GBK", "\x81\nA", Escape(0x81) + Escape('\n') + u"A" },
        { "GBK bad pair between characters", "GBK", "\xD6\xD0\x81\x7F\xCE\xC4",
            u"中" + Escape(0x81) + u"\x7F文" },
        { "Shift_JIS kanji", "Shift_JIS", "\x88\x9F", u"亜" },
        { "GB18030 four bytes", "GB18030", "\x81\x30\x81\x30", u"\u0080" },
        { "UTF-8 bom stays a character", "UTF-8",
            "\xEF\xBB\xBF"
            "a",
            u"\uFEFFa" },
        { "UTF-8 encoded low surrogate is not taken for an escape", "UTF-8", "\xED\xB0\x80",
            Escape(0xED) + Escape(0xB0) + Escape(0x80) },
        { "UTF-8 line separator is not a break", "UTF-8", "\xE2\x80\xA8",
            Escape(0xE2) + Escape(0x80) + Escape(0xA8) },
        // Frame markers would be taken for block breaks by a rich text view.
        { "UTF-8 frame start is not a break", "UTF-8", "\xEF\xB7\x90",
            Escape(0xEF) + Escape(0xB7) + Escape(0x90) },
        { "UTF-8 frame end is not a break", "UTF-8", "\xEF\xB7\x91",
            Escape(0xEF) + Escape(0xB7) + Escape(0x91) },
        { "Latin-1 high byte", "ISO-8859-1", "\xE9", u"é" },
    };

    class Decoding : public ::testing::TestWithParam<DecodeCase> { };

    TEST_P(Decoding, ShowsWhatTheBytesMean)
    {
        const ShownText rule(CodePageNamed(GetParam().codePage));
        EXPECT_EQ(rule.Decode(GetParam().bytes), GetParam().shown);
    }

    INSTANTIATE_TEST_SUITE_P(
        ShownText, Decoding, ::testing::ValuesIn(kDecodeCases), NameOf<DecodeCase>);

    // Every way of cutting the text into three parts, a part empty included.

    struct PartsCase {
        std::string name;
        std::string bytes;
    };

    void PrintTo(const PartsCase& row, std::ostream* stream) { *stream << row.name; }

    const PartsCase kPartsCases[] = {
        { "lines", "ab\r\n\xD6\xD0\r\n\r\ncd" },
        { "lone breaks", "\r\r\n\n\r\n\r" },
        { "lead bytes", "\xD6\xD0\x81\r\n\x81\n\xCE\xC4\x81" },
    };

    class Parts : public ::testing::TestWithParam<PartsCase> { };

    TEST_P(Parts, DecodingInPartsEqualsDecodingTheWhole)
    {
        const ShownText rule(CodePage::FromName("GBK"));
        const std::string_view text = GetParam().bytes;
        const std::u16string whole = rule.Decode(text);

        for (std::size_t first = 0; first <= text.size(); ++first) {
            for (std::size_t second = first; second <= text.size(); ++second) {
                std::u16string shown;
                U16StringSink sink(shown);
                rule.AppendDecoded(sink,
                    { text.substr(0, first), text.substr(first, second - first),
                        text.substr(second) });
                EXPECT_EQ(shown, whole) << "cut at " << first << " and " << second;
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P(ShownText, Parts, ::testing::ValuesIn(kPartsCases), NameOf<PartsCase>);

    // Lines far longer than the pieces decoded at once, with an odd start so that piece limits
    // fall inside characters.

    constexpr int kLongCount = 100'000;

    const DecodeCase kLongLineCases[] = {
        { "GBK", "GBK", Repeated("a", "\xD6\xD0", kLongCount), u"a" + Repeated(u"中", kLongCount) },
        { "UTF-8", "UTF-8", Repeated("ab", "\xE4\xB8\xAD", kLongCount),
            u"ab" + Repeated(u"中", kLongCount) },
        { "GB18030", "GB18030", Repeated("a", "\x81\x30\x81\x30", kLongCount),
            u"a" + Repeated(u"\u0080", kLongCount) },
        { "Shift_JIS", "Shift_JIS", Repeated("a", "\x88\x9F", kLongCount),
            u"a" + Repeated(u"亜", kLongCount) },
        { "GBK bad pair far in", "GBK",
            Repeated("", "\xD6\xD0", kLongCount) + "\x81\x7F"
                + Repeated("", "\xD6\xD0", kLongCount),
            Repeated(u"中", kLongCount) + Escape(0x81) + u"\x7F" + Repeated(u"中", kLongCount) },
    };

    class LongLine : public ::testing::TestWithParam<DecodeCase> { };

    TEST_P(LongLine, IsNotCutInsideCharacters)
    {
        const ShownText rule(CodePageNamed(GetParam().codePage));
        const std::u16string decoded = rule.Decode(GetParam().bytes);
        EXPECT_TRUE(decoded == GetParam().shown) << "the shown text differs";
        EXPECT_TRUE(SameBytes(rule.Encode(decoded), GetParam().bytes));
    }

    INSTANTIATE_TEST_SUITE_P(
        ShownText, LongLine, ::testing::ValuesIn(kLongLineCases), NameOf<DecodeCase>);

    // GB18030's four-byte characters.

    struct FourByteCase {
        std::string name;
        std::string character;
    };

    void PrintTo(const FourByteCase& row, std::ostream* stream) { *stream << row.name; }

    std::vector<FourByteCase> FourByteCases()
    {
        std::vector<FourByteCase> cases;
        // The second and the fourth byte of a four-byte character are digits; every digit in each.
        for (char digit = '0'; digit <= '9'; ++digit) {
            cases.push_back({ "second byte "s + digit, "\x81"s + digit + "\x81\x30" });
            cases.push_back({ "fourth byte "s + digit, "\x81\x30\x81"s + digit });
        }
        cases.push_back({ "U+2E91", "\x81\x39\x81\x30" });
        cases.push_back({ "U+3400, a nine in both", "\x81\x39\xEE\x39" });
        return cases;
    }

    // ICU's own GB18030 converter's reading of the bytes, as the reference.
    std::u16string Gb18030ReadingOf(std::string_view bytes)
    {
        UErrorCode error = U_ZERO_ERROR;
        UConverter* const converter = ucnv_open("GB18030", &error);
        char16_t units[16];
        const int32_t length = ucnv_toUChars(
            converter, units, 16, bytes.data(), static_cast<int32_t>(bytes.size()), &error);
        ucnv_close(converter);
        return U_SUCCESS(error) ? std::u16string(units, static_cast<std::size_t>(length))
                                : std::u16string();
    }

    class FourBytes : public ::testing::TestWithParam<FourByteCase> { };

    // A four-byte character is one character, whatever digits it holds: the text after it begins
    // after its fourth byte, it is shown as the converter reads it, and its bytes come back.
    TEST_P(FourBytes, AreOneCharacterWhateverTheirDigits)
    {
        const ShownText rule(CodePage::FromName("GB18030"));
        const std::string& character = GetParam().character;
        const std::u16string expected = Gb18030ReadingOf(character);
        ASSERT_EQ(expected.size(), 1u);

        const std::string text = character + "a" + character;
        EXPECT_EQ(rule.CharacterLengthAt(text), 4u);
        EXPECT_EQ(rule.Decode(text), expected + u"a" + expected);
        std::u16string shown;
        std::vector<std::int32_t> offsets;
        U16StringSink sink(shown);
        rule.AppendDecodedLine(sink, offsets, text);
        EXPECT_EQ(offsets, (std::vector<std::int32_t> { 0, 4, 5, 9 }));
        EXPECT_TRUE(SameBytes(rule.Encode(shown), text));
    }

    INSTANTIATE_TEST_SUITE_P(
        ShownText, FourBytes, ::testing::ValuesIn(FourByteCases()), NameOf<FourByteCase>);

    // Shown text back to bytes.

    struct EncodeCase {
        std::string name;
        std::string codePage;
        std::u16string shown;
        std::string bytes;
    };

    void PrintTo(const EncodeCase& row, std::ostream* stream) { *stream << row.name; }

    const EncodeCase kEncodeCases[] = {
        { "paragraph", "GBK", u"a\nb", "a\r\nb" },
        { "paragraph separator", "GBK", u"a\u2029b", "a\r\nb" },
        { "line separator", "GBK", u"a\u2028b", "a\r\nb" },
        { "escapes", "GBK", Escape(0x81) + Escape('\n') + Escape(0), "\x81\n\0"s },
        { "chinese", "GBK", u"中文", "\xD6\xD0\xCE\xC4" },
        { "emoji outside GBK", "GBK", u"a\U0001F600b", "a?b" },
        { "byte-order mark outside GBK", "GBK", u"\uFEFFa", "?a" },
        { "lone high surrogate", "GBK",
            u"\xD800"
            u"a",
            "?a" },
        { "euro outside Latin-1", "ISO-8859-1", u"€é", "?\xE9" },
        { "UTF-8 emoji", "UTF-8", u"\U0001F600", "\xF0\x9F\x98\x80" },
        // U+1F441 is the pair D83D DC41: its low half lies in the escape range but is no escape.
        { "UTF-8 pair with an escape-range low half", "UTF-8", u"\U0001F441" + Escape(0x41),
            "\xF0\x9F\x91\x81\x41" },
    };

    class Encoding : public ::testing::TestWithParam<EncodeCase> { };

    TEST_P(Encoding, WritesTheCodePagesBytes)
    {
        const ShownText rule(CodePageNamed(GetParam().codePage));
        EXPECT_TRUE(SameBytes(rule.Encode(GetParam().shown), GetParam().bytes));
    }

    INSTANTIATE_TEST_SUITE_P(
        ShownText, Encoding, ::testing::ValuesIn(kEncodeCases), NameOf<EncodeCase>);

    // Pasted text as the code page holds it.

    struct PasteCase {
        std::string name;
        std::string codePage;
        std::u16string pasted;
        std::u16string shown;
    };

    void PrintTo(const PasteCase& row, std::ostream* stream) { *stream << row.name; }

    const PasteCase kPasteCases[] = {
        { "cr lf", "GBK", u"a\r\nb", u"a\nb" },
        { "lone lf", "GBK", u"a\nb", u"a" + Escape('\n') + u"b" },
        { "lone cr", "GBK", u"a\rb", u"a" + Escape('\r') + u"b" },
        { "cr cr lf", "GBK", u"\r\r\n", Escape('\r') + u"\n" },
        { "separators", "GBK", u"a\u2028b\u2029c", u"a\nb\nc" },
        { "chinese", "GBK", u"中文", u"中文" },
        { "emoji", "GBK", u"中\U0001F600文", u"中?文" },
        { "escapes kept", "GBK", Escape(0x81), Escape(0x81) },
        { "frame marker outside GBK", "GBK", u"\uFDD0", u"?" },
        { "frame marker in UTF-8", "UTF-8", u"\uFDD0", Escape(0xEF) + Escape(0xB7) + Escape(0x90) },
    };

    class Pasting : public ::testing::TestWithParam<PasteCase> { };

    TEST_P(Pasting, ShowsTheTextAsTheCodePageHoldsIt)
    {
        const ShownText rule(CodePageNamed(GetParam().codePage));
        EXPECT_EQ(rule.FromClipboard(GetParam().pasted), GetParam().shown);
    }

    INSTANTIATE_TEST_SUITE_P(
        ShownText, Pasting, ::testing::ValuesIn(kPasteCases), NameOf<PasteCase>);

    // Copied text holds the characters, breaks as CR LF and a lone CR or LF as itself, and pastes
    // back to the same bytes.

    struct CopyCase {
        std::string name;
        std::string bytes;
        std::u16string copied;
    };

    void PrintTo(const CopyCase& row, std::ostream* stream) { *stream << row.name; }

    const CopyCase kCopyCases[] = {
        { "lines", "\xD6\xD0\r\n\xCE\xC4\r\n", u"中\r\n文\r\n" },
        { "lone cr and lf", "a\rb\nc\n\r", u"a\rb\nc\n\r" },
        { "cr before a break", "a\r\r\nb", u"a\r\r\nb" },
        // GBK's converter reads 0xFF as U+F8F5 and 0x80 as the euro sign, as Windows does.
        { "bad bytes", "\x81\n\xFF\x80\x81\r\n",
            Escape(0x81) + u"\n\uF8F5€" + Escape(0x81) + u"\r\n" },
        { "escapes of cr and lf after a break", "\r\n\n\r\n\r", u"\r\n\n\r\n\r" },
    };

    class Copying : public ::testing::TestWithParam<CopyCase> { };

    TEST_P(Copying, GivesTheClipboardTextThatPastesBackToTheSameBytes)
    {
        const ShownText rule(CodePage::FromName("GBK"));
        const std::string& bytes = GetParam().bytes;

        const std::u16string copied = ShownText::ToClipboard(rule.Decode(bytes));
        EXPECT_EQ(copied, GetParam().copied);
        EXPECT_EQ(rule.DecodeForClipboard(bytes), copied);
        EXPECT_TRUE(SameBytes(rule.Encode(rule.FromClipboard(copied)), bytes));
    }

    INSTANTIATE_TEST_SUITE_P(ShownText, Copying, ::testing::ValuesIn(kCopyCases), NameOf<CopyCase>);

    // Where a text may be cut so that what follows shows the same on its own.

    struct WholeEndCase {
        std::string name;
        std::string codePage;
        std::string bytes;
        bool whole;
    };

    void PrintTo(const WholeEndCase& row, std::ostream* stream) { *stream << row.name; }

    const WholeEndCase kWholeEndCases[] = {
        { "nothing", "GBK", "", true },
        { "ASCII", "GBK", "ab", true },
        { "a line break", "GBK", "a\r\n", true },
        // An LF after it would make a line break.
        { "CR", "GBK", "a\r", false },
        // Told by the last byte alone: one above 0x7F may lead a character, even where it ends one.
        { "a character of two bytes", "GBK", "\xD6\xD0", false },
        { "a lead byte", "GBK", "a\xD6", false },
        { "a digit in GBK", "GBK",
            "\xD6\xD0"
            "1",
            true },
        // In GB18030 a digit may be the second byte of a four-byte character.
        { "a digit in GB18030", "GB18030", "a1", false },
        { "a UTF-8 sequence", "UTF-8", "\xC3\xA9", false },
    };

    class WholeEnd : public ::testing::TestWithParam<WholeEndCase> { };

    TEST_P(WholeEnd, IsToldByTheLastByte)
    {
        const ShownText rule(CodePage::FromName(GetParam().codePage));
        EXPECT_EQ(rule.EndsWithWholeCharacter(GetParam().bytes), GetParam().whole);
    }

    INSTANTIATE_TEST_SUITE_P(
        ShownText, WholeEnd, ::testing::ValuesIn(kWholeEndCases), NameOf<WholeEndCase>);

    TEST(ShownText, CodePageWithoutConverterIsReadAsLatin1)
    {
        const ShownText rule(CodePage::SingleByte("no-such-code-page"));

        EXPECT_EQ(rule.ConverterName(), "ISO-8859-1");
        EXPECT_EQ(rule.Decode("\xE9\x80"), u"é\u0080");
    }

    // Names of code pages, as the converter names them: a number is Windows' table of that
    // number, even where ICU takes it for another maker's table, and a name the converter reads
    // as a larger table is shown in that table.

    struct NameCase {
        std::string name;
        std::string sample;
        std::u16string text;
    };

    void PrintTo(const NameCase& row, std::ostream* stream) { *stream << row.name; }

    const NameCase kNameCases[] = {
        { "cp949", "\x81\x41", u"갂" },
        { "949", "\x81\x41", u"갂" },
        { "CP949", "\x81\x41", u"갂" },
        { "UHC", "\x81\x41", u"갂" },
        { "cp874", "\x80\xA1", u"€ก" },
        { "cp932", "\x81\x60\x87\x40", u"～①" },
        { "936", "\xD6\xD0\x80", u"中€" },
        // GBK's characters beyond GB2312 (丂), as files labelled GB2312 hold them.
        { "GB2312", "\x81\x40\xD6\xD0", u"丂中" },
        { "cp1252", "\x80", u"€" },
        { "1251", "\xC0", u"А" },
        { "cp437", "\xB0", u"░" },
    };

    class Names : public ::testing::TestWithParam<NameCase> { };

    TEST_P(Names, ReadAsTheConverterNamesThem)
    {
        const ShownText rule(CodePage::FromName(GetParam().name));
        EXPECT_EQ(rule.Decode(GetParam().sample), GetParam().text);
    }

    INSTANTIATE_TEST_SUITE_P(ShownText, Names, ::testing::ValuesIn(kNameCases),
        [](const ::testing::TestParamInfo<NameCase>& info) { return CaseName(info.param.name); });

    // Lines whose pieces decode exactly while the text model's lead bytes tell otherwise: EUC-KR
    // takes 0x81-0xA0 for characters of their own, where windows-949 leads with them.

    struct OffsetCase {
        std::string name;
        std::string codePage;
        std::string bytes;
        std::u16string shown;
        std::vector<std::int32_t> offsets;
    };

    void PrintTo(const OffsetCase& row, std::ostream* stream) { *stream << row.name; }

    // GBK's 中這, "0" in GB18030's four bytes, and 中😀é in UTF-8, then bytes of no character.
    const std::string kMixedFile = "\xD6\xD0\xDF\x40\x20\x81\x30\x81\x30"
                                   "\xE4\xB8\xAD\xF0\x9F\x98\x80\xC3\xA9"
                                   "\x80\xFF\xA1";

    const OffsetCase kOffsetCases[] = {
        { "mixed file in EUC-KR", "EUC-KR", kMixedFile,
            u"\u6AD3" + Escape(0xDF)
                + u"@ \u0081"
                  u"0\u0081"
                  u"0\u8A1D"
                + Escape(0xAD) + Escape(0xF0) + u"\u009F\u0098\u0080\uCC55\u0080" + Escape(0xFF)
                + Escape(0xA1),
            { 0, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21 } },
        { "mixed file in UTF-8", "UTF-8", kMixedFile,
            Escape(0xD6) + Escape(0xD0) + Escape(0xDF) + u"@ " + Escape(0x81) + u"0" + Escape(0x81)
                + u"0中\U0001F600é" + Escape(0x80) + Escape(0xFF) + Escape(0xA1),
            { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 12, 16, 18, 19, 20, 21 } },
        { "EUC-KR control before a Hangul syllable", "EUC-KR", "\x81\xB0\xA1\x9F",
            u"\u0081가\u009F", { 0, 1, 3, 4 } },
        { "windows-949 lead before a Hangul syllable", "windows-949", "\x81\x41\xB0\xA1", u"갂가",
            { 0, 2, 4 } },
    };

    class LineOffsets : public ::testing::TestWithParam<OffsetCase> { };

    TEST_P(LineOffsets, AreWhereItsCharactersBegin)
    {
        const ShownText rule(CodePageNamed(GetParam().codePage));
        std::u16string decoded;
        std::vector<std::int32_t> offsets;
        U16StringSink sink(decoded);
        ASSERT_NO_THROW(rule.AppendDecodedLine(sink, offsets, GetParam().bytes));
        EXPECT_EQ(decoded, GetParam().shown);
        EXPECT_EQ(offsets, GetParam().offsets);
    }

    INSTANTIATE_TEST_SUITE_P(
        ShownText, LineOffsets, ::testing::ValuesIn(kOffsetCases), NameOf<OffsetCase>);

    // Short lines, many of them, and a few of some KB, decoded in pieces of every kind: exact
    // ones and those taken a character at a time, in every code page of the 编码 menu.

    std::vector<std::string> MenuCodePageNames()
    {
        std::vector<std::string> names;
        for (const CodePage& codePage : testing::MenuCodePages())
            names.push_back(codePage.Name());
        return names;
    }

    class MenuCodePage : public ::testing::TestWithParam<std::string> { };

    TEST_P(MenuCodePage, OffsetsHoldForRandomBytes)
    {
        const ShownText rule(CodePage::FromName(GetParam()));
        constexpr unsigned kShortLines = 300;
        constexpr unsigned kLongLines = 3;

        for (unsigned seed = 1; seed <= kShortLines + kLongLines; ++seed) {
            RandomLines lines(rule, seed);
            const int pieces
                = seed <= kShortLines ? lines.Between(1, 24) : lines.Between(1500, 2500);
            const std::string text = lines.Line(pieces) + "\r\n" + lines.ValidLine(pieces);
            // The lines hold no CR LF pair: each line between them is checked.
            std::size_t start = 0;
            for (std::size_t end = text.find("\r\n");; end = text.find("\r\n", start)) {
                const std::string_view line = std::string_view(text).substr(
                    start, end == std::string::npos ? end : end - start);
                const std::string fault = OffsetFault(rule, line);
                ASSERT_EQ(fault, "") << "seed " << seed << ", line " << Hex(line);
                if (end == std::string::npos)
                    break;
                start = end + 2;
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P(ShownText, MenuCodePage, ::testing::ValuesIn(MenuCodePageNames()),
        [](const ::testing::TestParamInfo<std::string>& info) { return CaseName(info.param); });

} // namespace
} // namespace plenmor
