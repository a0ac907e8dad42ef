// Where the caret may go in the laid-out text: character, word, row and line steps.
#include "MemoNavigation.h"

#include <QTextLine>

#include <algorithm>
#include <string_view>

using plenmor::Position;

namespace {

// Turns a position in the text into another one by asking the layout for the piece that holds it,
// working in that piece's units, and mapping the result back to a position. Character and word
// steps stay within one piece until its edge, where the unit steps cross a line break or a cut in
// a long line. Row steps pair a piece with a row number and go on to the neighbouring piece when
// its rows run out. Places found on a row pass through KeptOnRow, so that the caret does not slip
// to the next row.
constexpr Position kLineBreakLength = 2; // CR LF

bool IsWordCharacter(QChar character)
{
    // Marks count, so a letter followed by a combining accent stays one word.
    return character.isLetterOrNumber() || character == u'_' || character.isMark();
}

} // namespace

MemoNavigation::MemoNavigation(const plenmor::EditBuffer& buffer, MemoLayout& layout)
    : buffer(buffer)
    , layout(layout)
{
}

Position MemoNavigation::Snapped(Position position) const
{
    // Clamped first, so the piece lookup gets a position within the text.
    position = std::clamp<Position>(position, 0, buffer.Length());
    const MemoPiece piece = layout.PieceAt(position);
    if (position >= piece.end)
        return piece.end; // also for a position inside the line break
    const LaidOutPiece& laidOut = layout.LaidOut(piece);
    // Going to the unit and back drops an offset inside a character: with a character on bytes 4
    // to 7, position 6 gives 4.
    return laidOut.PositionOf(laidOut.UnitAt(position));
}

Position MemoNavigation::NextUnit(Position position) const
{
    const MemoPiece piece = layout.PieceAt(position);
    if (position >= piece.end) {
        // The end of a piece that is only a cut has no break to step over. After a real line end
        // the step covers CR LF: from 10 or 11, with the line ending at 10, it gives 12. The
        // minimum holds it to the text's end on the last line.
        if (!layout.EndsLine(piece))
            return piece.end;
        return std::min<Position>(buffer.Length(), piece.end + kLineBreakLength);
    }
    const LaidOutPiece& laidOut = layout.LaidOut(piece);
    qsizetype unit = laidOut.UnitAt(position);
    const std::int32_t offset = laidOut.offsets[static_cast<std::size_t>(unit)];
    // Units of one character share an offset, so a surrogate pair is passed in one step: with
    // offsets 0, 1, 1, 5, unit 1 leads to unit 3. The loop has no bound of its own and relies on a
    // larger offset following, at the latest the one for the piece's end.
    while (laidOut.offsets[static_cast<std::size_t>(unit)] == offset)
        ++unit;
    return laidOut.PositionOf(unit);
}

Position MemoNavigation::PreviousUnit(Position position) const
{
    const MemoPiece piece = layout.PieceAt(position);
    if (position <= piece.start) {
        if (position == 0)
            return 0;
        // Position 0 has been dealt with, so a line start here has a line before it.
        const plenmor::Line line = buffer.LineOf(position);
        if (position == buffer.LineStart(line))
            return buffer.LineEnd(line - 1); // before the line break
        // The last unit of the piece before, in the same long line.
        const LaidOutPiece& before = layout.LaidOut(layout.PieceAt(position - 1));
        return before.PositionOf(before.UnitAt(position - 1));
    }
    const LaidOutPiece& laidOut = layout.LaidOut(piece);
    qsizetype unit = laidOut.UnitAt(position);
    // Only a position at the very start of a character moves to the unit before; one inside a
    // character goes to that character's start. With offsets 0, 1, 1, 5, position 5 steps to unit
    // 2, whose offset 1 is the start of the whole pair.
    if (laidOut.PositionOf(unit) == position && unit > 0)
        --unit;
    return laidOut.PositionOf(laidOut.UnitAt(laidOut.PositionOf(unit)));
}

