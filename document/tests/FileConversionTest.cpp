// Files converted as they are added: the joining stream and the add rule in memory give the same
// bytes for any read size, byte-order marks and the NUL rule, the counts, and the capacity.
#include "document/joining/FileConversion.h"
#include "TestSupport.h"
#include "document/buffer/ByteTextArea.h"
#include "document/buffer/TextOperations.h"
#include "document/joining/JoinStream.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace plenmor {
namespace {

    using namespace std::string_literals;
    using testing::SameBytes;

    struct File {
        std::string bytes;
        const char* convertFrom = nullptr; // added as it is when none
    };

    struct ConvertedAddCase {
        const char* name;
        const char* codePage;
        std::vector<File> files;
        std::string expected;
        ConversionCounts counts; // over all files
    };

    void PrintTo(const ConvertedAddCase& addCase, std::ostream* stream) { *stream << addCase.name; }

    std::vector<std::string> WriteFiles(
        const testing::ScratchFolder& folder, const std::vector<File>& files)
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < files.size(); ++i) {
            names.push_back(folder.PathOf(std::to_string(i) + ".txt"));
            testing::WriteFile(names.back(), files[i].bytes);
        }
        return names;
    }

    void Add(ConversionCounts& total, const ConversionCounts& counts)
    {
        total.unheld += counts.unheld;
        total.invalid += counts.invalid;
    }

    std::string StreamedJoin(
        const ConvertedAddCase& addCase, std::size_t readSize, ConversionCounts& counts)
    {
        const testing::ScratchFolder folder;
        const std::vector<std::string> names = WriteFiles(folder, addCase.files);
        std::string joined;
        JoinStream join(
            CodePage::FromName(addCase.codePage),
            [&](std::string_view bytes) { joined.append(bytes); }, readSize);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (addCase.files[i].convertFrom)
                Add(counts, join.AddConverted(names[i], addCase.files[i].convertFrom));
            else
                join.Add(names[i]);
        }
        return joined;
    }

    std::string JoinedInMemory(const ConvertedAddCase& addCase, ConversionCounts& counts)
    {
        const testing::ScratchFolder folder;
        const std::vector<std::string> names = WriteFiles(folder, addCase.files);
        const CodePage codePage = CodePage::FromName(addCase.codePage);
        ByteTextArea document;
        ByteTextArea buffer;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (addCase.files[i].convertFrom) {
                Add(counts,
                    AddConvertedTextFile(
                        document, buffer, names[i], addCase.files[i].convertFrom, codePage));
            } else {
                AddTextFile(document, buffer, names[i], codePage);
            }
        }
        EXPECT_EQ(ReadText(buffer), "");
        return std::string(ReadText(document));
    }

    const std::string kUtf16LeMark = "\xFF\xFE";
    const std::string kUtf16BeMark = "\xFE\xFF";
    const std::string kUtf8Mark = "\xEF\xBB\xBF";

    const ConvertedAddCase kConvertedAddCases[] = {
        { "GbkFileIntoUtf8AfterUtf8Text", "UTF-8",
            { { "\xE4\xB8\xAD" }, { "\xD6\xD0\n\xCE\xC4\n", "GBK" } },
            "\xE4\xB8\xAD\r\n\xE4\xB8\xAD\r\n\xE6\x96\x87" },
        { "Utf8FileIntoGbkAfterGbkText", "GBK",
            { { "\xD6\xD0\r\n" }, { "\xE6\x96\x87\n", "UTF-8" } }, "\xD6\xD0\r\n\xCE\xC4\r\n" },
        // The converted text's breaks are normalised by the target's lead bytes: a converted
        // character whose second byte is 0x0A or 0x0D is not possible in GBK, but a lone CR is.
        { "Utf16LeLinesBecomeCrLfLines", "GBK",
            { { kUtf16LeMark + "\x2D\x4E\r\0\n\0a\0\n\0\r\0"s, "UTF-16LE" } },
            "\xD6\xD0\r\na\r\n\r\n" },
        { "Utf16BeWithMark", "UTF-8", { { kUtf16BeMark + "\x4E\x2D\0\n"s, "UTF-16BE" } },
            "\xE4\xB8\xAD\r\n" },
        { "Utf32LeWithMark", "UTF-8", { { "\xFF\xFE\0\0\x2D\x4E\0\0"s, "UTF-32LE" } },
            "\xE4\xB8\xAD" },
        // Only the source's own mark is dropped: UTF-16LE's FF FE begins this UTF-32LE text's
        // first (invalid) character, and plain UTF-16 takes its byte order from its mark.
        { "MarkOfAnotherFormIsConverted", "GBK",
            { { "\xFF\xFE\0\xF0"
                "A\0\0\0"s,
                "UTF-32LE" } },
            "?A", { 0, 1 } },
        { "Utf16WithoutByteOrderReadsItsMark", "GBK", { { kUtf16LeMark + "a\0"s, "UTF-16" } },
            "a" },
        { "Utf16MarkAloneAddsNothing", "GBK", { { "x" }, { kUtf16LeMark, "UTF-16LE" } }, "x" },
        // U+0000 ends a UTF-16 text as a NUL byte ends any other.
        { "Utf16NulCharacterEndsTheText", "GBK", { { kUtf16LeMark + "a\0\0\0b\0"s, "UTF-16LE" } },
            "a" },
        { "NulByteEndsALegacyTextBeforeConversion", "UTF-8", { { "\xD6\xD0\0\xFF\xFF"s, "GBK" } },
            "\xE4\xB8\xAD" },
        { "Utf8MarkIsDroppedWhenConverting", "GBK", { { kUtf8Mark + "\xE4\xB8\xAD", "UTF-8" } },
            "\xD6\xD0" },
        { "Utf8MarkIsKeptUnconverted", "UTF-8", { { kUtf8Mark + "a" } }, kUtf8Mark + "a" },
        { "ConvertedLinesPrecededByBreaks", "UTF-8", { { "x" }, { "\xD6\xD0\n", "GBK" } },
            "x\r\n\xE4\xB8\xAD" },
        { "UnheldAndInvalidAreCounted", "GBK",
            { { "\xF0\x9F\x98\x80\xFF\n", "UTF-8" }, { "a\xF0\x9F\x98\x80", "UTF-8" } },
            "??\r\na?\r\n", { 2, 1 } },
        { "LeadByteCutByTheEndOfTheFile", "UTF-8", { { "a\xD6", "GBK" } }, "a?", { 0, 1 } },
    };

    class ConvertedAdd : public ::testing::TestWithParam<ConvertedAddCase> { };

    TEST_P(ConvertedAdd, StreamAndDocumentInMemoryAddTheConvertedText)
    {
        const ConvertedAddCase& addCase = GetParam();
        ConversionCounts inMemory;
        EXPECT_TRUE(SameBytes(JoinedInMemory(addCase, inMemory), addCase.expected));
        EXPECT_EQ(inMemory, addCase.counts);
        // Read a byte, a few bytes, and the converter's least room at a time: every carry over
        // the edge of a block.
        for (const std::size_t readSize :
            { std::size_t { 1 }, std::size_t { 3 }, std::size_t { 64 }, std::size_t { 1 } << 18 }) {
            ConversionCounts streamed;
            EXPECT_TRUE(SameBytes(StreamedJoin(addCase, readSize, streamed), addCase.expected))
                << "read size " << readSize;
            EXPECT_EQ(streamed, addCase.counts) << "read size " << readSize;
        }
    }

    INSTANTIATE_TEST_SUITE_P(FileConversion, ConvertedAdd, ::testing::ValuesIn(kConvertedAddCases),
        [](const ::testing::TestParamInfo<ConvertedAddCase>& info) { return info.param.name; });

    // A long text: many blocks of reading and of conversion, each cut anywhere.
    TEST(FileConversion, LongTextConvertsAlikeInBlocksOfAnySize)
    {
        const std::string gbkLine = "\xD6\xD0\xCE\xC4 abc\n\xCE\xC4\r";
        const std::string utf8Line = "\xE4\xB8\xAD\xE6\x96\x87 abc\r\n\xE6\x96\x87\r\n";
        const ConvertedAddCase addCase { "Long", "UTF-8",
            { { testing::Repeated(gbkLine, 5000), "GBK" } }, testing::Repeated(utf8Line, 5000) };
        for (const std::size_t readSize : { std::size_t { 7 }, std::size_t { 4096 } }) {
            ConversionCounts counts;
            EXPECT_TRUE(SameBytes(StreamedJoin(addCase, readSize, counts), addCase.expected));
        }
    }

    TEST(FileConversion, ConvertingCountsWhatItMeets)
    {
        const testing::ScratchFolder folder;
        const std::string name = folder.PathOf("mixed.txt");
        testing::WriteFile(name, "\xD6\xD0\xD6\x30 \xA4\xA4\n");
        const auto counts = [&](const char* target) {
            return ConvertTextFile(name, "GBK", target, kDefaultTextCapacity).counts;
        };
        EXPECT_EQ(counts("ISO-8859-1"), (ConversionCounts { 2, 1 }));
        EXPECT_EQ(counts("UTF-8"), (ConversionCounts { 0, 1 }));
        EXPECT_EQ(testing::FailureOf([&] {
            ConvertTextFile(folder.PathOf("no"), "GBK", "UTF-8", kDefaultTextCapacity);
        }),
            "Cannot open file " + folder.PathOf("no"));
    }

    // A character of several bytes counts once, by the code page's structure; "?" and line breaks
    // count as the characters they are.
    TEST(FileConversion, CharactersAreCountedWhole)
    {
        struct Case {
            std::string text;
            const char* codePage;
            std::size_t characters;
        };
        const std::vector<Case> cases {
            { "", "UTF-8", 0 }, // nothing
            { "a?\r\n", "windows-1252", 4 }, // a line break is two characters
            { "\xE4\xB8\xAD\xE6\x96\x87?", "UTF-8", 3 }, // 中文?
            { "a\xD6\xD0\x95\x32\x82\x36", "GB18030", 3 }, // a, 中, a four-byte character
            { "\xA4\xA4?\xE9", "Big5", 3 }, // 中, ?, a lone lead byte at the end
        };
        for (const Case& text : cases)
            EXPECT_EQ(CharacterCount(text.text, text.codePage), text.characters) << text.text;

        const testing::ScratchFolder folder;
        const std::string name = folder.PathOf("chinese.txt");
        testing::WriteFile(name, "\xD6\xD0\xCE\xC4 ab\r\n"); // 中文 ab
        const ConvertedText converted
            = ConvertTextFile(name, "GBK", "windows-1252", kDefaultTextCapacity);
        EXPECT_EQ(converted.bytes, "?? ab\r\n");
        EXPECT_EQ(converted.characters, std::size_t { 7 });
    }

    // Most of a text turned into "?" tells a wrong guess of its code page: more than half of the
    // characters met, unheld and invalid alike; half is not most.
    TEST(FileConversion, LosingMoreThanHalfOfTheCharactersIsLosingMost)
    {
        struct Case {
            ConversionCounts counts;
            std::size_t characters;
            bool losesMost;
        };
        const std::vector<Case> cases {
            { { 0, 0 }, 0, false },
            { { 3, 0 }, 6, false },
            { { 4, 0 }, 7, true },
            { { 2, 2 }, 7, true },
            { { 0, 4 }, 7, true },
            { { 1, 0 }, 1, true },
            { { 10, 0 }, 1000, false },
        };
        for (const Case& loss : cases) {
            EXPECT_EQ(LosesMostOfText(loss.counts, loss.characters), loss.losesMost)
                << loss.counts.unheld << " unheld, " << loss.counts.invalid << " invalid of "
                << loss.characters;
        }
    }

    // A UTF-16 or UTF-32 text ends at its first NUL character, as any text ends at its first NUL
    // byte: what follows it is neither added nor counted, and the counts say it was cut.
    struct WideNulCase {
        const char* what;
        std::string bytes;
        std::string converted; // to windows-1252
        ConversionCounts counts;
    };

    TEST(FileConversion, WideTextEndsAtItsFirstNulCharacterUncounted)
    {
        const std::string chinese16 = testing::Repeated("\x2D\x4E\x87\x65", 3); // 中文 ×3
        const std::vector<WideNulCase> cases {
            { "UTF-16LE cut after a",
                "\xFF\xFE"
                "a\0\0\0"s
                    + chinese16,
                "a", { 0, 0, true } },
            { "UTF-16LE whole",
                "\xFF\xFE"
                "a\0"s
                    + chinese16,
                "a??????", { 6, 0, false } },
            { "UTF-16BE cut", "\xFE\xFF\0a\0\0\x4E\x2D"s, "a", { 0, 0, true } },
            // Zero bytes across two code units are no NUL character: "š" and U+6200.
            { "UTF-16LE zero bytes across units",
                "\xFF\xFE"
                "a\x01\0b"s,
                "\x9A?", { 1, 0, false } },
            { "UTF-32LE cut",
                "\xFF\xFE\0\0"
                "a\0\0\0\0\0\0\0\x2D\x4E\0\0"s,
                "a", { 0, 0, true } },
        };
        const testing::ScratchFolder folder;
        const std::string name = folder.PathOf("wide.txt");
        for (const WideNulCase& item : cases) {
            testing::WriteFile(name, item.bytes);
            const std::string form = item.bytes.compare(0, 4, "\xFF\xFE\0\0"s) == 0 ? "UTF-32LE"
                : item.bytes.compare(0, 2, "\xFE\xFF") == 0                         ? "UTF-16BE"
                                                                                    : "UTF-16LE";
            const ConvertedText text
                = ConvertTextFile(name, form, "windows-1252", kDefaultTextCapacity);
            EXPECT_EQ(text.bytes, item.converted) << item.what;
            EXPECT_EQ(text.counts, item.counts) << item.what;
        }
    }

    // Converting may make a text longer (GBK's two bytes are UTF-8's three): the converted size
    // is what must fit, and neither area changes when it does not.
    TEST(FileConversion, ConvertedTextThatDoesNotFitChangesNothing)
    {
        const testing::ScratchFolder folder;
        const std::string name = folder.PathOf("gbk.txt");
        testing::WriteFile(name, testing::Repeated("\xD6\xD0", 600));
        const CodePage utf8 = CodePage::FromName("UTF-8");
        for (const std::string& held : { ""s, "x\r\n"s }) {
            testing::RecordingArea document(held, 1500);
            testing::RecordingArea buffer("", 1500);
            EXPECT_EQ(testing::FailureOf(
                          [&] { AddConvertedTextFile(document, buffer, name, "GBK", utf8); }),
                "Text exceeds memo capacity");
            EXPECT_EQ(document.Text(), held);
            EXPECT_EQ(document.changes, 0);
            EXPECT_EQ(buffer.changes, 0);
        }
    }

    TEST(FileConversion, CodePageTheConverterLacksIsRefusedBeforeAnyChange)
    {
        const testing::ScratchFolder folder;
        const std::string name = folder.PathOf("a.txt");
        testing::WriteFile(name, "a");
        testing::RecordingArea document("x");
        testing::RecordingArea buffer;
        EXPECT_THROW(
            AddConvertedTextFile(document, buffer, name, "Klingon", CodePage::FromName("GBK")),
            std::invalid_argument);
        EXPECT_EQ(document.changes + buffer.changes, 0);
        std::string joined;
        JoinStream join(
            CodePage::FromName("GBK"), [&](std::string_view bytes) { joined.append(bytes); });
        EXPECT_THROW(join.AddConverted(name, "Klingon"), std::invalid_argument);
        EXPECT_EQ(joined, "");
    }

} // namespace
} // namespace plenmor
