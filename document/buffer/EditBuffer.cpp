// The document area's text: edits that keep bytes, line starts and undo history in step.
#include "EditBuffer.h"

#include "document/base/TextBuffer.h"
#include "document/lines/CrLfScan.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace plenmor {

namespace {

    // The room PrepareEditAt makes for typing.
    constexpr Position kTypingRoom = 4096;

    // Calls `found(start)` with the start of each line that bytes `first` then `second`,
    // inserted at `at` between the bytes `before` and `after` ('\0' at the text's ends), begin:
    // after each pair they hold, a pair whose CR is `before`, and one whose LF is `after`.
    template <typename Found>
    void ForEachNewStart(Position at, char before, std::string_view first, std::string_view second,
        char after, Found&& found)
    {
        const auto firstLength = static_cast<Position>(first.size());
        detail::ForEachCrLf(first, before,
            [&](std::size_t offset) { found(at + static_cast<Position>(offset) + 1); });
        const char beforeSecond = first.empty() ? before : first.back();
        detail::ForEachCrLf(second, beforeSecond, [&](std::size_t offset) {
            found(at + firstLength + static_cast<Position>(offset) + 1);
        });
        const char last = !second.empty() ? second.back() : beforeSecond;
        if (last == '\r' && after == '\n')
            found(at + firstLength + static_cast<Position>(second.size()) + 1);
    }

    // Hands line starts to the index in pieces, before line `line` and on.
    class StartsWriter {
    public:
        StartsWriter(LineStarts& lines, Line line) noexcept
            : lines(lines)
            , line(line)
        {
        }

        void Add(Position start)
        {
            piece[count++] = start;
            if (count == kPiece)
                Flush();
        }

        void Flush()
        {
            lines.Insert(line, piece, count);
            line += count;
            count = 0;
        }

    private:
        static constexpr Line kPiece = 512;
        LineStarts& lines;
        Line line;
        Line count = 0;
        Position piece[kPiece];
    };

    // The hull of the places a run of edits changed, kept in positions of the text as it is
    // after the last of them.
    class ChangeHull {
    public:
        void Inserted(Position at, Position length) noexcept
        {
            if (!Begun(at, at + length)) {
                start = std::min(start > at ? start + length : start, at);
                end = std::max(end >= at ? end + length : end, at + length);
            }
        }

        void Erased(Position at, Position length) noexcept
        {
            if (!Begun(at, at)) {
                const auto after = [&](Position position) {
                    return position <= at ? position : std::max(position - length, at);
                };
                start = std::min(after(start), at);
                end = std::max(after(end), at);
            }
        }

        EditBuffer::ChangedRange Range() const noexcept { return { start, end }; }

    private:
        bool Begun(Position first, Position last) noexcept
        {
            if (start >= 0)
                return false;
            start = first;
            end = last;
            return true;
        }

        Position start = -1;
        Position end = -1;
    };

} // namespace

EditBuffer::EditBuffer() = default;

void EditBuffer::CopyRange(Position start, Position length, char* out) const
{
    text.CopyRange(start, length, out);
}

std::string EditBuffer::Range(Position start, Position length) const
{
    assert(start >= 0 && length >= 0 && start + length <= Length());
    std::string bytes = detail::StringForText(static_cast<std::size_t>(length));
    text.CopyRange(start, length, bytes.data());
    return bytes;
}

std::string_view EditBuffer::RangeView(Position start, Position length) const
{
    return { text.RangePointer(start, length), static_cast<std::size_t>(length) };
}

std::string_view EditBuffer::Text() const
{
    return { text.Data(), static_cast<std::size_t>(Length()) };
}

std::array<std::string_view, 2> EditBuffer::Pieces() const
{
    const auto [before, after] = text.Parts();
    return { std::string_view(before.first, static_cast<std::size_t>(before.second)),
        std::string_view(after.first, static_cast<std::size_t>(after.second)) };
}

Position EditBuffer::LineEnd(Line line) const noexcept
{
    return line + 1 < LineCount() ? LineStart(line + 1) - 2 : Length();
}

bool EditBuffer::Holds(std::string_view bytes) const noexcept
{
    return !bytes.empty() && text.Holds(bytes.data());
}

std::size_t EditBuffer::Footprint() const noexcept
{
    return static_cast<std::size_t>(text.Capacity()) + lines.Footprint();
}

