// The converter between code pages: characters converted, "?" and the counts for what cannot be,
// the same bytes whatever the pieces, and the table of characters against ICU's own conversion.
#include "document/codepages/CodePageConverter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace plenmor {
namespace {

    using namespace std::string_literals;
    using testing::SameBytes;

    // The text converted in pieces of `pieceSize` bytes, each into a target of `room` bytes.
    std::string ConvertInPieces(CodePageConverter& converter, std::string_view text,
        std::size_t pieceSize, std::size_t room)
    {
        std::string converted;
        // The room is fixed for the whole run, so output longer than `room` bytes needs several
        // Convert calls.
        std::vector<char> target(room);
        std::size_t offset = 0;
        // The body runs once even for an empty text, so the converter is still told that the text
        // has ended. A `pieceSize` of zero would never move `offset` and would loop for ever on a
        // text that is not empty.
        do {
            const std::size_t size = std::min(pieceSize, text.size() - offset);
            std::string_view piece = text.substr(offset, size);
            offset += size;
            // True for the final piece alone. Told too early, the converter would take a character
            // cut between pieces for one cut at the end of the text.
            const bool last = offset == text.size();
            // One piece may take several calls: each call's output is saved before the next call
            // overwrites the target, and the bytes it did not read are offered again. `finished`
            // ends the loop, not an empty piece, since output may still be waiting when all the
            // bytes are read.
            for (;;) {
                const CodePageConverter::Step step
                    = converter.Convert(piece, target.data(), target.size(), last);
                converted.append(target.data(), step.written);
                piece.remove_prefix(step.read);
                if (step.finished)
                    break;
            }
        } while (offset < text.size());
        return converted;
    }

    // Each call makes its own converter, so nothing carried over or counted from an earlier text
    // can reach this one.
    std::string ConvertWhole(std::string_view from, std::string_view to, std::string_view text)
    {
        CodePageConverter converter(from, to);
        std::string converted;
        converter.Append(text, true, converted);
        return converted;
    }

    struct ConversionCase {
        // Becomes the last part of the gtest name, so it must be unique in the table and hold only
        // letters, digits and underscores.
        const char* name;
        const char* from;
        const char* to;
        // A std::string and not a C string, because UTF-16 and UTF-32 texts hold zero bytes. Such
        // rows need the `s` suffix: without it "\x2D\x4E\x0D\x00\x0A\x00" would end after three
        // bytes.
        std::string text;
        std::string expected;
        // Given as unheld, then invalid. Rows that leave it out expect a text converted without
        // loss.
        ConversionCounts counts;
    };

    // gtest finds this by the argument's type and shows the name for a failed case, where it would
    // otherwise dump the bytes of the struct.
    void PrintTo(const ConversionCase& conversion, std::ostream* stream)
    {
        *stream << conversion.name;
    }

