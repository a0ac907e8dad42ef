// Draws the memo's text, selection, escapes and caret from the state it is given.
#include "MemoPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextLine>

#include <algorithm>

using plenmor::Position;

// Paints piece by piece, from the one that holds the top row down to the bottom given in the
// state. For each piece the text goes first with its selection, then the selected line break, the
// escape boxes and the carets on top. Positions from the state are turned into layout indexes
// through the piece's units, so any preedit text is counted in. The layout, navigation and state
// are held by reference and must outlive the painter.
MemoPainter::MemoPainter(
    MemoLayout& layout, const MemoNavigation& navigation, const MemoPaintState& state)
    : layout(layout)
    , navigation(navigation)
    , state(state)
{
}

void MemoPainter::Paint(QPainter& painter, const QRectF& clip) const
{
    const LaidOutPiece* laidOut = &layout.LaidOut(state.top.piece);
    // The piece may begin above the area: with the area's top at 4 and the top row 32 down in its
    // piece, drawing starts at -28, which puts that row at 4.
    qreal y = state.area.top() - laidOut->layout.lineAt(state.top.row).y();
    for (;;) {
        DrawPiece(painter, *laidOut, QPointF(state.area.left(), y), clip);
        y += laidOut->Height();
        // Tested after drawing, so the first piece is drawn in any case and no piece that would
        // start at or below the bottom is laid out.
        if (y >= state.bottom)
            break;
        const std::optional<MemoPiece> next = layout.Next(laidOut->piece);
        if (!next)
            break;
        laidOut = &layout.LaidOut(*next);
    }
}

void MemoPainter::DrawPiece(
    QPainter& painter, const LaidOutPiece& laidOut, QPointF origin, const QRectF& clip) const
{
    const MemoPiece& piece = laidOut.piece;
    QList<QTextLayout::FormatRange> selections;
    // A selection that only touches the piece passes too and gives a range of no length. One that
    // reaches beyond the piece relies on UnitAt to bring its ends to the piece's own.
    if (state.selectionStart < state.selectionEnd && state.selectionStart <= piece.end
        && state.selectionEnd >= piece.start) {
        QTextCharFormat selected;
        selected.setBackground(state.palette.brush(QPalette::Highlight));
        selected.setForeground(state.palette.brush(QPalette::HighlightedText));
        const int first = laidOut.LayoutIndex(laidOut.UnitAt(state.selectionStart));
        const int last = laidOut.LayoutIndex(laidOut.UnitAt(state.selectionEnd));
        selections.append({ first, last - first, selected });
    }
    // The pen colours the unselected text, and later the caret as well.
    painter.setPen(state.palette.color(QPalette::Text));
    laidOut.layout.draw(&painter, origin, selections, clip);
    DrawSelectedBreak(painter, laidOut, origin);
    DrawEscapes(painter, laidOut, origin, clip);
    DrawCaret(painter, laidOut, origin);
}

// A selected line break shows as a space's width of selection after the line.
void MemoPainter::DrawSelectedBreak(
    QPainter& painter, const LaidOutPiece& laidOut, QPointF origin) const
{
    const MemoPiece& piece = laidOut.piece;
    // The break is selected when the selection goes past the line's end: with the end at 10, a
    // selection from 3 to 10 leaves it out and one from 3 to 12 takes it in. A piece that ends at
    // a cut has no break to show.
    if (state.selectionStart > piece.end || piece.end >= state.selectionEnd
        || !layout.EndsLine(piece))
        return;
    const QTextLine last = laidOut.layout.lineAt(laidOut.RowCount() - 1);
    const qreal x = last.cursorToX(laidOut.LayoutIndex(laidOut.text.size()));
    painter.fillRect(QRectF(origin.x() + x, origin.y() + last.y(),
                         QFontMetricsF(state.font).horizontalAdvance(u' '), last.height()),
        state.palette.brush(QPalette::Highlight));
}

// Each escape is a small box with the hex value of its byte, in the room its placeholder takes.
void MemoPainter::DrawEscapes(
    QPainter& painter, const LaidOutPiece& laidOut, QPointF origin, const QRectF& clip) const
{
    if (laidOut.escapes.empty())
        return;
    // Saved so that the small font and the pen set for a box do not carry over to the caret or the
    // next piece.
    painter.save();
    painter.setFont(layout.EscapeFont());
    for (const auto& [unit, byte] : laidOut.escapes) {
        const int index = laidOut.LayoutIndex(unit);
        const QTextLine line = laidOut.layout.lineForTextPosition(index);
        const qreal top = origin.y() + line.y();
        // Boxes on rows wholly outside the clip are skipped.
        if (top > clip.bottom() || top + line.height() < clip.top())
            continue;
        const qreal left = origin.x() + line.cursorToX(index);
        const qreal right = origin.x() + line.cursorToX(index + 1);
        // One pixel is left free on each side: a placeholder from 10 to 30 gives a box from 11, 18
        // wide. The minimum keeps a very narrow one from getting no width or a negative one.
        const QRectF box(
            left + 1, top + 1, std::max<qreal>(right - left - 2, 1), line.height() - 2);
        const Position position = laidOut.PositionOf(unit);
        const bool selected = position >= state.selectionStart && position < state.selectionEnd;
        painter.setPen(state.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // An outline one pixel wide is drawn on the right and bottom edges too, so the rectangle
        // is made one smaller to stay within the box.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        // Two digits, padded with a zero: byte 10 shows as 0A.
        painter.drawText(
            box, Qt::AlignCenter, QStringLiteral("%1").arg(byte, 2, 16, QChar(u'0')).toUpper());
    }
    painter.restore();
}

void MemoPainter::DrawCaret(QPainter& painter, const LaidOutPiece& laidOut, QPointF origin) const
{
    const MemoPiece& piece = laidOut.piece;
    // At a cut the position is the end of one piece and the start of the next; asking PieceAt lets
    // just one of them draw the caret.
    if (state.caret && layout.PieceAt(*state.caret) == piece) {
        const Position caret = *state.caret;
        int index = laidOut.LayoutIndex(laidOut.UnitAt(caret));
        // The preedit is expected to be in the caret's own piece.
        if (state.preeditCursor)
            index = static_cast<int>(laidOut.preeditAt) + *state.preeditCursor;
        int width = 1;
        // The wide caret needs a character to cover, so at a piece's end or within a preedit it
        // stays 1 wide.
        if (state.overwrite && !state.preeditCursor && caret < piece.end) {
            const QTextLine line = laidOut.layout.lineForTextPosition(index);
            const int next = laidOut.LayoutIndex(laidOut.UnitAt(navigation.NextUnit(caret)));
            // From x 20 to x 28 the caret is 8 wide. In right-to-left text the next x can be
            // smaller, and the minimum keeps the caret visible.
            width = std::max(1, static_cast<int>(line.cursorToX(next) - line.cursorToX(index)));
        }
        laidOut.layout.drawCursor(&painter, origin, index, width);
    }
    // Drawn apart from the caret, so both can show in one paint, and at the default width even
    // when overwriting.
    if (state.dropCaret && layout.PieceAt(*state.dropCaret) == piece)
        laidOut.layout.drawCursor(
            &painter, origin, laidOut.LayoutIndex(laidOut.UnitAt(*state.dropCaret)));
}
