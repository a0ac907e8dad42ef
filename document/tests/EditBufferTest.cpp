// The edit buffer: its line index through edits that make and break CR LF pairs, its undo
// history, pieces of its own text given back to it, and random edits against a plain model.
#include "document/buffer/EditBuffer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace plenmor {
namespace {

    using Merge = EditBuffer::UndoMerge;

    // The line starts of a text by the definition: 0, and after every "\r\n" found left to right.
    std::vector<Position> NaiveStarts(std::string_view text)
    {
        std::vector<Position> starts { 0 };
        // A plain scan with no index to keep in step with edits. Writing the bound as i + 1 < size
        // keeps it from underflowing on an empty text. Nothing needs skipping after a pair, since
        // its '\n' cannot begin another: "\r\r\n" fails at 0, matches at 1 and gives 3.
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == '\r' && text[i + 1] == '\n')
                starts.push_back(static_cast<Position>(i + 2));
        }
        return starts;
    }

    // Asks the buffer for one line at a time through its public calls, so the result is what a
    // caller would see, in line order, and can be compared with NaiveStarts or a list written by
    // hand.
    std::vector<Position> StartsOf(const EditBuffer& buffer)
    {
        std::vector<Position> starts;
        for (Line line = 0; line < buffer.LineCount(); ++line)
            starts.push_back(buffer.LineStart(line));
        return starts;
    }

    // Assign leaves no undo history, so a test that begins here can count the steps of its own
    // edits alone.
    EditBuffer BufferWith(std::string text)
    {
        EditBuffer buffer;
        buffer.Assign(std::move(text));
        return buffer;
    }

    // The whole of the buffer's view of its lines against the text it holds.
    void ExpectIndexMatches(const EditBuffer& buffer, std::string_view text)
    {
        const std::vector<Position> starts = NaiveStarts(text);
        // This has to be an ASSERT: the loops below index starts by the buffer's line numbers,
        // which is in range only when both lists have the same length. It returns from this helper
        // alone, and the calling test goes on.
        ASSERT_EQ(StartsOf(buffer), starts);
        for (Line line = 0; line < buffer.LineCount(); ++line) {
            // A line ends before its CR LF, so its end is the next start less 2; the last line has
            // no break and ends with the text. For "a\r\nb" the starts are 0 and 3, and the ends
            // are 1 and 4.
            const Position end = line + 1 < buffer.LineCount()
                ? starts[static_cast<std::size_t>(line + 1)] - 2
                : static_cast<Position>(text.size());
            ASSERT_EQ(buffer.LineEnd(line), end) << "line " << line;
        }
        // Line only moves forward as position grows, so the starts are walked once rather than
        // searched for each position.
        Line line = 0;
        for (Position position = 0; position <= static_cast<Position>(text.size()); ++position) {
            while (line + 1 < static_cast<Line>(starts.size())
                && starts[static_cast<std::size_t>(line + 1)] <= position)
                ++line;
            ASSERT_EQ(buffer.LineOf(position), line) << "position " << position;
        }
    }

    // One edit of a small text and what it must leave. Fields that a kind does not use are 0 or
    // empty: None looks at the assigned text as it is, and Append ignores at and length.
    struct IndexCase {
        const char* what;
        std::string text;
        enum Kind { None, Insert, Erase, Replace, Append } kind;
        Position at;
        Position length;
        std::string bytes;
        std::string result;
        // Written out by hand in each case, so a mistake in NaiveStarts cannot hide the same
        // mistake in the buffer.
        std::vector<Position> starts;
    };

    class LineIndex : public ::testing::TestWithParam<IndexCase> { };

    TEST_P(LineIndex, FollowsPairsMadeAndBrokenAtTheEdgesOfAnEdit)
    {
        const IndexCase& c = GetParam();
        EditBuffer buffer = BufferWith(c.text);
        switch (c.kind) {
        case IndexCase::None:
            break;
        case IndexCase::Insert:
            buffer.Insert(c.at, c.bytes);
            break;
        case IndexCase::Erase:
            buffer.Erase(c.at, c.length);
            break;
        case IndexCase::Replace:
            buffer.Replace(c.at, c.length, c.bytes);
            break;
        case IndexCase::Append:
            buffer.Append(c.bytes);
            break;
        }
        // The text comes first and ends the test when wrong, because line starts compared against
        // some other text would tell nothing.
        ASSERT_EQ(buffer.Text(), c.result);
        EXPECT_EQ(StartsOf(buffer), c.starts);
        ExpectIndexMatches(buffer, c.result);
        // None and Append leave nothing to undo. For the other kinds the undo runs the index
        // update in reverse, where a pair the edit made is broken again and one it broke is made
        // again.
        if (buffer.CanUndo()) {
            buffer.Undo();
            EXPECT_EQ(buffer.Text(), c.text) << "undone";
            ExpectIndexMatches(buffer, c.text);
        }
    }

    // The cases lie where a pair can change with an edit's edges. In "a\r\r\nb", replacing the
    // byte at 2 by "\nx\r" breaks the old pair; the CR at 1 then meets the new LF and the new CR
    // meets the old LF, which gives "a\r\nx\r\nb" with starts 0, 3 and 6.
    INSTANTIATE_TEST_SUITE_P(Cases, LineIndex,
        ::testing::Values(
            IndexCase { "empty text has one empty line", "", IndexCase::None, 0, 0, "", "", { 0 } },
            IndexCase { "trailing pair opens an empty last line", "a\r\n", IndexCase::None, 0, 0,
                "", "a\r\n", { 0, 3 } },
            IndexCase {
                "cr cr lf is one break", "\r\r\n", IndexCase::None, 0, 0, "", "\r\r\n", { 0, 3 } },
            IndexCase { "lf cr is no break", "\n\r", IndexCase::None, 0, 0, "", "\n\r", { 0 } },
            IndexCase { "lf after a cr makes a pair", "a\rb", IndexCase::Insert, 2, 0, "\n",
                "a\r\nb", { 0, 3 } },
            IndexCase { "cr before an lf makes a pair", "a\nb", IndexCase::Insert, 1, 0, "\r",
                "a\r\nb", { 0, 3 } },
            IndexCase { "byte between cr and lf breaks the pair", "a\r\nb", IndexCase::Insert, 2, 0,
                "x", "a\rx\nb", { 0 } },
            IndexCase { "pair between cr and lf", "a\r\nb", IndexCase::Insert, 2, 0, "\r\n",
                "a\r\r\n\nb", { 0, 4 } },
            IndexCase { "lf between cr and lf keeps the first pair", "\r\n", IndexCase::Insert, 1,
                0, "\n", "\r\n\n", { 0, 2 } },
            IndexCase { "cr between cr and lf keeps the second pair", "\r\n", IndexCase::Insert, 1,
                0, "\r", "\r\r\n", { 0, 3 } },
            IndexCase { "lf..cr between cr and lf makes two pairs", "\r\n", IndexCase::Insert, 1, 0,
                "\nx\r", "\r\nx\r\n", { 0, 2, 5 } },
            IndexCase { "insert at the start moves every line", "\r\n\r\n", IndexCase::Insert, 0, 0,
                "ab", "ab\r\n\r\n", { 0, 4, 6 } },
            IndexCase { "cr at the start before an lf", "\nab", IndexCase::Insert, 0, 0, "\r",
                "\r\nab", { 0, 2 } },
            IndexCase { "erasing what parts cr and lf joins them", "a\rxy\nb", IndexCase::Erase, 2,
                2, "", "a\r\nb", { 0, 3 } },
            IndexCase {
                "erasing the cr of a pair", "a\r\nb", IndexCase::Erase, 1, 1, "", "a\nb", { 0 } },
            IndexCase {
                "erasing the lf of a pair", "a\r\nb", IndexCase::Erase, 2, 1, "", "a\rb", { 0 } },
            IndexCase { "erasing a whole pair", "a\r\nb", IndexCase::Erase, 1, 2, "", "ab", { 0 } },
            IndexCase { "erasing across two pairs joins their ends", "\r\n\r\n", IndexCase::Erase,
                1, 2, "", "\r\n", { 0, 2 } },
            IndexCase {
                "erasing the last lf", "ab\r\n", IndexCase::Erase, 3, 1, "", "ab\r", { 0 } },
            IndexCase {
                "erasing to the end", "a\r\nb\r\nc", IndexCase::Erase, 2, 5, "", "a\r", { 0 } },
            IndexCase { "erasing everything", "a\r\nb\r\n", IndexCase::Erase, 0, 6, "", "", { 0 } },
            IndexCase { "replacing makes pairs with both neighbours", "a\r\r\nb",
                IndexCase::Replace, 2, 1, "\nx\r", "a\r\nx\r\nb", { 0, 3, 6 } },
            IndexCase { "appending completes a pair", "a\r", IndexCase::Append, 0, 0, "\nb",
                "a\r\nb", { 0, 3 } },
            IndexCase { "appending to a trailing pair", "a\r\n", IndexCase::Append, 0, 0,
                "\r\n\n\r", "a\r\n\r\n\n\r", { 0, 3, 5 } }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    TEST(EditBufferUndo, RunOfTypingIsOneStepAndReportsWhereItWas)
    {
        EditBuffer buffer = BufferWith("xy");
        // Each insert begins where the one before it ended, at 1, 2 and 3, and asks to join it;
        // both are needed for the run to become one step.
        buffer.Insert(1, "a", Merge::WithPrevious);
        buffer.Insert(2, "b", Merge::WithPrevious);
        buffer.Insert(3, "\r\n", Merge::WithPrevious);
        ASSERT_EQ(buffer.Text(), "xab\r\ny");
        const EditBuffer::ChangedRange undone = buffer.Undo();
        EXPECT_EQ(buffer.Text(), "xy");
        // An undone insert leaves nothing in its place, so the range is empty and marks the point
        // where the typing began.
        EXPECT_EQ(undone.start, 1);
        EXPECT_EQ(undone.end, 1);
        EXPECT_FALSE(buffer.CanUndo());
        const EditBuffer::ChangedRange redone = buffer.Redo();
        EXPECT_EQ(buffer.Text(), "xab\r\ny");
        EXPECT_EQ(redone.start, 1);
        // The redone range covers the whole run, 4 bytes from position 1, with the line break
        // counted as two.
        EXPECT_EQ(redone.end, 5);
        ExpectIndexMatches(buffer, "xab\r\ny");
    }

    TEST(EditBufferUndo, OnlyAdjacentEditsOfOneKindMerge)
    {
        struct Case {
            const char* what;
            std::function<void(EditBuffer&)> edits;
            // The length of this list is the number of steps the edits must have made, since after
            // the last entry the buffer must have nothing more to undo.
            std::vector<std::string> undone; // the text after each undo
        };
        const Case cases[] = {
            { "backspaces",
                [](EditBuffer& b) {
                    // The second erase ends where the first began: 'e' at 4 goes, then 'd' at 3,
                    // as when deleting backwards.
                    b.Erase(4, 1, Merge::WithPrevious);
                    b.Erase(3, 1, Merge::WithPrevious);
                },
                { "abcdef" } },
            { "deletes",
                [](EditBuffer& b) {
                    // Both erases are at 1, because the text after the first one moves up: 'b'
                    // goes, then 'c'.
                    b.Erase(1, 1, Merge::WithPrevious);
                    b.Erase(1, 1, Merge::WithPrevious);
                },
                { "abcdef" } },
            { "insert elsewhere",
                [](EditBuffer& b) {
                    // After "x" at 1, only an insert touching it could join; 4 is away from it, so
                    // asking to merge is not enough.
                    b.Insert(1, "x", Merge::WithPrevious);
                    b.Insert(4, "y", Merge::WithPrevious);
                },
                { "axbcdef", "abcdef" } },
            { "erase after insert",
                [](EditBuffer& b) {
                    // The erase removes just the "x" and the text is "abcdef" again, yet the two
                    // do not cancel out: the first undo brings the "x" back and the second removes
                    // it.
                    b.Insert(1, "x", Merge::WithPrevious);
                    b.Erase(1, 1, Merge::WithPrevious);
                },
                { "axbcdef", "abcdef" } },
            { "new step asked",
                [](EditBuffer& b) {
                    // The second insert does adjoin the first, so it is the NewStep argument alone
                    // that keeps them apart.
                    b.Insert(1, "x", Merge::WithPrevious);
                    b.Insert(2, "y", Merge::NewStep);
                },
                { "axbcdef", "abcdef" } },
            { "typing after a replace joins it",
                [](EditBuffer& b) {
                    // The replace leaves "axef" and the typing goes on at 2, right after its "x",
                    // so one undo takes back both.
                    b.Replace(1, 3, "x");
                    b.Insert(2, "y", Merge::WithPrevious);
                },
                { "abcdef" } },
            { "group with a nested group",
                [](EditBuffer& b) {
                    // The end of the inner group must not close the step, as the insert of "3"
                    // after it still belongs to the outer one. The text goes "1abcdef", "1abef",
                    // "1abef2", "31abef2", and one undo takes it all back.
                    UndoGroup outer(b);
                    b.Insert(0, "1");
                    {
                        UndoGroup inner(b);
                        b.Erase(3, 2);
                        b.Insert(5, "2");
                    }
                    b.Insert(0, "3");
                },
                { "abcdef" } },
            { "typing does not join a closed group",
                [](EditBuffer& b) {
                    {
                        // The group ends with this inner block, before the next insert. That
                        // insert adjoins the "x" and asks to merge, but a finished group stays a
                        // step as it was closed.
                        UndoGroup group(b);
                        b.Insert(1, "x");
                    }
                    b.Insert(2, "y", Merge::WithPrevious);
                },
                { "axbcdef", "abcdef" } },
            { "empty group adds no step",
                [](EditBuffer& b) {
                    b.Insert(0, "x");
                    // The group opens after the insert and ends with the lambda without an edit
                    // inside it. Had it left an empty step, the first undo would return
                    // "axbcdef"-like unchanged text and the final CanUndo check would fail.
                    UndoGroup group(b);
                },
                { "abcdef" } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EditBuffer buffer = BufferWith("abcdef");
            c.edits(buffer);
            for (const std::string& expected : c.undone) {
                ASSERT_TRUE(buffer.CanUndo());
                buffer.Undo();
                EXPECT_EQ(buffer.Text(), expected);
            }
            EXPECT_FALSE(buffer.CanUndo());
        }
    }

    TEST(EditBufferUndo, UndoneStepsGoWhenANewEditComesAndNeverTakeMerges)
    {
        EditBuffer buffer;
        buffer.Insert(0, "ab");
        // This adjoins the insert before it but does not ask to merge, so it is a separate step
        // and the undo below takes back "cd" alone.
        buffer.Insert(2, "cd");
        buffer.Undo();
        ASSERT_TRUE(buffer.CanRedo());
        // Position 2 is the end of "ab", so by place and kind this insert could join that step;
        // only the undo in between prevents it.
        buffer.Insert(2, "x", Merge::WithPrevious);
        EXPECT_FALSE(buffer.CanRedo());
        buffer.Undo();
        EXPECT_EQ(buffer.Text(), "ab") << "the insert after an undo is a step of its own";
        buffer.Undo();
        EXPECT_EQ(buffer.Text(), "");
        // Two undos have emptied the text, and this brings back "ab" rather than "abx", because
        // the redo list is walked from the oldest undone step.
        buffer.Redo();
        buffer.Insert(2, "y", Merge::WithPrevious);
        buffer.Undo();
        EXPECT_EQ(buffer.Text(), "ab") << "nor joins a step redone";
    }

    TEST(EditBufferUndo, WritesOfTheTextOperationsEndTheHistory)
    {
        const std::function<void(EditBuffer&)> writes[] = {
            [](EditBuffer& b) { b.Assign("new"); },
            [](EditBuffer& b) { b.AssignWith(3, [](char* out) { std::memcpy(out, "new", 3); }); },
            [](EditBuffer& b) { b.Append("\r\nmore"); },
            [](EditBuffer& b) { b.AppendJoined("\r\n", "more"); },
            [](EditBuffer& b) { b.Clear(); },
            [](EditBuffer& b) { b.ClearHistory(); },
        };
        for (std::size_t i = 0; i < std::size(writes); ++i) {
            SCOPED_TRACE(i);
            EditBuffer buffer;
            // Two inserts and one undo leave a step on each side, so the checks that both are gone
            // after the write mean something.
            buffer.Insert(0, "ab");
            buffer.Insert(2, "cd");
            buffer.Undo();
            const std::uint64_t revision = buffer.Revision();
            // A copy, since the write below changes the bytes that a view would point to.
            const std::string before(buffer.Text());
            writes[i](buffer);
            EXPECT_FALSE(buffer.CanUndo());
            EXPECT_FALSE(buffer.CanRedo());
            // Compares two booleans: the revision must move exactly when the text does.
            // ClearHistory is the one write here that leaves the text alone, so it must leave the
            // revision alone too.
            EXPECT_EQ(buffer.Revision() != revision, buffer.Text() != before);
            ExpectIndexMatches(buffer, std::string(buffer.Text()));
        }
    }

    // Pieces of the buffer's own text, taken with the gap on either side, given back to it.
    TEST(EditBufferAliasing, PiecesOfItsOwnTextAreCopiedFirst)
    {
        const std::string start = "0123\r\n4567\r\n89";
        struct Case {
            const char* what;
            std::function<void(EditBuffer&)> edit;
            std::string result;
        };
        // RangeView takes a start and a length. In the overlapping case the piece is the 8 bytes
        // from 4, "\r\n4567\r\n", and it replaces the 6 bytes from 2, "23\r\n45". Part of the
        // source is therefore being overwritten, and the result is right only if the piece is
        // copied before anything moves.
        const Case cases[] = {
            { "insert a piece before itself", [](EditBuffer& b) { b.Insert(0, b.RangeView(4, 6)); },
                "\r\n4567" + start },
            { "insert a piece after itself", [](EditBuffer& b) { b.Insert(14, b.RangeView(0, 4)); },
                start + "0123" },
            { "insert the whole text into itself", [](EditBuffer& b) { b.Insert(5, b.Text()); },
                "0123\r" + start + "\n4567\r\n89" },
            { "replace with an overlapping piece",
                [](EditBuffer& b) { b.Replace(2, 6, b.RangeView(4, 8)); },
                "01\r\n4567\r\n67\r\n89" },
            { "append the whole text", [](EditBuffer& b) { b.Append(b.Text()); }, start + start },
            { "append two pieces",
                [](EditBuffer& b) { b.AppendJoined(b.Text(), b.RangeView(3, 2)); },
                start + start + "3\r" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EditBuffer buffer = BufferWith(start);
            buffer.Insert(7, "x"); // a gap in the middle
            // Taking the "x" out again restores the text but leaves the last edit at 7, inside
            // "4567", so several of the pieces reach across that place.
            buffer.Erase(7, 1);
            c.edit(buffer);
            EXPECT_EQ(buffer.Text(), c.result);
            ExpectIndexMatches(buffer, c.result);
        }
    }

    TEST(EditBufferMemory, AssignSizesExactlyAndClearGivesBackALargeText)
    {
        EditBuffer buffer;
        const std::size_t size = std::size_t { 16 } << 20;
        // 62 letters and a break make 64 bytes, which divides the 16 MiB evenly, so the copies
        // below end exactly at the end of the room given.
        const std::string line = std::string(62, 'x') + "\r\n";
        buffer.AssignWith(size, [&](char* out) {
            for (std::size_t i = 0; i < size; i += line.size())
                std::memcpy(out + i, line.data(), line.size());
        });
        // 16 MiB in lines of 64 bytes is 262144 lines, and the last break opens one more, empty
        // line.
        EXPECT_EQ(buffer.LineCount(), static_cast<Line>(size / line.size() + 1));
        // The text, a small gap, and the index of 8 bytes a line.
        EXPECT_LT(buffer.Footprint(), size + size / 32 + size / line.size() * 8);
        buffer.Clear();
        // The limit is half of the 16 MiB just held, so Clear must release the text's room and not
        // merely set its length to zero.
        EXPECT_LT(buffer.Footprint(), std::size_t { 8 } << 20);
        EXPECT_EQ(buffer.LineCount(), 1);
        EXPECT_EQ(buffer.Length(), 0);
    }

    // The address space the process holds now, in bytes.
    std::size_t AddressSpace()
    {
        // The first number in statm is the total size of the process in pages, so it is multiplied
        // by the page size. If the file cannot be read, pages stays 0 and so does the result.
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    }

    // Writes that need more memory than the process may have fail with std::bad_alloc and leave
    // the text, its lines and the history as they were. Run in a child whose address space is
    // limited; AddressSanitizer's shadow memory rules such a limit out.
    TEST(EditBufferMemory, OutOfMemoryLeavesTheBufferAsItWas)
    {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "an address space limit cannot be set under AddressSanitizer";
#endif
        // 16777216 pieces of 4 bytes make 64 MiB. It is built before the limit is set, so its own
        // memory is already counted in the space held then.
        const std::string large = [] {
            std::string made;
            for (int i = 0; i < (64 << 20) / 4; ++i)
                made += "ab\r\n";
            return made;
        }();
        const std::function<void(EditBuffer&)> writes[] = {
            [&](EditBuffer& b) { b.Append(large); },
            [&](EditBuffer& b) { b.AppendJoined("\n", large); },
            [&](EditBuffer& b) { b.Insert(5, large); },
            [&](EditBuffer& b) { b.Replace(5, 3, large); },
            [&](EditBuffer& b) {
                b.AssignWith(
                    large.size(), [&](char* out) { std::memcpy(out, large.data(), large.size()); });
            },
        };
        const std::string result = testing::RunInChild([&] {
            std::string report;
            // The insert gives the buffer a step to undo, so that losing the history in a failed
            // write would show. The CR CR LF gives the index a break that is easily misplaced.
            EditBuffer buffer = BufferWith("line\r\r\nline\r\n");
            buffer.Insert(4, "x");
            const std::string text(buffer.Text());
            const std::vector<Position> starts = StartsOf(buffer);
            // 48 MiB more than is held now: too little for another 64 MiB, but enough for the
            // small vectors and strings the checks allocate. Only the soft limit is lowered.
            const rlimit limit { AddressSpace() + (std::size_t { 48 } << 20), RLIM_INFINITY };
            ::setrlimit(RLIMIT_AS, &limit);
            for (const auto& write : writes) {
                // Read anew before each write, as every write must leave the revision as it found
                // it, whatever the one before did.
                const std::uint64_t revision = buffer.Revision();
                try {
                    write(buffer);
                    report += "done ";
                } catch (const std::bad_alloc&) {
                    report += "failed ";
                }
                // Checked after a write that succeeds as well as one that fails, against the text
                // and lines from before the first write. All five therefore run on the same
                // buffer, and damage left by one shows at once.
                if (buffer.Text() != text || StartsOf(buffer) != starts || !buffer.CanUndo()
                    || buffer.Revision() != revision)
                    report += "changed ";
            }
            return report;
        });
        // The child's findings come back as text, one word for each write in order, so the
        // comparison shows which write went wrong.
        EXPECT_EQ(result, "failed failed failed failed failed ");
    }

    // Undo and redo only return to states the buffer held, in room it still has: they work when
    // no memory is left. The text's index is full to the last line after Assign; erasing "\n\r"
    // out of "\r\n\r\n" takes two lines and makes one, and undoing that puts the two back
    // into the room of the one.
    TEST(EditBufferMemory, UndoAndRedoNeedNoMemory)
    {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "an address space limit cannot be set under AddressSanitizer";
#endif
        const std::string result = testing::RunInChild([] {
            EditBuffer buffer;
            std::string text;
            for (int i = 0; i < (4 << 20); ++i)
                text += "\r\n";
            buffer.Assign(std::move(text));
            buffer.Erase(1, 2);
            // The text ends in "\r\n\r\n"; erasing the last 3 bytes leaves a lone CR and takes
            // away two more breaks. It is at the far end from the first erase, so undoing both
            // also has to move between the two ends of the text.
            buffer.Erase(buffer.Length() - 3, 3);
            const Line lines = buffer.LineCount();
            // 4 MiB is half of what the 8 MiB text alone takes, so an undo or redo that made a
            // fresh copy of it would run out.
            const rlimit limit { AddressSpace() + (std::size_t { 4 } << 20), RLIM_INFINITY };
            ::setrlimit(RLIMIT_AS, &limit);
            std::string report;
            try {
                while (buffer.CanUndo())
                    buffer.Undo();
                // 4194304 breaks make one line more than that. A wrong count is reported as a word
                // of its own, apart from running out of memory.
                report += buffer.LineCount() == (4 << 20) + 1 ? "undone " : "wrong ";
                while (buffer.CanRedo())
                    buffer.Redo();
                report += buffer.LineCount() == lines ? "redone" : "wrong";
            } catch (const std::bad_alloc&) {
                report += "out of memory";
            }
            return report;
        });
        EXPECT_EQ(result, "undone redone");
    }

    // Random edits, undos and redos against a plain string; after each step the text (as it lies
    // in two pieces, and made whole), every line start and every position's line must agree
    // with it.
    class RandomEdits {
    public:
        // The seed fixes the whole run of choices, so a failure can be repeated from the seed in
        // its trace.
        explicit RandomEdits(std::uint64_t seed)
            : engine(seed)
        {
        }

        void Run(int steps)
        {
            for (int step = 0; step < steps; ++step) {
                SCOPED_TRACE(::testing::Message() << "step " << step);
                // Gives 0 to 12, and 12 falls to the default case. Inserts, erases and undos have
                // two numbers each, so they come up twice as often as a replace or a redo.
                Apply(Below(13));
                // The pieces as they lie first: Text() then closes the gap.
                const auto [before, after] = buffer.Pieces();
                ASSERT_EQ(std::string(before) + std::string(after), model);
                ASSERT_EQ(buffer.Text(), model);
                ExpectIndexMatches(buffer, model);
                // A fatal failure in a helper returns from that helper only. Without this check
                // the run would go on with a buffer and a model that no longer agree, and each
                // later step would fail too.
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }

    private:
        // Gives 0 to bound - 1, so bound must be at least 1. Callers that draw from a size add 1,
        // which keeps the call valid for an empty text and lets the end itself be drawn.
        Position Below(Position bound)
        {
            return std::uniform_int_distribution<Position>(0, bound - 1)(engine);
        }

        Position Size() const { return static_cast<Position>(model.size()); }

        // Bytes rich in CR and LF, with high bytes and NUL among the letters.
        std::string Bytes()
        {
            // The length is given because the string ends in a NUL, which would otherwise be cut
            // off. Six of the ten bytes are CR or LF, so pairs are often made and broken.
            static constexpr std::string_view alphabet("\r\n\r\n\r\na\x81\xff\0", 10);
            // One time in four the length is 1 to 40 bytes, otherwise 1 to 5; it is not 0.
            std::string bytes(static_cast<std::size_t>(Below(Below(4) == 0 ? 40 : 5) + 1), ' ');
            for (char& byte : bytes)
                byte = alphabet[static_cast<std::size_t>(Below(alphabet.size()))];
            return bytes;
        }

        void Apply(Position choice)
        {
            const Position at = Below(Size() + 1);
            // At most 8 bytes and no more than are left after at, so at + length stays within the
            // text. It can be 0, which tries edits that remove nothing.
            const Position length = Below(std::min<Position>(Size() - at, 8) + 1);
            switch (choice) {
            case 0:
            case 1: {
                // Drawn once, outside the two lambdas, so that the buffer and the model get the
                // same bytes.
                const std::string bytes = Bytes();
                Edit([&] { buffer.Insert(at, bytes); },
                    [&](std::string& text) { text.insert(static_cast<std::size_t>(at), bytes); });
                break;
            }
            case 2:
            case 3:
                Edit([&] { buffer.Erase(at, length); },
                    [&](std::string& text) {
                        text.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
                    });
                break;
            case 4: {
                const std::string bytes = Bytes();
                Edit([&] { buffer.Replace(at, length, bytes); },
                    [&](std::string& text) {
                        text.replace(
                            static_cast<std::size_t>(at), static_cast<std::size_t>(length), bytes);
                    });
                break;
            }
            case 5: { // a piece of its own text inserted elsewhere
                const Position to = Below(Size() + 1);
                // The model needs a copy taken before the change, while the buffer is handed a
                // view into itself and has to cope with that.
                const std::string piece
                    = model.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
                Edit([&] { buffer.Insert(to, buffer.RangeView(at, length)); },
                    [&](std::string& text) { text.insert(static_cast<std::size_t>(to), piece); });
                break;
            }
            case 6: { // a group of two edits far apart
                const std::string bytes = Bytes();
                Edit(
                    [&] {
                        UndoGroup group(buffer);
                        buffer.Insert(at, bytes);
                        // The length is cut to the text here for the buffer, while
                        // std::string::erase does the same for the model by itself. Both edits are
                        // recorded by Edit as one pair of texts, so one later undo must take back
                        // both.
                        buffer.Erase(0, std::min<Position>(buffer.Length(), 3));
                    },
                    [&](std::string& text) {
                        text.insert(static_cast<std::size_t>(at), bytes);
                        text.erase(0, 3);
                    });
                break;
            }
            case 7:
            case 8:
                if (buffer.CanUndo())
                    Step(undo, redo, [this] { return buffer.Undo(); });
                break;
            case 9:
                if (buffer.CanRedo())
                    Step(redo, undo, [this] { return buffer.Redo(); });
                break;
            case 10:
                // Acts only one time in eight, because it ends the history; more often, and the
                // undo stack would seldom grow deep.
                if (Below(8) == 0) {
                    const std::string bytes = Bytes();
                    buffer.AppendJoined(bytes, buffer.RangeView(at, length));
                    model += bytes
                        + model.substr(
                            static_cast<std::size_t>(at), static_cast<std::size_t>(length));
                    // AppendJoined drops the buffer's steps, so the model's stacks go with them;
                    // otherwise their tops would no longer be the buffer's next undo and redo.
                    undo.clear();
                    redo.clear();
                }
                break;
            case 11: { // readying for an edit, whole or in steps, changes nothing that can be read
                const std::uint64_t revision = buffer.Revision();
                if (Below(2) == 0)
                    buffer.PrepareEditAt(at);
                else
                    buffer.PrepareEditAt(at, 1 + Below(16));
                // The model is left as it is, so the checks in Run after this step also show that
                // the text and its lines have not changed.
                EXPECT_EQ(buffer.Revision(), revision);
                break;
            }
            default:
                // Assign replaces the whole text and ends the history, so it is kept to one time
                // in thirty of this choice.
                if (Below(30) == 0) {
                    const std::string bytes = Bytes();
                    buffer.Assign(bytes);
                    model = bytes;
                    undo.clear();
                    redo.clear();
                }
                break;
            }
        }

        template <typename Change, typename ModelChange>
        void Edit(const Change& change, const ModelChange& modelChange)
        {
            const std::string before = model;
            const std::uint64_t revision = buffer.Revision();
            change();
            modelChange(model);
            // The revision decides, not the text: a replace by equal bytes leaves the same text,
            // and comparing texts could not tell whether the buffer holds a new step. When nothing
            // was recorded, the steps to redo stay.
            if (buffer.Revision() != revision) { // a step was recorded
                undo.emplace_back(before, model);
                redo.clear();
            }
        }

        // Undo or redo: the model takes the text from the other end of the step, which moves
        // from one stack to the other.
        template <typename BufferStep>
        void Step(std::vector<std::pair<std::string, std::string>>& from,
            std::vector<std::pair<std::string, std::string>>& to, const BufferStep& step)
        {
            const std::string before = model;
            const bool undoing = &from == &undo;
            // Must be asked before the step is taken: it gives the next step's place in the text
            // as it is now, while the range returned by the step is a place in the text it leaves.
            const EditBuffer::ChangedRange target = undoing ? buffer.ToUndo() : buffer.ToRedo();
            // A pair keeps its order on both stacks, the text before the edit first, so undo reads
            // first and redo reads second.
            model = undoing ? from.back().first : from.back().second;
            to.push_back(from.back());
            from.pop_back();
            const EditBuffer::ChangedRange range = step();
            ExpectChangedRange(before, range);
            // What the step was to replace, replaced by what it left changed, is the new text.
            ASSERT_LE(0, target.start);
            ASSERT_LE(target.start, target.end);
            ASSERT_LE(static_cast<std::size_t>(target.end), before.size());
            // Say "ab" was typed into "xy" at 1 and is undone: the target is 1 to 3 in "xaby" and
            // the range is 1 to 1 in "xy", so "x", nothing and "y" make the new text.
            EXPECT_EQ(model,
                before.substr(0, static_cast<std::size_t>(target.start))
                    + model.substr(static_cast<std::size_t>(range.start),
                        static_cast<std::size_t>(range.end - range.start))
                    + before.substr(static_cast<std::size_t>(target.end)));
        }

        // Outside the reported range the text is as it was before the step.
        void ExpectChangedRange(const std::string& before, EditBuffer::ChangedRange range)
        {
            ASSERT_LE(0, range.start);
            ASSERT_LE(range.start, range.end);
            ASSERT_LE(range.end, Size());
            const auto start = static_cast<std::size_t>(range.start);
            // Counted from the end, because a step can change the length: the bytes after the
            // range keep their distance from the end of the text, not from its start.
            const std::size_t suffix = model.size() - static_cast<std::size_t>(range.end);
            // The unchanged head and tail must both fit in the old text without overlapping. For
            // "xaby" becoming "xy" with the range 1 to 1 they are 1 byte each, and 2 is within 4.
            ASSERT_LE(start + suffix, before.size());
            EXPECT_EQ(model.substr(0, start), before.substr(0, start));
            EXPECT_EQ(model.substr(model.size() - suffix), before.substr(before.size() - suffix));
        }

        std::mt19937_64 engine;
        EditBuffer buffer;
        std::string model;
        std::vector<std::pair<std::string, std::string>> undo; // texts before and after a step
        // Holds pairs in the same order as undo, so a step moves between the stacks unchanged. The
        // top of each must match the buffer's next step in that direction.
        std::vector<std::pair<std::string, std::string>> redo;
    };

    TEST(EditBufferRandomised, AgreesWithAPlainStringThroughEditsUndoAndRedo)
    {
        for (std::uint64_t seed = 1; seed <= 100; ++seed) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed);
            // Each seed starts with an empty buffer and an empty model, 40000 steps over all
            // seeds. The loop stops at the first seed with any failure, fatal or not, so the
            // report stays with one run.
            RandomEdits(seed).Run(400);
            if (HasFailure())
                return;
        }
    }

} // namespace
} // namespace plenmor