    const ConversionCase kConversionCases[] = {
        { "GbkToUtf8", "GBK", "UTF-8", "a\xD6\xD0\xCE\xC4\r\n", "a\xE4\xB8\xAD\xE6\x96\x87\r\n" },
        { "Utf8ToGbk", "UTF-8", "GBK", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4" },
        { "Big5ToGbk", "Big5", "GBK", "\xA4\xA4\xA4\xE5", "\xD6\xD0\xCE\xC4" },
        { "ShiftJisToUtf8", "Shift_JIS", "UTF-8", "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC" },
        { "EucKrToUtf8", "EUC-KR", "UTF-8", "\xC7\xD1\xB1\xB9", "\xED\x95\x9C\xEA\xB5\xAD" },
        { "Windows1252ToUtf8", "cp1252", "UTF-8", "\x80\xE9", "\xE2\x82\xAC\xC3\xA9" },
        { "Gb18030FourByteCharacterToUtf8", "GB18030", "UTF-8", "a\x95\x32\x82\x36z",
            "a\xF0\xA0\x80\x80z" },
        { "Utf16LeToGbk", "UTF-16LE", "GBK", "\x2D\x4E\x0D\x00\x0A\x00"s, "\xD6\xD0\r\n" },
        { "Utf16BeToUtf8", "UTF-16BE", "UTF-8", "\x4E\x2D\x00\x0D\x00\x0A"s, "\xE4\xB8\xAD\r\n" },
        { "Utf32LeToGbk", "UTF-32LE", "GBK", "\x2D\x4E\0\0a\0\0\0"s,
            "\xD6\xD0"
            "a" },
        { "NamesAsTheJoinerTakesThem", "936", "utf8", "\xD6\xD0", "\xE4\xB8\xAD" },
        // ISO-8859-16, which the program brings along: Ș ș Ț ț „ ” € and back.
        { "Iso885916ToUtf8", "ISO-8859-16", "UTF-8", "\xAA\xBA\xDE\xFE\xA5\xB5\xA4",
            "\xC8\x98\xC8\x99\xC8\x9A\xC8\x9B\xE2\x80\x9E\xE2\x80\x9D\xE2\x82\xAC" },
        { "Utf8ToLatin10", "UTF-8", "latin10", "\xC8\x99\xC8\x9B\xC4\x83", "\xBA\xFE\xE3" },
        { "ChineseInIso885916", "UTF-8", "ISO_8859-16:2001", "a\xE4\xB8\xADz", "a?z", { 1, 0 } },

        // What the target cannot hold.
        { "EmojiInGbk", "UTF-8", "GBK", "a\xF0\x9F\x98\x80z", "a?z", { 1, 0 } },
        { "ChineseInLatin1", "GBK", "ISO-8859-1", "\xD6\xD0-\xCE\xC4", "?-?", { 2, 0 } },
        { "HangulInBig5", "UTF-8", "Big5", "\xED\x95\x9C", "?", { 1, 0 } },

        // What the source cannot read: one "?" for each invalid sequence.
        { "ByteNoUtf8CharacterStartsWith", "UTF-8", "GBK", "a\xFFz", "a?z", { 0, 1 } },
        { "LeadByteCutAtTheEnd", "GBK", "UTF-8", "a\xD6", "a?", { 0, 1 } },
        { "LeadByteBeforeAsciiLeavesTheAscii", "GBK", "UTF-8",
            "\xD6"
            "0\xD6\n",
            "?0?\n", { 0, 2 } },
        { "Utf8CutSequence", "UTF-8", "GBK", "\xE4\xB8z", "?z", { 0, 1 } },
        { "Utf16LoneSurrogate", "UTF-16LE", "UTF-8", "\x00\xD8z\x00"s, "?z", { 0, 1 } },
        { "Utf16OddByteAtTheEnd", "UTF-16LE", "UTF-8", "z\0!"s, "z?", { 0, 1 } },
        { "InvalidAndUnheldCountedApart", "GBK", "ISO-8859-1",
            "\xD6\xD0\xD6"
            "0",
            "??0", { 1, 1 } },
    };

    class Conversion : public ::testing::TestWithParam<ConversionCase> { };

    TEST_P(Conversion, GivesTheTargetBytesAndCounts)
    {
        const ConversionCase& conversion = GetParam();
        CodePageConverter converter(conversion.from, conversion.to);
        std::string converted;
        converter.Append(conversion.text, true, converted);
        EXPECT_TRUE(SameBytes(converted, conversion.expected));
        // The two counts are compared apart, so that a failure shows which kind of loss was
        // miscounted.
        EXPECT_EQ(converter.Counts().unheld, conversion.counts.unheld);
        EXPECT_EQ(converter.Counts().invalid, conversion.counts.invalid);
    }

    // A character cut between two pieces, or between two calls for want of room, is carried over.
    TEST_P(Conversion, PiecesOfAnySizeGiveTheSameBytes)
    {
        const ConversionCase& conversion = GetParam();
        // The sizes cut characters at different places. The six bytes of "a\x95\x32\x82\x36z"
        // arrive in pieces of 2 as a 95, 32 82, 36 z, in pieces of 3 as a 95 32, 82 36 z, and in
        // pieces of 5 with the four-byte character whole.
        for (const std::size_t pieceSize : { 1, 2, 3, 5 }) {
            // The counts add up over all the calls on one converter, so each size needs a new one.
            CodePageConverter converter(conversion.from, conversion.to);
            EXPECT_TRUE(SameBytes(ConvertInPieces(converter, conversion.text, pieceSize,
                                      CodePageConverter::kLeastRoom),
                conversion.expected))
                << "pieces of " << pieceSize;
            // A sequence split over pieces must still count once, not once for each piece.
            EXPECT_EQ(converter.Counts(), conversion.counts) << "pieces of " << pieceSize;
        }
    }

    INSTANTIATE_TEST_SUITE_P(CodePageConverter, Conversion, ::testing::ValuesIn(kConversionCases),
        [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

    TEST(CodePageConverter, UnknownCodePageIsRefusedByName)
    {
        EXPECT_THROW(CodePageConverter("Klingon", "UTF-8"), std::invalid_argument);
        // EXPECT_THROW checks only the type, so the message is checked by hand. It must name the
        // page that failed and its side of the conversion, here the target.
        try {
            CodePageConverter("GBK", "Klingon");
            ADD_FAILURE() << "no failure";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "cannot convert to Klingon");
        }
    }

    // ---------------------------------------------------------------------------------------
    // The table of characters against ICU's own conversion through UTF-16, on random text.

    void QuestionMarkToUnicode(const void*, UConverterToUnicodeArgs* arguments, const char*,
        int32_t, UConverterCallbackReason reason, UErrorCode* error)
    {
        // ICU also calls back when a converter is reset, closed or cloned, and those reasons come
        // after UCNV_IRREGULAR in the enum. No character failed then, so nothing may be written.
        if (reason > UCNV_IRREGULAR)
            return;
        static constexpr UChar kMark = u'?';
        *error = U_ZERO_ERROR;
        // ICU enters the callback with the failure in `error`. It has to be cleared before this
        // call, which does nothing while a failure is set, and clearing it also lets the
        // conversion go on.
        ucnv_cbToUWriteUChars(arguments, &kMark, 1, 0, error);
    }

    void QuestionMarkFromUnicode(const void*, UConverterFromUnicodeArgs* arguments, const UChar*,
        int32_t, UChar32, UConverterCallbackReason reason, UErrorCode* error)
    {
        if (reason > UCNV_IRREGULAR)
            return;
        static constexpr UChar kMark[] = { u'?' };
        // ICU moves this pointer past what it has read, so it must be a variable. The mark is
        // written as UTF-16 and encoded by the target converter itself.
        const UChar* source = kMark;
        *error = U_ZERO_ERROR;
        ucnv_cbFromUWriteUChars(arguments, &source, source + 1, 0, error);
    }

    // ICU's conversion of the whole text at once, through UTF-16, with "?" for what fails.
    std::string IcuConversion(const char* from, const char* to, std::string_view text)
    {
        UErrorCode error = U_ZERO_ERROR;
        // Both opens and all later calls share one `error`, and ICU calls do nothing once it holds
        // a failure. An unknown name therefore surfaces at the check after the conversion, and the
        // result is empty.
        const std::unique_ptr<UConverter, void (*)(UConverter*)> source(
            ucnv_open(from, &error), ucnv_close);
        const std::unique_ptr<UConverter, void (*)(UConverter*)> target(
            ucnv_open(to, &error), ucnv_close);
        ucnv_setToUCallBack(source.get(), QuestionMarkToUnicode, nullptr, nullptr, nullptr, &error);
        ucnv_setFromUCallBack(
            target.get(), QuestionMarkFromUnicode, nullptr, nullptr, nullptr, &error);
        // Four bytes for each source byte is more than these pairs need: a single byte of
        // windows-1251 becomes at most three in UTF-8.
        std::string converted(text.size() * 4 + 16, '\0');
        char* written = converted.data();
        const char* read = text.data();
        // With no pivot buffer passed, ICU uses its own, which it allows only when flushing. The
        // flush also sends a character cut at the end of the text to the callback.
        ucnv_convertEx(target.get(), source.get(), &written, converted.data() + converted.size(),
            &read, text.data() + text.size(), nullptr, nullptr, nullptr, nullptr, true, true,
            &error);
        EXPECT_TRUE(U_SUCCESS(error)) << u_errorName(error);
        converted.resize(static_cast<std::size_t>(written - converted.data()));
        return converted;
    }

    // Mostly characters of the code page, encoded from random code points by ICU, and ASCII and
    // line breaks, with random bytes between them.
    std::string RandomText(const char* codePage, std::mt19937& random, std::size_t characters)
    {
        UErrorCode error = U_ZERO_ERROR;
        const std::unique_ptr<UConverter, void (*)(UConverter*)> converter(
            ucnv_open(codePage, &error), ucnv_close);
        std::string text;
        // Of ten equally likely kinds, 0 is a random byte, 1 a line break, 2 to 5 a Chinese
        // character and 6 to 9 a character below U+0500.
        std::uniform_int_distribution<int> kind(0, 9);
        std::uniform_int_distribution<UChar32> cjk(0x4E00, 0x9FA5);
        std::uniform_int_distribution<UChar32> below(0x20, 0x4FF);
        std::uniform_int_distribution<int> byte(0, 255);
        for (std::size_t i = 0; i < characters; ++i) {
            const int which = kind(random);
            if (which == 0) {
                // A stray byte may be a lead byte that swallows the start of the next character,
                // so invalid sequences arise in many forms.
                text.push_back(static_cast<char>(byte(random)));
                continue;
            }
            if (which == 1) {
                text.append("\r\n");
                continue;
            }
            // Both ranges lie below the surrogates, so one UTF-16 unit is a whole character.
            const UChar unit = static_cast<UChar>(which < 6 ? cjk(random) : below(random));
            char bytes[8];
            // A failure left from the character before would make ICU skip this one and all that
            // follow.
            error = U_ZERO_ERROR;
            // The converter keeps ICU's default callback, so a character that the page lacks
            // becomes its substitution character. In windows-1251 that happens to all the Chinese
            // ones.
            const int32_t length = ucnv_fromUChars(converter.get(), bytes, 8, &unit, 1, &error);
            if (U_SUCCESS(error) && error != U_USING_DEFAULT_WARNING)
                text.append(bytes, static_cast<std::size_t>(length));
        }
        return text;
    }

    struct PairCase {
        const char* from;
        const char* to;
    };

    void PrintTo(const PairCase& pair, std::ostream* stream)
    {
        *stream << pair.from << " to " << pair.to;
    }

    class AgainstIcu : public ::testing::TestWithParam<PairCase> { };

    TEST_P(AgainstIcu, RandomTextConvertsAsIcuConvertsIt)
    {
        const PairCase& pair = GetParam();
        // The fixed seed gives the same text on every run, so a failure can be repeated.
        std::mt19937 random(20);
        const std::string text = RandomText(pair.from, random, 20000);
        const std::string expected = IcuConversion(pair.from, pair.to, text);
        EXPECT_TRUE(SameBytes(ConvertWhole(pair.from, pair.to, text), expected));
        CodePageConverter converter(pair.from, pair.to);
        // Single bytes with ample room test the carrying over of input alone. The whole text above
        // shows whether a mismatch comes from the cutting or from the table.
        EXPECT_TRUE(SameBytes(ConvertInPieces(converter, text, 1, 4096), expected));
    }

    INSTANTIATE_TEST_SUITE_P(CodePageConverter, AgainstIcu,
        ::testing::Values(PairCase { "GBK", "UTF-8" }, PairCase { "GB18030", "UTF-8" },
            PairCase { "Big5", "GBK" }, PairCase { "Shift_JIS", "UTF-8" },
            PairCase { "EUC-KR", "GBK" }, PairCase { "windows-1251", "UTF-8" },
            PairCase { "UTF-8", "GBK" }, PairCase { "GBK", "ISO-8859-1" }),
        [](const ::testing::TestParamInfo<PairCase>& info) {
            // The code page names hold hyphens, which gtest does not take in a test name, so the
            // joined name goes through CaseName.
            return testing::CaseName(std::string(info.param.from) + "_to_" + info.param.to);
        });

    // ---------------------------------------------------------------------------------------

    struct AlikeCase {
        const char* told;
        const char* other;
        bool alike;
    };

    // Alike means that the same bytes give the same text, not that the pages hold similar
    // characters. Shift_JIS and EUC-JP both write Japanese but with other bytes, and ISO-8859-1
    // and windows-1252 part at 0x80 to 0x9F, where 0x80 is the euro sign only in the latter.
    TEST(CodePageConverter, CodePagesReadAlikeUnderTwoNamesOrInOneFamily)
    {
        const AlikeCase cases[] = {
            { "GBK", "GBK", true },
            { "GBK", "cp936", true },
            { "GBK", "GB18030", true },
            { "GB18030", "GBK", true },
            { "GB2312", "GBK", true },
            { "Big5", "cp950", true },
            { "EUC-KR", "windows-949", true },
            { "Shift_JIS", "cp932", true },
            { "UTF-8", "utf8", true },
            { "latin1", "ISO-8859-1", true },
            { "windows-1252", "cp1252", true },
            { "Big5", "GBK", false },
            { "UTF-8", "GBK", false },
            { "GBK", "UTF-8", false },
            { "ISO-8859-1", "windows-1252", false },
            { "UTF-16LE", "UTF-8", false },
            { "Shift_JIS", "EUC-JP", false },
        };
        // The cases share one test, so the message names the pair, and EXPECT_EQ lets the rest run
        // after a failure.
        for (const AlikeCase& alike : cases)
            EXPECT_EQ(ReadsAlike(alike.told, alike.other), alike.alike)
                << alike.told << " and " << alike.other;
    }

} // namespace
} // namespace plenmor
