// Lines of a text: counting and reading them, and writing lines at the end of a document.
#include "ReferenceModel.h"
#include "TestSupport.h"
#include "document/base/TextError.h"
#include "document/buffer/ByteTextArea.h"
#include "document/buffer/TextOperations.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace plenmor {
namespace {

    using testing::FailureOf;
    using testing::RecordingArea;
    using testing::SameBytes;

    // The expected lines carry no CR LF of their own. A CR LF closes the line before it and does
    // not open another, so "a\r\n" is one line, "\r\n" is one empty line and the empty text has no
    // lines at all.
    struct LinesCase {
        std::string text;
        std::vector<std::string> lines;
    };

    class Lines : public ::testing::TestWithParam<LinesCase> { };

    TEST_P(Lines, SplitsAtCrLfOnly)
    {
        const ByteTextArea area = [] {
            ByteTextArea made;
            made.ReplaceText(GetParam().text);
            return made;
        }();
        // The count is asserted, not just expected, so a wrong count stops the case before the
        // loop reads lines by index up to it.
        ASSERT_EQ(CountLines(area), static_cast<LineIndex>(GetParam().lines.size()));
        // Counting works on a plain text as well as on an area, and the two must agree.
        EXPECT_EQ(CountLines(GetParam().text), CountLines(area));
        std::vector<std::string> read;
        for (LineIndex i = 0; i < CountLines(area); ++i)
            read.push_back(ReadLine(area, i));
        EXPECT_EQ(read, GetParam().lines);
        EXPECT_EQ(reference::Lines(GetParam().text), GetParam().lines) << "the reference itself";
        EXPECT_TRUE(SameBytes(ReadText(area), GetParam().text));
    }

    // No code page takes part in splitting: after \xB0 the CR LF still ends the line, although
    // normalising in GBK would let that byte take the CR. In "a\r\r\nb" only the second CR belongs
    // to the break, so the first stays as the end of the line "a\r".
    INSTANTIATE_TEST_SUITE_P(Texts, Lines,
        ::testing::Values(LinesCase { "", {} }, LinesCase { "\r\n", { "" } },
            LinesCase { "a", { "a" } }, LinesCase { "a\r\n", { "a" } },
            LinesCase { "a\r\n\r\n", { "a", "" } }, LinesCase { "a\r\nb", { "a", "b" } },
            LinesCase { "\r\n\r\nb", { "", "", "b" } },
            // Lone CRs and LFs, as the user may paste them, are ordinary characters.
            LinesCase { "a\nb\rc", { "a\nb\rc" } }, LinesCase { "a\r\r\nb", { "a\r", "b" } },
            LinesCase { "a\n\r\nb\r", { "a\n", "b\r" } }, LinesCase { "\xB0\r\n", { "\xB0" } },
            LinesCase { std::string(100000, 'x') + "\r\ny", { std::string(100000, 'x'), "y" } }));

    // The end of the document chooses the form. If it is empty or ends with CR LF, each appended
    // line is followed by a break; otherwise each is preceded by one and the buffer's own final
    // break is dropped, so "x" with "a\r\nb\r\n" gives "x\r\na\r\nb".
    struct AppendCase {
        const char* what;
        std::string document;
        std::string buffer;
        std::string result;
    };

    void PrintTo(const AppendCase& item, std::ostream* out) { *out << item.what; }

    class Append : public ::testing::TestWithParam<AppendCase> { };

    TEST_P(Append, WritesTheBufferLinesInTheFormTheDocumentChooses)
    {
        RecordingArea document(GetParam().document);
        RecordingArea buffer(GetParam().buffer);
        AppendLines(document, buffer);
        EXPECT_EQ(ReadText(document), GetParam().result);
        EXPECT_EQ(ReadText(buffer), GetParam().buffer) << "the buffer does not change";
        // The breaks and lines have to reach the document in a single change, not line by line.
        // The bound is not an exact 1 because an empty buffer gives nothing to write.
        EXPECT_LE(document.changes, 1) << "one write";
        EXPECT_EQ(reference::AppendLines(GetParam().document, GetParam().buffer), GetParam().result)
            << "the reference itself";
    }

