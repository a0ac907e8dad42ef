// The undo history: recording, merging and stepping through the user's edits.
#include "UndoHistory.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace plenmor {

namespace {

    // Room for `count` more elements, growing geometrically: reserving the exact size each time
    // would copy the whole vector on every record.
    template <typename T> void ReserveMore(std::vector<T>& elements, std::size_t count)
    {
        const std::size_t needed = elements.size() + count;
        // With 8 elements filling a capacity of 8, one more asks for max(9, 16) = 16.
        if (needed > elements.capacity())
            elements.reserve(std::max(needed, 2 * elements.capacity()));
    }

} // namespace

void UndoHistory::Record(
    UndoAction::Kind kind, std::ptrdiff_t position, std::string&& bytes, bool merge)
{
    const bool redoDropped = done < stepStarts.size();
    const bool continuesGroup = groupDepth > 0 && groupStepBegun;
    // While undone steps remain, the last element of `actions` belongs to one of them, not to the
    // last step done, so nothing may merge into it.
    if (merge && !redoDropped && !sealed && Merge(kind, position, bytes))
        return;
    const bool newStep = !continuesGroup;
    // Read before `stepStarts` is cut, which removes the entry at `done`.
    const std::size_t kept = redoDropped ? stepStarts[done] : actions.size();
    // Room first, so that nothing changes when memory runs out.
    ReserveMore(actions, 1);
    if (newStep)
        ReserveMore(stepStarts, 1);
    actions.resize(kept);
    stepStarts.resize(done);
    if (newStep) {
        // Taken before the action is pushed, so the start is the new action's own index.
        stepStarts.push_back(actions.size());
        ++done;
    }
    actions.push_back(UndoAction { kind, position, std::move(bytes) });
    if (groupDepth > 0)
        groupStepBegun = true;
    sealed = false;
}

// An insert of "ab" at 5 takes in "c" inserted at 7 as "abc". An erase of "x" at 5 takes in "w"
// erased at 4 as "wx" at 4 (backspace), or "y" erased at 5 as "xy" (delete).
bool UndoHistory::Merge(UndoAction::Kind kind, std::ptrdiff_t position, const std::string& bytes)
{
    if (actions.empty() || actions.back().kind != kind)
        return false;
    UndoAction& last = actions.back();
    const auto length = static_cast<std::ptrdiff_t>(last.bytes.size());
    const auto added = static_cast<std::ptrdiff_t>(bytes.size());
    if (kind == UndoAction::Kind::Insert) {
        if (position != last.position + length)
            return false;
        last.bytes.reserve(last.bytes.size() + bytes.size());
        last.bytes.append(bytes);
    } else if (position + added == last.position) {
        // Only reserving can fail here, so it comes before the bytes and the position change
        // together.
        last.bytes.reserve(last.bytes.size() + bytes.size());
        last.bytes.insert(0, bytes);
        last.position = position;
    } else if (position == last.position) {
        last.bytes.reserve(last.bytes.size() + bytes.size());
        last.bytes.append(bytes);
    } else {
        return false;
    }
    return true;
}

void UndoHistory::Reserve(std::size_t count)
{
    ReserveMore(actions, count);
    // All `count` actions go into one step, so room for one start is enough.
    ReserveMore(stepStarts, 1);
}

void UndoHistory::BeginGroup() noexcept
{
    if (groupDepth++ == 0) {
        groupStepBegun = false;
        sealed = true; // the group's first action begins its step
    }
}

void UndoHistory::EndGroup() noexcept
{
    assert(groupDepth > 0);
    --groupDepth;
}

std::span<const UndoAction> UndoHistory::Step(std::size_t step) const noexcept
{
    assert(step < stepStarts.size());
    // Starts {0, 3, 4} over 6 actions give step 1 the range [3, 4) and the last step [4, 6).
    const std::size_t end = step + 1 < stepStarts.size() ? stepStarts[step + 1] : actions.size();
    return std::span<const UndoAction>(actions).subspan(stepStarts[step], end - stepStarts[step]);
}

void UndoHistory::Undone() noexcept
{
    assert(CanUndo() && groupDepth == 0);
    // The actions stay in place for a redo; only the boundary moves.
    --done;
    sealed = true;
}

void UndoHistory::Redone() noexcept
{
    assert(CanRedo() && groupDepth == 0);
    ++done;
    sealed = true;
}

void UndoHistory::Clear() noexcept
{
    std::vector<UndoAction>().swap(actions);
    std::vector<std::size_t>().swap(stepStarts);
    done = 0;
    // A group may still be open: its next action must begin a step again, or no entry in
    // `stepStarts` would cover it.
    groupStepBegun = false;
    sealed = true;
}

} // namespace plenmor