// Room for the bytes and for every line they add is made first: from there on nothing
// allocates, so a failure leaves everything as it was. The room asked for is exactly what the
// result takes, never more on the way: so returning to a state held before never allocates.
void EditBuffer::InsertBytes(Position at, std::string_view first, std::string_view second)
{
    assert(at >= 0 && at <= Length());
    const auto length = static_cast<Position>(first.size() + second.size());
    if (length == 0)
        return;
    const char before = at > 0 ? text.ValueAt(at - 1) : '\0';
    const char after = at < Length() ? text.ValueAt(at) : '\0';
    // Inserting between the CR and the LF of a pair breaks it: the line after it goes.
    const bool splitsPair = before == '\r' && after == '\n';
    Line added = 0;
    ForEachNewStart(at, before, first, second, after, [&added](Position) { ++added; });
    text.EnsureRoomAt(length, at);
    lines.EnsureRoom(splitsPair ? added - 1 : added);

    const Line line = (at == Length() ? LineCount() - 1 : LineOf(at)) + 1;
    if (splitsPair)
        lines.Erase(line, 1);
    StartsWriter writer(lines, line);
    ForEachNewStart(
        at, before, first, second, after, [&writer](Position start) { writer.Add(start); });
    writer.Flush();
    text.Insert(at, first.data(), static_cast<Position>(first.size()));
    text.Insert(at + static_cast<Position>(first.size()), second.data(),
        static_cast<Position>(second.size()));
    lines.Shift(line + added, length);
}

// The lines whose break loses its CR or its LF go; a CR before the erased bytes and an LF after
// them make a new pair. Room for that line is needed only when no line goes, and made first.
void EditBuffer::EraseBytes(Position start, Position length)
{
    assert(start >= 0 && length >= 0 && start + length <= Length());
    if (length == 0)
        return;
    const Position end = start + length;
    const bool joinsPair = start > 0 && end < Length() && text.ValueAt(start - 1) == '\r'
        && text.ValueAt(end) == '\n';
    // Lines starting in [start + 1, end + 1] lose a byte of the break before them.
    const Line first = LineOf(start) + 1;
    const Line last = LineOf(std::min(end + 1, Length()));
    if (joinsPair && last < first)
        lines.EnsureRoom(1);
    text.Erase(start, length);
    if (last >= first)
        lines.Erase(first, last - first + 1);
    lines.Shift(first, -length);
    if (joinsPair) {
        const Position lineStart = start + 1;
        lines.Insert(first, &lineStart, 1);
    }
}

void EditBuffer::Insert(Position at, std::string_view bytes, UndoMerge merge)
{
    if (bytes.empty())
        return;
    // The history's copy, made first, is also what is inserted: so a piece of this very text
    // is safe to insert.
    std::string recorded(bytes);
    InsertBytes(at, recorded);
    try {
        history.Record(
            UndoAction::Kind::Insert, at, std::move(recorded), merge == UndoMerge::WithPrevious);
    } catch (...) {
        // Taking the bytes out again needs no memory: the text held this state a moment ago.
        EraseBytes(at, static_cast<Position>(bytes.size()));
        throw;
    }
    Changed();
}

void EditBuffer::Erase(Position start, Position length, UndoMerge merge)
{
    if (length == 0)
        return;
    std::string recorded = Range(start, length);
    EraseBytes(start, length);
    try {
        history.Record(
            UndoAction::Kind::Erase, start, std::move(recorded), merge == UndoMerge::WithPrevious);
    } catch (...) {
        InsertBytes(start, recorded); // the text held these bytes a moment ago: no allocation
        throw;
    }
    Changed();
}

void EditBuffer::Replace(Position start, Position length, std::string_view bytes)
{
    assert(start >= 0 && length >= 0 && start + length <= Length());
    if (length == 0 && bytes.empty())
        return;
    std::string inserted(bytes);
    std::string erased = Range(start, length);
    // All the room the two edits and their records take is made before either is made. The
    // index may hold one line more between them (the erase joining a pair that the insert then
    // breaks), and the insert adds at most its own pairs and one at each edge.
    text.EnsureRoom(static_cast<Position>(inserted.size()));
    lines.EnsureRoom(static_cast<Line>(detail::CountCrLf(inserted)) + 3);
    history.Reserve(2);

    history.BeginGroup();
    if (length > 0) {
        EraseBytes(start, length);
        history.Record(UndoAction::Kind::Erase, start, std::move(erased), false);
    }
    if (!inserted.empty()) {
        InsertBytes(start, inserted);
        history.Record(UndoAction::Kind::Insert, start, std::move(inserted), false);
    }
    history.EndGroup();
    Changed();
}

bool EditBuffer::PrepareEditAt(Position position, Position most)
{
    assert(position >= 0 && position <= Length() && most > 0);
    text.EnsureRoomAt(kTypingRoom, position);
    const bool textReady = text.MoveGapToward(position, most);
    const Line starts = std::max<Line>(1, most / static_cast<Line>(sizeof(Position)));
    return lines.PrepareInsertAfter(LineOf(position), starts) && textReady;
}

void EditBuffer::BeginUndoGroup() noexcept { history.BeginGroup(); }

void EditBuffer::EndUndoGroup() noexcept
{
    history.EndGroup();
    if (!history.InGroup())
        history.Seal();
}