    // The limit is tested from both sides. For "x" with "a\r\nb" the result is 1 + 2 + 1 + 2 + 1 =
    // 7 bytes: a capacity of 7 must succeed, while 6 (one byte short) and 1 (already full) must
    // fail.
    TEST_P(Append, FailsWithoutChangeWhenTheLinesDoNotFit)
    {
        const std::string& result = GetParam().result;
        RecordingArea full(GetParam().document, result.size());
        AppendLines(full, RecordingArea(GetParam().buffer));
        EXPECT_EQ(ReadText(full), result) << "exactly full is no failure";
        // Going on would also ask for a capacity of one byte less than the document itself needs.
        if (result.size() == GetParam().document.size())
            return; // nothing to write, so nothing that could not fit
        for (const std::size_t capacity : { result.size() - 1, GetParam().document.size() }) {
            RecordingArea document(GetParam().document, capacity);
            EXPECT_EQ(FailureOf([&] { AppendLines(document, RecordingArea(GetParam().buffer)); }),
                "Text exceeds memo capacity");
            EXPECT_EQ(ReadText(document), GetParam().document);
            // Equal text alone would not rule out a write that was undone afterwards; no recorded
            // change shows that the size is checked before anything is written.
            EXPECT_EQ(document.changes, 0);
        }
    }