Position MemoNavigation::NextWord(Position position) const
{
    const MemoPiece piece = layout.PieceAt(position);
    // The layout knows only its own piece's text, so the step over the piece's end is left to
    // NextUnit, and a line break is a stop of its own.
    if (position >= piece.end)
        return NextUnit(position);
    const LaidOutPiece& laidOut = layout.LaidOut(piece);
    // Qt counts in layout indexes, which include any preedit text, hence the conversion on the way
    // in and out.
    const int next = laidOut.layout.nextCursorPosition(
        laidOut.LayoutIndex(laidOut.UnitAt(position)), QTextLayout::SkipWords);
    return laidOut.PositionOf(laidOut.UnitOfLayoutIndex(next));
}

Position MemoNavigation::PreviousWord(Position position) const
{
    const MemoPiece piece = layout.PieceAt(position);
    // At a piece's start the step back is one character or line break, not a word, since the text
    // before lies in another layout.
    if (position <= piece.start)
        return PreviousUnit(position);
    const LaidOutPiece& laidOut = layout.LaidOut(piece);
    const int previous = laidOut.layout.previousCursorPosition(
        laidOut.LayoutIndex(laidOut.UnitAt(position)), QTextLayout::SkipWords);
    return laidOut.PositionOf(laidOut.UnitOfLayoutIndex(previous));
}

std::pair<Position, Position> MemoNavigation::WordAt(Position position) const
{
    const MemoPiece piece = layout.PieceAt(position);
    const LaidOutPiece& laidOut = layout.LaidOut(piece);
    const qsizetype unit = laidOut.UnitAt(position);
    // Nothing stands at the end of a piece's text, as on an empty line, so the range is empty.
    if (unit >= laidOut.text.size())
        return { position, position };
    // An escape breaks a word whatever character its placeholder is.
    const auto isWord = [&laidOut](qsizetype index) {
        return IsWordCharacter(laidOut.text[index])
            && std::none_of(laidOut.escapes.begin(), laidOut.escapes.end(),
                [index](const auto& escape) { return escape.first == index; });
    };
    // NextUnit gives the end, so a character of several units is taken whole.
    if (!isWord(unit))
        return { laidOut.PositionOf(unit), NextUnit(laidOut.PositionOf(unit)) };
    qsizetype first = unit;
    while (first > 0 && isWord(first - 1))
        --first;
    qsizetype last = unit;
    while (last + 1 < laidOut.text.size() && isWord(last + 1))
        ++last;
    // The end is exclusive: in "ab_1 c" at the start of the text, a position on the b gives 0 and
    // 4. The search stops at the piece's edges.
    return { laidOut.PositionOf(first), laidOut.PositionOf(last + 1) };
}

MemoRow MemoNavigation::RowOf(Position position) const
{
    const MemoPiece piece = layout.PieceAt(position);
    return { piece, layout.LaidOut(piece).RowOf(position) };
}

std::optional<MemoRow> MemoNavigation::NextRow(const MemoRow& row) const
{
    if (row.row + 1 < layout.LaidOut(row.piece).RowCount())
        return MemoRow { row.piece, row.row + 1 };
    const std::optional<MemoPiece> next = layout.Next(row.piece);
    if (!next)
        return std::nullopt;
    return MemoRow { *next, 0 };
}

std::optional<MemoRow> MemoNavigation::PreviousRow(const MemoRow& row) const
{
    if (row.row > 0)
        return MemoRow { row.piece, row.row - 1 };
    // The row above is the last of the previous piece, which has to be laid out to know how many
    // rows it has.
    const std::optional<MemoPiece> previous = layout.Previous(row.piece);
    if (!previous)
        return std::nullopt;
    return MemoRow { *previous, layout.LaidOut(*previous).RowCount() - 1 };
}

MemoRow MemoNavigation::LastRow() const
{
    const MemoPiece lastPiece = layout.PieceAt(buffer.Length());
    return { lastPiece, layout.LaidOut(lastPiece).RowCount() - 1 };
}

