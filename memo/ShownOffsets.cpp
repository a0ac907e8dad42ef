// The map between byte positions of a text and offsets in its shown text, for what assistive
// technology reads.
#include "ShownOffsets.h"

#include "PieceCuts.h"

#include <algorithm>
#include <cstring>

using plenmor::Line;
using plenmor::Position;

namespace {

bool HasHighByte(std::string_view bytes) noexcept
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    std::uint64_t seen = 0;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        seen |= word;
    }
    for (; at < bytes.size(); ++at)
        seen |= static_cast<unsigned char>(bytes[at]);
    return (seen & kHighBits) != 0;
}

} // namespace

ShownOffsets::ShownOffsets(const plenmor::EditBuffer& buffer, const plenmor::CodePage& codePage)
    : buffer(buffer)
    , codec(codePage)
{
}

qint64 ShownOffsets::Count()
{
    EnsureLine(buffer.LineCount() - 1);
    return computedEnd;
}

qint64 ShownOffsets::OffsetOf(Position position)
{
    position = std::clamp<Position>(position, 0, buffer.Length());
    const Line line = buffer.LineOf(position);
    const qint64 lineOffset = LineOffset(line); // counts the line first
    if (position >= buffer.LineEnd(line))
        return lineOffset + LineUnits(line);
    return lineOffset + UnitsBefore(line, position);
}

Position ShownOffsets::PositionOf(qint64 offset)
{
    const Line line = LineOfOffset(offset);
    const qint64 within = std::max<qint64>(0, offset - LineOffset(line));
    if (within >= LineUnits(line))
        return buffer.LineEnd(line);
    return PositionInLine(line, within);
}

Line ShownOffsets::LineOfOffset(qint64 offset)
{
    EnsureOffset(offset);
    const auto block = std::upper_bound(blockOffsets.begin(), blockOffsets.end(), offset) - 1;
    Line line = static_cast<Line>(block - blockOffsets.begin()) * kBlockLines;
    qint64 start = *block;
    while (line + 1 < static_cast<Line>(lineUnits.size())
        && start + lineUnits[static_cast<std::size_t>(line)] + 1 <= offset) {
        start += lineUnits[static_cast<std::size_t>(line)] + 1;
        ++line;
    }
    return line;
}

qint64 ShownOffsets::LineOffset(Line line)
{
    EnsureLine(line);
    qint64 offset = blockOffsets[static_cast<std::size_t>(line / kBlockLines)];
    for (Line before = line / kBlockLines * kBlockLines; before < line; ++before)
        offset += lineUnits[static_cast<std::size_t>(before)] + 1;
    return offset;
}

qint64 ShownOffsets::LineUnits(Line line)
{
    EnsureLine(line);
    return lineUnits[static_cast<std::size_t>(line)];
}

// Forgets the counts when the text has changed since they were taken.
void ShownOffsets::Refresh()
{
    if (buffer.Revision() == revision)
        return;
    revision = buffer.Revision();
    lines = buffer.LineCount();
    lineUnits.clear();
    blockOffsets.clear();
    longLines.clear();
    computedEnd = 0;
}

void ShownOffsets::EnsureLine(Line line)
{
    Refresh();
    while (static_cast<Line>(lineUnits.size()) <= line)
        CountNextLine();
}

void ShownOffsets::EnsureOffset(qint64 offset)
{
    Refresh();
    const Line lines = buffer.LineCount();
    while (
        lineUnits.empty() || (static_cast<Line>(lineUnits.size()) < lines && computedEnd <= offset))
        CountNextLine();
}

// A long line that an edit has changed only after its start resumes from its last checkpoint.
void ShownOffsets::CountNextLine()
{
    const auto line = static_cast<Line>(lineUnits.size());
    const Position start = buffer.LineStart(line);
    const Position end = buffer.LineEnd(line);
    std::vector<Checkpoint> checkpoints;
    if (const auto kept = longLines.find(line); kept != longLines.end()) {
        checkpoints = std::move(kept->second);
        longLines.erase(kept);
    }
    const Checkpoint from = checkpoints.empty() ? Checkpoint { start, 0 } : checkpoints.back();
    const bool longLine = end - start > PieceCuts::kPieceBytes;
    const qint64 units = Units(from, end, longLine ? &checkpoints : nullptr);
    if (longLine)
        longLines.emplace(line, std::move(checkpoints));
    AddLine(static_cast<std::uint32_t>(units));
}