// The raw edits that undo (`undo`) or redo a step, handed to `insert` and `erase` in the order
// they are to be made; returns the hull of the places they change.
template <typename Inserting, typename Erasing>
EditBuffer::ChangedRange EditBuffer::StepEdits(bool undo, Inserting&& insert, Erasing&& erase) const
{
    ChangeHull hull;
    const std::span<const UndoAction> step = undo ? history.StepToUndo() : history.StepToRedo();
    const auto apply = [&](const UndoAction& action) {
        const auto length = static_cast<Position>(action.bytes.size());
        if ((action.kind == UndoAction::Kind::Insert) != undo) {
            insert(action.position, action.bytes);
            hull.Inserted(action.position, length);
        } else {
            erase(action.position, length);
            hull.Erased(action.position, length);
        }
    };
    if (undo)
        std::for_each(step.rbegin(), step.rend(), apply);
    else
        std::for_each(step.begin(), step.end(), apply);
    return hull.Range();
}

EditBuffer::ChangedRange EditBuffer::Undo()
{
    assert(CanUndo());
    return ApplyStep(true);
}

EditBuffer::ChangedRange EditBuffer::Redo()
{
    assert(CanRedo());
    return ApplyStep(false);
}

EditBuffer::ChangedRange EditBuffer::ApplyStep(bool undo)
{
    assert(!history.InGroup());
    const ChangedRange changed = StepEdits(
        undo, [this](Position at, std::string_view bytes) { InsertBytes(at, bytes); },
        [this](Position start, Position length) { EraseBytes(start, length); });
    if (undo)
        history.Undone();
    else
        history.Redone();
    Changed();
    return changed;
}

// What the step leaves changed, less what it adds to the length, is what it replaces.
EditBuffer::ChangedRange EditBuffer::StepTarget(bool undo) const noexcept
{
    Position added = 0;
    const ChangedRange changed = StepEdits(
        undo,
        [&added](
            Position, std::string_view bytes) { added += static_cast<Position>(bytes.size()); },
        [&added](Position, Position length) { added -= length; });
    return { changed.start, changed.end - added };
}

EditBuffer::ChangedRange EditBuffer::ToUndo() const noexcept
{
    assert(CanUndo());
    return StepTarget(true);
}

EditBuffer::ChangedRange EditBuffer::ToRedo() const noexcept
{
    assert(CanRedo());
    return StepTarget(false);
}

void EditBuffer::ReplaceAll(SplitVector<char, std::string>&& newText)
{
    const std::string_view bytes(newText.Data(), static_cast<std::size_t>(newText.Length()));
    LineStarts newLines;
    newLines.EnsureExactRoom(static_cast<Line>(detail::CountCrLf(bytes)));
    StartsWriter writer(newLines, 1);
    detail::ForEachCrLf(bytes, '\0',
        [&writer](std::size_t offset) { writer.Add(static_cast<Position>(offset) + 1); });
    writer.Flush();
    text.Swap(newText);
    lines.Swap(newLines);
    EndHistory();
}

void EditBuffer::Assign(std::string newText)
{
    SplitVector<char, std::string> adopted;
    adopted.Adopt(std::move(newText));
    ReplaceAll(std::move(adopted));
}

void EditBuffer::AssignWith(std::size_t size, const std::function<void(char*)>& write)
{
    const auto length = static_cast<Position>(size);
    SplitVector<char, std::string> newText;
    // An empty buffer's room (a cleared one keeps some) is reused: nothing is lost if the index
    // then fails. A text written over a held one goes into fresh room, the old kept till the end.
    const bool reuse = Length() == 0 && length <= text.Capacity();
    if (reuse)
        newText.Swap(text);
    try {
        newText.Overwrite(length, length / 64, reuse, write);
        ReplaceAll(std::move(newText));
    } catch (...) {
        if (reuse) {
            newText.Clear(newText.Capacity());
            text.Swap(newText);
        }
        throw;
    }
}

void EditBuffer::Append(std::string_view bytes) { AppendJoined(bytes, {}); }

void EditBuffer::AppendJoined(std::string_view first, std::string_view second)
{
    if (Holds(first) || Holds(second)) {
        std::string joined;
        joined.reserve(first.size() + second.size());
        joined.append(first).append(second);
        InsertBytes(Length(), joined);
    } else {
        InsertBytes(Length(), first, second);
    }
    EndHistory();
}

void EditBuffer::Clear() noexcept
{
    text.Clear(static_cast<Position>(detail::kKeptTextRoom));
    lines.Reset();
    EndHistory();
}

void EditBuffer::ClearHistory() noexcept { history.Clear(); }

void EditBuffer::EndHistory() noexcept
{
    history.Clear();
    Changed();
}

} // namespace plenmor