bool MemoNavigation::IsBefore(const MemoRow& row, const MemoRow& other)
{
    // Row numbers compare only within one piece; between pieces the start decides, so row 5 of an
    // earlier piece is before row 0 of a later one.
    return row.piece.start < other.piece.start || (row.piece == other.piece && row.row < other.row);
}

Position MemoNavigation::RowStart(const MemoRow& row) const
{
    return layout.LaidOut(row.piece).RowStart(row.row);
}

qreal MemoNavigation::RowHeight(const MemoRow& row) const
{
    return layout.LaidOut(row.piece).layout.lineAt(row.row).height();
}

Position MemoNavigation::RowStartOf(Position position) const { return RowStart(RowOf(position)); }

Position MemoNavigation::RowEndOf(Position position) const
{
    const MemoRow row = RowOf(position);
    return KeptOnRow(row, layout.LaidOut(row.piece).RowEnd(row.row));
}

qreal MemoNavigation::XOf(Position position) const
{
    const MemoRow row = RowOf(position);
    const LaidOutPiece& laidOut = layout.LaidOut(row.piece);
    return laidOut.layout.lineAt(row.row).cursorToX(laidOut.LayoutIndex(laidOut.UnitAt(position)));
}

// At most one of the loops runs, and with 0 rows the result is on the row of `position` itself.
// The caller gives `x`, so it need not be the x of `position`.
Position MemoNavigation::RowsAway(Position position, int rows, qreal x) const
{
    MemoRow row = RowOf(position);
    for (; rows > 0; --rows) {
        const std::optional<MemoRow> next = NextRow(row);
        if (!next)
            return buffer.Length();
        row = *next;
    }
    for (; rows < 0; ++rows) {
        const std::optional<MemoRow> previous = PreviousRow(row);
        if (!previous)
            return 0;
        row = *previous;
    }
    return OnRowAt(row, x);
}

Position MemoNavigation::OnRowAt(const MemoRow& row, qreal x) const
{
    const LaidOutPiece& laidOut = layout.LaidOut(row.piece);
    // An `x` past the right edge gives the row's end, which KeptOnRow then pulls back on a wrapped
    // row.
    const int index = laidOut.layout.lineAt(row.row).xToCursor(x);
    return KeptOnRow(row, laidOut.PositionOf(laidOut.UnitOfLayoutIndex(index)));
}

// A position at the end of a row that the line goes on after (a wrap, or the cut to the next
// piece) shows at the start of the next row; the caret is put before the row's last unit
// instead, so that it stays on the row it was put on.
Position MemoNavigation::KeptOnRow(const MemoRow& row, Position position) const
{
    const LaidOutPiece& laidOut = layout.LaidOut(row.piece);
    const bool lastOfLine = row.row + 1 == laidOut.RowCount() && layout.EndsLine(row.piece);
    // The end of the line's last row belongs to that row and stays. The check against the row's
    // start keeps the step back from leaving the row. A wrapped row over 0 to 10 in single-byte
    // text turns 10 into 9.
    if (lastOfLine || position != laidOut.RowEnd(row.row) || position <= laidOut.RowStart(row.row))
        return position;
    return PreviousUnit(position);
}

const LaidOutPiece& MemoNavigation::LaidOutAt(Position position) const
{
    return layout.LaidOut(layout.PieceAt(position));
}

int MemoNavigation::LayoutIndexOf(Position position, std::optional<int> preeditCursor) const
{
    const LaidOutPiece& laidOut = LaidOutAt(position);
    // A negative `preeditAt` means no preedit in this piece. With the preedit at 5 and its cursor
    // at 2, the index is 7.
    if (preeditCursor && laidOut.preeditAt >= 0)
        return static_cast<int>(laidOut.preeditAt) + *preeditCursor;
    return laidOut.LayoutIndex(laidOut.UnitAt(position));
}