void ShownOffsets::AddLine(std::uint32_t units)
{
    const auto line = static_cast<Line>(lineUnits.size());
    if (line % kBlockLines == 0)
        blockOffsets.push_back(computedEnd);
    lineUnits.push_back(units);
    computedEnd += units + (line + 1 < lines ? 1 : 0);
}

// The lines that start two bytes or more after the edit are the old lines after it, moved: a
// line starts after a CR LF pair, so whether a line starts there depends on bytes after the edit
// only. Their counts are moved with them; the lines between are counted again at once.
void ShownOffsets::Edited(
    Position start, Position removed, Position inserted, std::uint64_t revisionBefore)
{
    if (revision != revisionBefore)
        return; // the counts were of an older text; the next question takes them afresh
    revision = buffer.Revision();
    const Line lineShift = buffer.LineCount() - lines;
    lines = buffer.LineCount();
    const Position editEnd = start + inserted;
    const Line firstMoved = editEnd + 1 >= buffer.Length() ? lines : buffer.LineOf(editEnd + 1) + 1;
    const Line oldFirstMoved = firstMoved - lineShift;

    const Line edited = buffer.LineOf(std::clamp<Position>(start, 0, buffer.Length()));
    std::vector<Checkpoint> editedCheckpoints;
    if (edited < static_cast<Line>(lineUnits.size()) && lineShift == 0) {
        if (const auto found = longLines.find(edited); found != longLines.end())
            editedCheckpoints = found->second;
    }
    std::vector<std::uint32_t> moved;
    std::unordered_map<Line, std::vector<Checkpoint>> movedLong;
    if (oldFirstMoved < static_cast<Line>(lineUnits.size())) {
        moved.assign(lineUnits.begin() + oldFirstMoved, lineUnits.end());
        for (auto& [line, checkpoints] : longLines) {
            if (line < oldFirstMoved)
                continue;
            for (Checkpoint& checkpoint : checkpoints)
                checkpoint.position += inserted - removed;
            movedLong.emplace(line + lineShift, std::move(checkpoints));
        }
    }
    KeepLinesBefore(edited, start);
    KeepCheckpointsAfter(edited, start, removed, inserted, editedCheckpoints);
    if (moved.empty())
        return;
    while (static_cast<Line>(lineUnits.size()) < firstMoved)
        CountNextLine();
    for (const std::uint32_t units : moved)
        AddLine(units);
    longLines.merge(movedLong);
}

// Forgets the counts from `line` on, but the checkpoints of `line` up to `start`.
void ShownOffsets::KeepLinesBefore(Line line, Position start)
{
    if (line < static_cast<Line>(lineUnits.size())) {
        computedEnd = blockOffsets[static_cast<std::size_t>(line / kBlockLines)];
        for (Line before = line / kBlockLines * kBlockLines; before < line; ++before)
            computedEnd += lineUnits[static_cast<std::size_t>(before)] + 1;
        lineUnits.resize(static_cast<std::size_t>(line));
        blockOffsets.resize(static_cast<std::size_t>((line + kBlockLines - 1) / kBlockLines));
    }
    std::erase_if(longLines, [&](const auto& entry) { return entry.first > line; });
    if (const auto kept = longLines.find(line); kept != longLines.end()) {
        // The units before a checkpoint before `start` are those of the same bytes as before. One
        // at `start` itself may be the line's old end, after a lone lead byte that the bytes now
        // written after it (or the line joined to it) make into one character with them.
        std::erase_if(kept->second,
            [&](const Checkpoint& checkpoint) { return checkpoint.position >= start; });
    }
}

