// The streamed join: the add rule over several files, every carry across the edge of a block
// read, and random files against the add command's own path through text areas in memory.
#include "document/joining/JoinStream.h"
#include "TestSupport.h"
#include "document/buffer/ByteTextArea.h"
#include "document/buffer/TextOperations.h"
#include "document/codepages/TextJudging.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace plenmor {
namespace {

    using namespace std::string_literals;

    using testing::Repeated;
    using testing::SameBytes;

    // Writes the files into the folder and joins them with the given read size.
    std::string StreamedJoin(const testing::ScratchFolder& folder,
        const std::vector<std::string>& files, const CodePage& codePage, std::size_t readSize)
    {
        std::string joined;
        JoinStream join(
            codePage, [&](std::string_view bytes) { joined.append(bytes); }, readSize);
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string name = folder.PathOf(std::to_string(i) + ".txt");
            testing::WriteFile(name, files[i]);
            join.Add(name);
        }
        return joined;
    }

    // The same files added with AddTextFile to a document in memory, as the window adds them.
    std::string JoinedInMemory(const testing::ScratchFolder& folder,
        const std::vector<std::string>& files, const CodePage& codePage)
    {
        ByteTextArea document;
        ByteTextArea buffer;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string name = folder.PathOf(std::to_string(i) + ".txt");
            testing::WriteFile(name, files[i]);
            AddTextFile(document, buffer, name, codePage);
        }
        return std::string(ReadText(document));
    }

    std::string Letters(std::size_t count) { return std::string(count, 'a'); }

    struct AddRuleCase {
        const char* name;
        const char* codePage;
        std::vector<std::string> files;
        std::string expected;
    };

    void PrintTo(const AddRuleCase& addCase, std::ostream* stream) { *stream << addCase.name; }

    // Files added one after the other, from an empty document: the first that has text is
    // loaded, the lines of each later one are appended in the form the document chooses.
    const AddRuleCase kAddRuleCases[] = {
        // Loading into the empty document: normalisation only.
        { "LoneCrAtTheEndBecomesCrLf", "GBK", { "a\r" }, "a\r\n" },
        { "FileOfOnlyBreaksIsEmptyLines", "GBK", { "\n\n" }, "\r\n\r\n" },
        { "ByteOrderMarkIsKept", "GBK",
            { "\xEF\xBB\xBF"
              "a\n",
                "\xEF\xBB\xBF"
                "b" },
            "\xEF\xBB\xBF"
            "a\r\n\xEF\xBB\xBF"
            "b\r\n" },
        { "NulEndsTheText", "GBK", { "ab\0cd\ne"s, "f\0g\n"s }, "ab\r\nf" },
        { "FileStartingWithNulAddsNothing", "GBK", { "x\n", "\0abc\n"s }, "x\r\n" },
        // The add rule across files.
        { "AppendedLinesEachGetABreak", "GBK", { "x\r\n", "a\nb" }, "x\r\na\r\nb\r\n" },
        { "AppendedFileWithFinalBreakGivesTheSame", "GBK", { "x\r\n", "a\nb\n" },
            "x\r\na\r\nb\r\n" },
        { "AfterTextWithoutBreakLinesArePrecededByOne", "GBK", { "x", "a\n\nb\n" },
            "x\r\na\r\n\r\nb" },
        { "EmptyFileLeavesTheNextOneToBeLoaded", "GBK", { "", "a\nb" }, "a\r\nb" },
        { "EmptyFileAppendedAddsNothing", "GBK", { "x", "" }, "x" },
        { "DocumentOfOnlyBreaksIsNotEmpty", "GBK", { "\n", "a\n" }, "\r\na\r\n" },
        { "FileOfOnlyBreaksAppendsEmptyLines", "GBK", { "x", "\r\n\r\n", "y" }, "x\r\n\r\ny\r\n" },
        { "NoFilesButEmptyOnesGiveNothing", "GBK", { "", "", "\0x"s }, "" },
        // Double-byte characters: a lead byte takes the byte after it.
        { "GbkLinesKeepTheirBytes", "GBK", { "\xC4\xE3\xBA\xC3\n\xCA\xC0\xBD\xE7", "\xD6\xD0\r" },
            "\xC4\xE3\xBA\xC3\r\n\xCA\xC0\xBD\xE7\r\n\xD6\xD0" },
        { "LeadByteTakesTheLfAfterIt", "GBK",
            { "\x81\n"
              "a\n" },
            "\x81\n"
            "a\r\n" },
        { "LeadByteTakesTheCrOfACrLf", "GBK", { "\x81\r\n" }, "\x81\r\r\n" },
        { "TrailByteInTheLeadRangeLeadsNothing", "GBK", { "\x81\x81\n\x81\x81\x81\n" },
            "\x81\x81\r\n\x81\x81\x81\n" },
        { "LeadByteAtTheEndStaysAlone", "GBK", { "a\x81", "\nb" }, "a\x81\r\n\r\nb" },
        { "LeadByteBeforeNulStaysAlone", "GBK", { "a\x81\0\n"s }, "a\x81" },
        // The code page decides which bytes lead.
        { "ShiftJisLeadByteTakesTheLf", "Shift_JIS",
            { "\x81\n"
              "a\xE0\n" },
            "\x81\n"
            "a\xE0\n" },
        { "ByteLeadingOnlyInGbkIsPlainInShiftJis", "Shift_JIS", { "\xA0\n" }, "\xA0\r\n" },
        { "ByteLeadingInGbk", "GBK", { "\xA0\n" }, "\xA0\n" },
        { "Utf8HasNoLeadBytes", "UTF-8", { "\xE4\xB8\n\x81\n" }, "\xE4\xB8\r\n\x81\r\n" },
    };

    class AddRule : public ::testing::TestWithParam<AddRuleCase> { };

    TEST_P(AddRule, StreamAndDocumentInMemoryJoinTheFilesAlike)
    {
        const AddRuleCase& addCase = GetParam();
        const CodePage codePage = CodePage::FromName(addCase.codePage);
        const testing::ScratchFolder folder;
        EXPECT_TRUE(SameBytes(
            StreamedJoin(folder, addCase.files, codePage, StreamingNormalizer::kDefaultReadSize),
            addCase.expected))
            << "streamed";
        EXPECT_TRUE(SameBytes(JoinedInMemory(folder, addCase.files, codePage), addCase.expected))
            << "in memory";
    }

    INSTANTIATE_TEST_SUITE_P(JoinStream, AddRule, ::testing::ValuesIn(kAddRuleCases),
        [](const ::testing::TestParamInfo<AddRuleCase>& info) { return info.param.name; });

    struct EdgeCase {
        const char* name;
        std::vector<std::string> files;
        std::string expected;
    };

    void PrintTo(const EdgeCase& edgeCase, std::ostream* stream) { *stream << edgeCase.name; }

    // The scan's blocks are 64 bytes, so with reads of 64 bytes each edge below falls on the
    // edge of a read; the other read sizes move it about, down to a byte at a time.
    const EdgeCase kEdgeCases[] = {
        { "LeadByteEndsABlockAndTakesTheLfAfterIt", { Letters(63) + "\x81\nb" },
            Letters(63) + "\x81\nb" },
        { "LeadByteEndsTheFileAtABlockEdge", { Letters(63) + "\x81", "\nb" },
            Letters(63) + "\x81\r\n\r\nb" },
        { "CrEndsABlock", { Letters(63) + "\rb" }, Letters(63) + "\r\nb" },
        { "CrEndsTheFileAtABlockEdge", { Letters(63) + "\r" }, Letters(63) + "\r\n" },
        { "CrLfSplitAcrossTheEdge", { Letters(63) + "\r\nb" }, Letters(63) + "\r\nb" },
        { "LfStartsABlock", { Letters(64) + "\nb" }, Letters(64) + "\r\nb" },
        { "NulStartsABlock", { Letters(64) + "\0zz\n"s, "b" }, Letters(64) + "\r\nb" },
        { "NulStartsTheSecondBlockAfterACr", { Letters(63) + "\r\0\n"s }, Letters(63) + "\r\n" },
        { "OddLeadRunEndsAtTheEdge", { Letters(61) + "\x81\x81\x81\nb" },
            Letters(61) + "\x81\x81\x81\nb" },
        { "EvenLeadRunEndsAtTheEdge", { Letters(60) + "\x81\x81\x81\x81\nb" },
            Letters(60) + "\x81\x81\x81\x81\r\nb" },
        { "LeadRunFromAnOddOffsetFillsWholeBlocks",
            { "a" + Repeated("\xD6\xD0", 65) + "\r\n" + "b" },
            "a" + Repeated("\xD6\xD0", 65) + "\r\nb" },
        { "OddLeadRunOverTwoWholeBlocks", { "a" + std::string(129, '\x81') + "\n" },
            "a" + std::string(129, '\x81') + "\n" },
        { "EvenLeadRunOverTwoWholeBlocks", { "a" + std::string(128, '\x81') + "\n" },
            "a" + std::string(128, '\x81') + "\r\n" },
        // Lines appended after a document without a final break: the text's own final break is
        // dropped, wherever the edge falls.
        { "AppendedFinalBreakSplitAcrossTheEdge", { "x", Letters(63) + "\r\n" },
            "x\r\n" + Letters(63) },
        { "AppendedFinalBreakStartsABlock", { "x", Letters(64) + "\n" }, "x\r\n" + Letters(64) },
        { "AppendedEmptyLinesAcrossTheEdge", { "x", Repeated("\n", 70) },
            "x" + Repeated("\r\n", 70) },
        { "AppendedLinesGetTheirFinalBreak", { "x\n", Letters(64) + "\rb" },
            "x\r\n" + Letters(64) + "\r\nb\r\n" },
    };

    class BlockEdges : public ::testing::TestWithParam<EdgeCase> { };

    TEST_P(BlockEdges, CarryAcrossEveryReadSize)
    {
        const EdgeCase& edgeCase = GetParam();
        const CodePage gbk = CodePage::FromName("GBK");
        const testing::ScratchFolder folder;
        for (const std::size_t readSize : { 1, 7, 63, 64, 65, 128, 4096 })
            EXPECT_TRUE(
                SameBytes(StreamedJoin(folder, edgeCase.files, gbk, readSize), edgeCase.expected))
                << "read size " << readSize;
    }

    INSTANTIATE_TEST_SUITE_P(JoinStream, BlockEdges, ::testing::ValuesIn(kEdgeCases),
        [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

    struct ReadEdgeEnding {
        const char* name;
        std::string ending;
    };

    void PrintTo(const ReadEdgeEnding& ending, std::ostream* stream) { *stream << ending.name; }

    // Files that end one, two and three bytes past a block of the size the joiner reads, so that
    // the last piece of a file is a byte or two long and the two bytes the next file's form
    // depends on come from different pieces. Each is joined after nothing, after a line without
    // a break and after one with a break, and is followed by another file.
    const ReadEdgeEnding kReadEdgeEndings[] = {
        { "CrLf", "\r\n" },
        { "Cr", "\r" },
        { "Lf", "\n" },
        { "GbkCharacter", "\xD6\xD0" },
    };

    class ReadEdges : public ::testing::TestWithParam<ReadEdgeEnding> { };

    TEST_P(ReadEdges, JoinAtTheJoinersReadSizeAsTheAddCommandJoins)
    {
        const CodePage gbk = CodePage::FromName("GBK");
        const testing::ScratchFolder folder;
        constexpr std::size_t kBlock = StreamingNormalizer::kDefaultReadSize;
        const std::string& ending = GetParam().ending;
        for (const std::size_t pastTheBlock : { 1, 2, 3 }) {
            const std::string file = Letters(kBlock + pastTheBlock - ending.size()) + ending;
            const std::pair<const char*, std::vector<std::string>> leadIns[] = {
                { "loaded", {} },
                { "after a line without break", { "x" } },
                { "after a line with break", { "x\r\n" } },
            };
            for (const auto& [leadIn, before] : leadIns) {
                std::vector<std::string> files = before;
                files.push_back(file);
                files.push_back("b\r\n");
                EXPECT_TRUE(SameBytes(
                    StreamedJoin(folder, files, gbk, kBlock), JoinedInMemory(folder, files, gbk)))
                    << pastTheBlock << " bytes past the block, " << leadIn;
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P(JoinStream, ReadEdges, ::testing::ValuesIn(kReadEdgeEndings),
        [](const ::testing::TestParamInfo<ReadEdgeEnding>& info) { return info.param.name; });

    // Random files with many line breaks, a NUL now and then, and long runs of lead bytes from
    // random offsets, so that runs cover whole scan blocks and end at odd and even places.
    class RandomFiles {
    public:
        explicit RandomFiles(std::uint32_t seed)
            : engine(seed)
        {
        }

        std::string File()
        {
            std::string text;
            const std::size_t length = Below(6) == 0 ? Below(4) : Below(3000);
            while (text.size() < length) {
                const std::size_t kind = Below(100);
                if (kind < 15)
                    text.push_back('\r');
                else if (kind < 30)
                    text.push_back('\n');
                else if (kind < 31 && Below(8) == 0)
                    text.push_back('\0');
                else if (kind < 36)
                    text.append(Below(200) + 1, static_cast<char>(0x81 + Below(0x7E)));
                else if (kind < 70)
                    text.push_back(static_cast<char>(0x81 + Below(0x7E)));
                else
                    text.push_back(static_cast<char>(0x20 + Below(0x5F)));
            }
            return text;
        }

        std::size_t ReadSize() { return Below(3) == 0 ? 64 * (Below(4) + 1) : Below(300) + 1; }

        std::size_t Below(std::size_t bound)
        {
            return std::uniform_int_distribution<std::size_t>(0, bound - 1)(engine);
        }

    private:
        std::mt19937 engine;
    };

    TEST(JoinStream, RandomFilesJoinAsTheAddCommandJoinsThem)
    {
        const CodePage codePages[] = { CodePage::FromName("GBK"), CodePage::FromName("Shift_JIS"),
            CodePage::FromName("UTF-8") };
        const testing::ScratchFolder folder;
        for (std::uint32_t seed = 1; seed <= 300; ++seed) {
            RandomFiles random(seed);
            std::vector<std::string> files(random.Below(5) + 1);
            for (std::string& file : files)
                file = random.File();
            const CodePage& codePage = codePages[random.Below(std::size(codePages))];
            const std::size_t readSize = random.ReadSize();
            ASSERT_TRUE(SameBytes(StreamedJoin(folder, files, codePage, readSize),
                JoinedInMemory(folder, files, codePage)))
                << "seed " << seed << ", read size " << readSize;
        }
    }

    // A judging that wants a given number of pieces of a file's start.
    class PiecesWanted final : public TextJudging {
    public:
        explicit PiecesWanted(int pieces)
            : pieces(pieces)
        {
        }

        bool Take(std::string_view) override { return --pieces > 0; }
        std::optional<std::string> ReadsBetter(const CodePage&) const override
        {
            return std::nullopt;
        }

    private:
        int pieces;
    };

    // The checks before a join read each file's start and keep it open: the join goes on from
    // there and gives what it gives for the file opened afresh, whatever part of it was read.
    TEST(JoinStream, FilesWhoseStartWasReadJoinAsFilesOpenedAfresh)
    {
        const testing::ScratchFolder folder;
        RandomFiles random(7);
        std::string large;
        while (large.size() < 3 * kJudgedSize)
            large += random.File();
        const std::vector<std::string> files
            = { "", "a\r", large.substr(0, 8191), large.substr(0, 8193), large,
                  "x" + Repeated("\xE4\xB8\xAD", kJudgedSize / 3), "ab\ncd\0ef\r\n" + large };
        const CodePage gbk = CodePage::FromName("GBK");
        const std::string expected
            = StreamedJoin(folder, files, gbk, StreamingNormalizer::kDefaultReadSize);
        for (const int pieces : { 1, 2, 100 }) {
            std::string joined;
            JoinStream join(gbk, [&](std::string_view bytes) { joined.append(bytes); });
            std::vector<FileStart> starts;
            for (std::size_t i = 0; i < files.size(); ++i) {
                PiecesWanted judging(pieces);
                starts.emplace_back(folder.PathOf(std::to_string(i) + ".txt"), judging);
            }
            for (FileStart& start : starts)
                join.Add(start);
            EXPECT_TRUE(SameBytes(joined, expected)) << pieces << " pieces read first";
        }
    }

    TEST(JoinStream, MissingFileFailsAsLoadingDoes)
    {
        const testing::ScratchFolder folder;
        JoinStream join(CodePage::FromName("GBK"), [](std::string_view) {});
        EXPECT_EQ(testing::FailureOf([&] { join.Add(folder.PathOf("missing.txt")); }),
            "Cannot open file " + folder.PathOf("missing.txt"));
    }

} // namespace
} // namespace plenmor
