// Where each line of a text starts, kept up to date through edits with a lazily applied shift.
#pragma once

#include "SplitVector.h"

#include <cstddef>

namespace plenmor {

using Position = std::ptrdiff_t; // a byte offset into the text
using Line = std::ptrdiff_t; // a line number, 0-based

// The start positions of lines 0 .. Count() - 1, strictly increasing, line 0 starting at 0.
//
// An edit moves every later line by the same amount. Rather than adding it to each of them, the
// index keeps one pending shift ("step") for all lines after `stepLine`, and folds it into the
// stored values only as far as the next edit needs: so typing near the start of a document of
// millions of lines touches a handful of entries, and a run of edits moving down the document
// touches each line once.
class LineStarts {
public:
    // Never 0: the empty text has one empty line.
    Line Count() const noexcept { return starts.Length() + 1; }

    // 0 <= line < Count()
    Position Start(Line line) const noexcept
    {
        if (line == 0)
            return 0;
        const Position stored = starts.ValueAt(line - 1);
        return line > stepLine ? stored + step : stored;
    }

    // The last line starting at or before `position` (>= 0).
    Line LineOf(Position position) const noexcept;

    // Makes sure `count` more lines fit without allocating.
    void EnsureRoom(Line count) { starts.EnsureRoom(count); }
    // The same, for the index of a whole text, with no room to spare.
    void EnsureExactRoom(Line count) { starts.EnsureExactRoom(count); }

    // Readies the index for lines inserted after line `line`: the ones after it move nothing.
    // Moves at most `most` (> 0) entries a call; true once ready.
    bool PrepareInsertAfter(Line line, Line most) noexcept
    {
        return starts.MoveGapToward(line, most);
    }

    // Inserts lines starting at `positions[0 .. count)` (increasing, in the text as it will be
    // once the edit is done) before line `line` (1 <= line <= Count()).
    void Insert(Line line, const Position* positions, Line count);

    // Removes lines [line, line + count), 1 <= line.
    void Erase(Line line, Line count) noexcept;

    // Moves the starts of lines `line` .. Count() - 1 by `delta` bytes.
    void Shift(Line line, Position delta) noexcept;

    // One line starting at 0, keeping the block unless it is large.
    void Reset() noexcept;

    // The memory the index holds, in bytes.
    std::size_t Footprint() const noexcept
    {
        return static_cast<std::size_t>(starts.Capacity()) * sizeof(Position);
    }

    void Swap(LineStarts& other) noexcept;

private:
    // Folds the step into the stored values of lines (stepLine, line].
    void ApplyStepUpTo(Line line) noexcept;
    // Takes the step back out of the stored values of lines (line, stepLine].
    void TakeStepBackTo(Line line) noexcept;

    // The starts of lines 1 .. Count() - 1 (line 0 always starts at 0, so the index of the empty
    // text holds no memory).
    // invariant: Start(i) == starts[i - 1] + (i > stepLine ? step : 0); 0 <= stepLine < Count()
    SplitVector<Position> starts;
    Line stepLine = 0;
    Position step = 0;
};

} // namespace plenmor
