// The line-start index: inserting, removing and shifting lines with a pending step.
#include "LineStarts.h"

#include <algorithm>
#include <cassert>

namespace plenmor {

namespace {

    // A cleared index keeps its block up to this many lines (256 KiB).
    constexpr Line kKeptLines = 32 * 1024;

} // namespace

Line LineStarts::LineOf(Position position) const noexcept
{
    assert(position >= 0);
    Line low = 0;
    Line high = Count() - 1;
    while (low < high) {
        const Line middle = low + (high - low + 1) / 2;
        if (Start(middle) <= position)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

void LineStarts::Insert(Line line, const Position* positions, Line count)
{
    assert(line >= 1 && line <= Count() && count >= 0);
    if (count == 0)
        return;
    if (line <= stepLine || step == 0) {
        // The new lines land before the step (and push it on), or there is none: they are
        // stored as they are.
        starts.Insert(line - 1, positions, count);
        if (line <= stepLine)
            stepLine += count;
        return;
    }
    // After the step every value is stored without it; done in pieces to keep the copy small.
    constexpr Line kPiece = 256;
    Position stored[kPiece];
    for (Line done = 0; done < count;) {
        const Line piece = std::min(kPiece, count - done);
        for (Line i = 0; i < piece; ++i)
            stored[i] = positions[done + i] - step;
        try {
            starts.Insert(line - 1 + done, stored, piece);
        } catch (...) {
            starts.Erase(line - 1, done);
            throw;
        }
        done += piece;
    }
}

void LineStarts::Erase(Line line, Line count) noexcept
{
    assert(line >= 1 && count >= 0 && line + count <= Count());
    if (count == 0)
        return;
    // Lines up to the step that go take the step back with them, to the last line kept before.
    if (line <= stepLine)
        stepLine = std::max(line - 1, stepLine - count);
    starts.Erase(line - 1, count);
    if (stepLine >= Count() - 1) {
        stepLine = Count() - 1;
        step = 0;
    }
}

void LineStarts::Shift(Line line, Position delta) noexcept
{
    assert(line >= 1);
    if (line >= Count() || delta == 0)
        return;
    const Line before = line - 1; // the step is to cover the lines after this one
    if (step == 0) {
        stepLine = before;
        step = delta;
    } else if (before >= stepLine) {
        ApplyStepUpTo(before);
        step += delta;
    } else if (before >= stepLine - Count() / 10) {
        // Close behind the step: taking it back over a few lines beats folding it into the rest.
        TakeStepBackTo(before);
        step += delta;
    } else {
        ApplyStepUpTo(Count() - 1);
        stepLine = before;
        step = delta;
    }
    if (step == 0)
        stepLine = Count() - 1;
}

void LineStarts::ApplyStepUpTo(Line line) noexcept
{
    // Stored index i holds line i + 1: lines (stepLine, line] are stored at [stepLine, line).
    starts.AddToRange(stepLine, line, step);
    stepLine = line;
    if (stepLine == Count() - 1)
        step = 0;
}

void LineStarts::TakeStepBackTo(Line line) noexcept
{
    starts.AddToRange(line, stepLine, -step);
    stepLine = line;
}

void LineStarts::Reset() noexcept
{
    starts.Clear(kKeptLines);
    stepLine = 0;
    step = 0;
}

void LineStarts::Swap(LineStarts& other) noexcept
{
    starts.Swap(other.starts);
    std::swap(stepLine, other.stepLine);
    std::swap(step, other.step);
}

} // namespace plenmor
