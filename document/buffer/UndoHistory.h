// The undo history of the user's edits: steps of inserts and erases, with runs of typing merged.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace plenmor {

// One edit as made: `bytes` inserted at `position`, or erased from there.
struct UndoAction {
    enum class Kind { Insert, Erase };
    Kind kind;
    std::ptrdiff_t position;
    std::string bytes;
};

// Steps of actions: Undo takes back the last step done, Redo makes the last step undone again.
// A new action drops the steps undone. Every change here either completes or, when memory runs
// out, leaves the history as it was.
class UndoHistory {
public:
    // Records an action just made. With `merge`, it joins the last action when it goes on from
    // it: an insert right after the last insert, an erase ending where the last erase started
    // (backspace) or starting where it started (delete). Otherwise it begins a new step, unless
    // a group is open whose step has begun.
    void Record(UndoAction::Kind kind, std::ptrdiff_t position, std::string&& bytes, bool merge);

    // Makes room for `count` more actions in one step, so that recording them cannot fail.
    void Reserve(std::size_t count);

    // Actions recorded between these calls (nestable) form one step. An empty group adds none.
    void BeginGroup() noexcept;
    void EndGroup() noexcept;
    bool InGroup() const noexcept { return groupDepth > 0; }

    // The next action begins a new step, whatever its `merge` says.
    void Seal() noexcept { sealed = true; }

    bool CanUndo() const noexcept { return done > 0; }
    bool CanRedo() const noexcept { return done < stepStarts.size(); }

    // The actions of the step to undo or redo, in the order they were made; then Undone() or
    // Redone() once the caller has applied them.
    std::span<const UndoAction> StepToUndo() const noexcept { return Step(done - 1); }
    std::span<const UndoAction> StepToRedo() const noexcept { return Step(done); }
    void Undone() noexcept;
    void Redone() noexcept;

    // Forgets every step, giving back their memory.
    void Clear() noexcept;

private:
    std::span<const UndoAction> Step(std::size_t step) const noexcept;
    bool Merge(UndoAction::Kind kind, std::ptrdiff_t position, const std::string& bytes);

    std::vector<UndoAction> actions;
    // Where each step begins in `actions`; steps [0, done) are done, the rest undone.
    std::vector<std::size_t> stepStarts;
    std::size_t done = 0;
    int groupDepth = 0;
    bool groupStepBegun = false; // whether the open group's step has its first action
    bool sealed = true; // the last action may not be merged with
};

} // namespace plenmor
