// The document area's text: bytes in a gap buffer, the index of line starts, the undo history.
#pragma once

#include "LineStarts.h"
#include "SplitVector.h"
#include "UndoHistory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plenmor {

// A text of bytes that is cheap to edit anywhere, with its lines and the undo history of the
// user's own edits.
//
// Lines: a line break is a CR LF pair, pairs being found left to right, so every "\r\n" is a
// break and a lone CR or LF is an ordinary byte. There is always at least one line: the empty
// text has one empty line, and a text ending with CR LF has an empty last line after it.
//
// The bytes lie in one block with a gap at the place of the last edit. An edit far from the gap
// first moves the bytes between (about 15 ms per 100 MB); edits near it cost microseconds, and so
// do the line lookups, whatever the size. The const readers RangeView and Text make their bytes
// contiguous by moving the gap out of them, so a view reads the rows it shows with RangeView or
// CopyRange, never Text, which moves every byte after the last edit; and a buffer is not to be
// read from several threads at once. Pieces of the buffer's own text (RangeView or Text results)
// may be given to Insert, Replace and Append: they are copied first.
//
// Assign takes over the string's memory, with whatever room it has past its length as the gap:
// when it has none, the first edit after it moves the text into a larger block once.
//
// Out of memory (std::bad_alloc) leaves the buffer as it was, for every change.
class EditBuffer {
public:
    EditBuffer();

    Position Length() const noexcept { return text.Length(); }
    // 0 <= position < Length()
    char CharAt(Position position) const noexcept { return text.ValueAt(position); }
    void CopyRange(Position start, Position length, char* out) const;
    std::string Range(Position start, Position length) const;
    // A contiguous view of [start, start + length); may move the gap (storage is mutable);
    // valid until the next change. A later RangeView that moves the gap across this view's
    // bytes moves them too: views taken together are safe only after Text(), or when the gap
    // lies outside all of them.
    std::string_view RangeView(Position start, Position length) const;
    // The whole text; closes the gap. Valid until the next change (later RangeViews then move
    // nothing).
    std::string_view Text() const;
    // The whole text as it lies, the bytes before the gap and those after it; moves nothing.
    // Valid until the next change or the next reader that moves the gap.
    std::array<std::string_view, 2> Pieces() const;

    // >= 1
    Line LineCount() const noexcept { return lines.Count(); }
    // 0 <= line < LineCount()
    Position LineStart(Line line) const noexcept { return lines.Start(line); }
    // The CR of its break, or Length() for the last line.
    Position LineEnd(Line line) const noexcept;
    // 0 <= position <= Length(); the CR and LF of a break belong to the line they end.
    Line LineOf(Position position) const noexcept { return lines.LineOf(position); }

    // The user's edits: recorded for undo. `merge` == UndoMerge::WithPrevious lets a run of
    // typing (adjacent inserts, or adjacent backspaces/deletes) become one undo step.
    enum class UndoMerge { NewStep, WithPrevious };
    void Insert(Position at, std::string_view bytes, UndoMerge merge = UndoMerge::NewStep);
    void Erase(Position start, Position length, UndoMerge merge = UndoMerge::NewStep);
    // Erase then insert as one undo step (typing over a selection, paste over a selection).
    // Typing merged with it afterwards joins that step.
    void Replace(Position start, Position length, std::string_view bytes);
    // Several edits as one undo step until EndUndoGroup (nestable); see also UndoGroup.
    void BeginUndoGroup() noexcept;
    void EndUndoGroup() noexcept;

    bool CanUndo() const noexcept { return history.CanUndo(); }
    bool CanRedo() const noexcept { return history.CanRedo(); }
    // Undo/redo one step; return the range of the text it leaves changed: {start, end} in
    // positions after the step (the view puts the caret/selection there). Precondition Can*(),
    // and no undo group open. They never allocate, as they only return to states the buffer
    // held before.
    struct ChangedRange {
        Position start;
        Position end;
    };
    ChangedRange Undo();
    ChangedRange Redo();
    // The stretch [start, end) of the text as it is now that Undo() or Redo() would replace (by
    // what then lies in the range they return), without doing it. Precondition Can*().
    ChangedRange ToUndo() const noexcept;
    ChangedRange ToRedo() const noexcept;

    // Gets ready for edits at `position` ahead of time: moves the gap there and makes room
    // for typing, so that the next edit there costs microseconds even in a text of 100 MB. For
    // the view to call when the caret has jumped far (a load, Ctrl+Home, a click far away) and
    // time allows. A call moves at most `most` (> 0) bytes of the text and as many of the line
    // index, so that it can be done in short steps between other work; true once ready. Changes
    // neither the text nor the revision. May throw std::bad_alloc, the buffer staying as it was.
    bool PrepareEditAt(Position position, Position most = PTRDIFF_MAX);

    // Writes of the text operations: NOT undoable; each one ends the history (undo and redo
    // emptied), so the user's undo can never take back a load, append or clear.
    void Assign(std::string text); // replace the whole text
    // Writes `size` bytes straight into the storage; `write` must not read this buffer.
    void AssignWith(std::size_t size, const std::function<void(char*)>& write);
    void Append(std::string_view bytes);
    // As Append of the two joined, without the joined copy.
    void AppendJoined(std::string_view first, std::string_view second);
    void Clear() noexcept; // also gives back the memory of a large text
    void ClearHistory() noexcept;

    // Changes on every change of the text.
    std::uint64_t Revision() const noexcept { return revision; }

    // The bytes of memory the text and the line index hold (not the history).
    std::size_t Footprint() const noexcept;

private:
    // The raw edits under every change: text and index together, not recorded.
    void InsertBytes(Position at, std::string_view first, std::string_view second = {});
    void EraseBytes(Position start, Position length);
    // Takes the new text whose storage `text` already holds (or a fresh one) with its index.
    void ReplaceAll(SplitVector<char, std::string>&& newText);
    void EndHistory() noexcept;
    template <typename Inserting, typename Erasing>
    ChangedRange StepEdits(bool undo, Inserting&& insert, Erasing&& erase) const;
    // Makes the edits of the step to undo (`undo`) or redo, and moves the history past it.
    ChangedRange ApplyStep(bool undo);
    ChangedRange StepTarget(bool undo) const noexcept;
    bool Holds(std::string_view bytes) const noexcept;
    void Changed() noexcept { ++revision; }

    mutable SplitVector<char, std::string> text;
    LineStarts lines;
    UndoHistory history;
    std::uint64_t revision = 0;
};

// Groups the edits made during its lifetime into one undo step.
class UndoGroup {
public:
    explicit UndoGroup(EditBuffer& buffer) noexcept
        : buffer(buffer)
    {
        buffer.BeginUndoGroup();
    }
    ~UndoGroup() { buffer.EndUndoGroup(); }
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;

private:
    EditBuffer& buffer;
};

} // namespace plenmor