// A long line that stays one line through an edit inside it keeps its checkpoints after the edit
// (`old`, those it had before): they are moved with the bytes and checked from the last one
// before the edit on (PieceCuts::RecutAfterEdit). The pieces walked again are counted again;
// after the first old checkpoint that holds, the units differ by as much as there.
void ShownOffsets::KeepCheckpointsAfter(Line line, Position start, Position removed,
    Position inserted, const std::vector<Checkpoint>& old)
{
    const Position delta = inserted - removed;
    if (old.empty() || start + removed > old.back().position
        || buffer.LineEnd(line) != old.back().position + delta)
        return;
    std::vector<Checkpoint>& kept = longLines[line]; // those up to the edit's start
    std::vector<Position> moved;
    std::vector<qint64> movedUnits;
    for (const Checkpoint& checkpoint : old) {
        if (checkpoint.position >= start + removed) {
            moved.push_back(checkpoint.position + delta);
            movedUnits.push_back(checkpoint.units);
        }
    }
    Checkpoint at = kept.empty() ? Checkpoint { buffer.LineStart(line), 0 } : kept.back();
    const PieceCuts::Recut recut
        = PieceCuts::RecutAfterEdit(codec, buffer, at.position, buffer.LineEnd(line), moved);
    for (const Position cut : recut.cuts) {
        if (cut == at.position)
            continue; // the walk began at the line's end
        at = { cut, at.units + PieceUnits(buffer.RangeView(at.position, cut - at.position)) };
        kept.push_back(at);
    }
    if (recut.heldFrom >= moved.size())
        return;
    const qint64 unitShift = at.units - movedUnits[recut.heldFrom];
    for (std::size_t index = recut.heldFrom + 1; index < moved.size(); ++index)
        kept.push_back({ moved[index], movedUnits[index] + unitShift });
}

// The end of the next piece of [at, end) to decode on its own, by PieceCuts' rule.
Position ShownOffsets::PieceEnd(Position at, Position end) const
{
    return PieceCuts::NextCut(codec, buffer, at, end);
}

qint64 ShownOffsets::PieceUnits(std::string_view piece)
{
    if (!HasHighByte(piece))
        return static_cast<qint64>(piece.size()); // ASCII shows one unit a byte
    scratch.resize(0);
    codec.AppendDecoded(scratch, piece);
    return scratch.size();
}

// The units of the line up to `end`, counted on from a checkpoint `from`; both where characters
// begin. Adds a checkpoint after each piece to `checkpoints` unless it is null.
qint64 ShownOffsets::Units(Checkpoint from, Position end, std::vector<Checkpoint>* checkpoints)
{
    qint64 units = from.units;
    for (Position at = from.position; at < end;) {
        const Position next = PieceEnd(at, end);
        units += PieceUnits(buffer.RangeView(at, next - at));
        if (checkpoints != nullptr)
            checkpoints->push_back({ next, units });
        at = next;
    }
    return units;
}

// The last checkpoint of a long line that `before` accepts; the line's start when there is none.
template <class Before>
ShownOffsets::Checkpoint ShownOffsets::LastCheckpoint(Line line, Before before) const
{
    Checkpoint found { buffer.LineStart(line), 0 };
    const auto checkpoints = longLines.find(line);
    if (checkpoints == longLines.end())
        return found;
    for (const Checkpoint& checkpoint : checkpoints->second) {
        if (!before(checkpoint))
            break;
        found = checkpoint;
    }
    return found;
}

// The units of the line before `position`, which lies inside the line's text.
qint64 ShownOffsets::UnitsBefore(Line line, Position position)
{
    const Checkpoint from = LastCheckpoint(
        line, [&](const Checkpoint& checkpoint) { return checkpoint.position <= position; });
    return Units(from, position, nullptr);
}

// The position of the line's unit `units` (fewer than the line's units).
Position ShownOffsets::PositionInLine(Line line, qint64 units)
{
    const Checkpoint from = LastCheckpoint(
        line, [&](const Checkpoint& checkpoint) { return checkpoint.units <= units; });
    const Position end = buffer.LineEnd(line);
    qint64 done = from.units;
    for (Position at = from.position; at < end;) {
        const Position next = PieceEnd(at, end);
        const std::string_view piece = buffer.RangeView(at, next - at);
        const qint64 pieceUnits = PieceUnits(piece);
        if (done + pieceUnits > units)
            return at + PositionInPiece(piece, units - done);
        done += pieceUnits;
        at = next;
    }
    return end;
}

// The bytes of the piece before its unit `units`: the shown text before that unit encodes back
// to exactly those bytes. A unit inside a surrogate pair counts as the pair's start.
Position ShownOffsets::PositionInPiece(std::string_view piece, qint64 units) const
{
    if (!HasHighByte(piece))
        return units;
    const QString shown = codec.Decode(piece);
    auto before = static_cast<qsizetype>(units);
    if (before > 0 && shown[before].isLowSurrogate() && shown[before - 1].isHighSurrogate())
        --before;
    return static_cast<Position>(codec.Encode(QStringView(shown).left(before)).size());
}