    // Only a whole CR LF counts as a final break, so a document ending with a lone CR or LF is
    // still open: "x\r" with "a" gives "x\r\r\na". An empty line added to "x" is just the break
    // before it, which leaves "x\r\n", and the next append then takes the other form.
    INSTANTIATE_TEST_SUITE_P(Documents, Append,
        ::testing::Values(AppendCase { "empty buffer", "x", "", "x" },
            AppendCase { "empty buffer after a break", "x\r\n", "", "x\r\n" },
            AppendCase { "empty document", "", "a\r\nb", "a\r\nb\r\n" },
            AppendCase { "after a break, closed buffer", "x\r\n", "a\r\nb\r\n", "x\r\na\r\nb\r\n" },
            AppendCase { "after a break, open buffer", "x\r\n", "a\r\nb", "x\r\na\r\nb\r\n" },
            AppendCase {
                "after a break, empty middle line", "x\r\n", "a\r\n\r\nc", "x\r\na\r\n\r\nc\r\n" },
            AppendCase { "no break, closed buffer", "x", "a\r\nb\r\n", "x\r\na\r\nb" },
            AppendCase { "no break, open buffer", "x", "a\r\nb", "x\r\na\r\nb" },
            AppendCase { "no break, empty middle line", "x", "a\r\n\r\nb", "x\r\na\r\n\r\nb" },
            AppendCase { "only a break", "\r\n", "a\r\n", "\r\na\r\n" },
            AppendCase { "one empty line, after a break", "x\r\n", "\r\n", "x\r\n\r\n" },
            AppendCase { "one empty line, no break", "x", "\r\n", "x\r\n" },
            AppendCase { "two empty lines, no break", "x", "\r\n\r\n", "x\r\n\r\n" },
            AppendCase { "spaces are not empty", " ", "a", " \r\na" },
            // Lone CR or LF at the ends, as the user may have typed them.
            AppendCase { "document ends with a lone CR", "x\r", "a", "x\r\r\na" },
            AppendCase { "document ends with a lone LF", "x\n", "a", "x\n\r\na" },
            AppendCase { "buffer ends with CR CR LF", "x\r\n", "a\r\r\n", "x\r\na\r\r\n" },
            AppendCase { "buffer ends with a lone CR", "x", "a\r", "x\r\na\r" }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    TEST(AppendLines, EqualsAddLineForOneLine)
    {
        for (const std::string document : { "", "x", "x\r\n", "\r\n" }) {
            for (const std::string line : { "", "a", "a\r" }) {
                RecordingArea viaAppend(document);
                // The break makes the line a line even when it is empty: a buffer of "" would hold
                // none and append nothing, whereas AddLine with "" does add one.
                AppendLines(viaAppend, RecordingArea(line + "\r\n"));
                RecordingArea viaAdd(document);
                AddLine(viaAdd, line);
                EXPECT_EQ(ReadText(viaAppend), ReadText(viaAdd)) << document << "|" << line;
            }
        }
    }

    // Source and target are the same object here, so the lines being read lie in the very text
    // that grows. They must come out as they were before the call, and the added line is likewise
    // taken from the document itself.
    TEST(AppendLines, AppendsADocumentToItself)
    {
        ByteTextArea document;
        document.ReplaceText("a\r\nb");
        AppendLines(document, document);
        EXPECT_EQ(ReadText(document), "a\r\nb\r\na\r\nb");
        AddLine(document, ReadText(document).substr(0, 1));
        EXPECT_EQ(ReadText(document), "a\r\nb\r\na\r\nb\r\na");
    }

    TEST(AddLine, FollowsOrPrecedesTheLineWithABreak)
    {
        // An empty line is still a line: it turns "" into "\r\n" and "x" into "x\r\n".
        struct {
            const char* text;
            const char* line;
            const char* result;
        } const cases[]
            = { { "", "a", "a\r\n" }, { "", "", "\r\n" }, { "x\r\n", "a", "x\r\na\r\n" },
                  { "x", "a", "x\r\na" }, { "x", "", "x\r\n" }, { "x\r", "a", "x\r\r\na" } };
        for (const auto& item : cases) {
            RecordingArea area(item.text);
            AddLine(area, item.line);
            EXPECT_EQ(ReadText(area), item.result) << item.text << "|" << item.line;
        }
    }

    TEST(AddLine, FailsWithoutChangeWhenTheLineDoesNotFit)
    {
        // With the break before it, "ab" needs 1 + 2 + 2 = 5 bytes and fails at a capacity of 4,
        // while "a" needs exactly 4 and fits. Adding it to the same area also shows that a failed
        // call leaves the area usable.
        RecordingArea area("x", 4);
        EXPECT_EQ(FailureOf([&] { AddLine(area, "ab"); }), "Text exceeds memo capacity");
        EXPECT_EQ(ReadText(area), "x");
        EXPECT_EQ(area.changes, 0);
        AddLine(area, "a");
        EXPECT_EQ(ReadText(area), "x\r\na");
    }

    // An area whose memory runs out when it grows.
    class ExhaustedArea final : public TextArea {
    public:
        std::string_view Text() const override { return "x"; }
        // The usual capacity lets the size check pass, so that the failure comes from the write
        // itself.
        std::size_t Capacity() const override { return kDefaultTextCapacity; }
        // Both ways of writing throw, so the test does not depend on which one an operation uses.
        void ReplaceText(std::string) override { throw std::bad_alloc(); }
        void AppendText(std::string_view) override { throw std::bad_alloc(); }
        void Clear() override { }
    };

    TEST(OutOfMemory, IsReportedWithItsMessage)
    {
        ExhaustedArea document;
        const RecordingArea buffer("a\r\n");
        EXPECT_EQ(FailureOf([&] { AppendLines(document, buffer); }), "Out of memory");
        EXPECT_EQ(FailureOf([&] { AddLine(document, "a"); }), "Out of memory");
    }

    TEST(ClearText, EmptiesTheText)
    {
        ByteTextArea area;
        area.ReplaceText("a\r\nb");
        ClearText(area);
        EXPECT_EQ(ReadText(area), "");
        // A cleared text has no lines, not one empty line.
        EXPECT_EQ(CountLines(area), 0);
    }

} // namespace
} // namespace plenmor
