// Which rows of the text are on screen: the top row, following the caret, scrolling, and the
// mapping between points of the widget and positions of the text.
#include "MemoViewport.h"

#include <QTextLine>

#include <algorithm>

using plenmor::Position;

MemoViewport::MemoViewport(
    const plenmor::EditBuffer& buffer, MemoLayout& layout, const MemoNavigation& navigation)
    : buffer(buffer)
    , layout(layout)
    , navigation(navigation)
{
}

void MemoViewport::SetArea(const QRectF& newArea, qreal newVisibleBottom)
{
    area = newArea;
    visibleBottom = newVisibleBottom;
    layout.SetWidth(std::max<qreal>(1, area.width()));
}

qreal MemoViewport::Height() const { return std::max<qreal>(area.height(), layout.LineSpacing()); }

MemoRow MemoViewport::TopRow() const
{
    return navigation.RowOf(std::clamp<Position>(top, 0, buffer.Length()));
}

// The rows are walked back from the row to show, which is laid out to be drawn anyway, to the
// top row: walked down from the top, a caret sent far ahead (the end of a 20 MB line added after
// a short text) first laid out the piece after the top's for nothing.
void MemoViewport::Show(Position position)
{
    const MemoRow shown = navigation.RowOf(position);
    const MemoRow topRow = TopRow();
    if (MemoNavigation::IsBefore(shown, topRow)) {
        top = navigation.RowStart(shown);
        return;
    }
    const MemoRow first = PageEndingAt(shown, topRow);
    if (first != topRow)
        top = navigation.RowStart(first); // the row goes to the bottom
}

// The first row of the page whose last row is `last`: as many rows before it as fit, walked back
// no further than `stop` when it is given.
MemoRow MemoViewport::PageEndingAt(const MemoRow& last, std::optional<MemoRow> stop) const
{
    MemoRow first = last;
    qreal used = navigation.RowHeight(last);
    while (first != stop) {
        const std::optional<MemoRow> previous = navigation.PreviousRow(first);
        if (!previous)
            break;
        used += navigation.RowHeight(*previous);
        if (used > Height())
            break;
        first = *previous;
    }
    return first;
}

void MemoViewport::ScrollRows(int rows)
{
    MemoRow row = TopRow();
    if (rows > 0) {
        const MemoRow lastPageTop = PageEndingAt(navigation.LastRow(), std::nullopt);
        for (; rows > 0 && MemoNavigation::IsBefore(row, lastPageTop); --rows)
            row = *navigation.NextRow(row);
    }
    for (; rows < 0; ++rows) {
        const std::optional<MemoRow> previous = navigation.PreviousRow(row);
        if (!previous)
            break;
        row = *previous;
    }
    top = navigation.RowStart(row);
}

void MemoViewport::Edited(Position start, Position removed, Position inserted)
{
    if (top > start)
        top = std::max(start, top + inserted - removed);
}

int MemoViewport::PageRows() const
{
    return std::max(1, static_cast<int>(area.height() / layout.LineSpacing()));
}

// Walks the rows shown from the top down, each with the y of its top, until `stop` says so or
// the text ends; the row it stopped at (the last row when the text ended) and its y.
template <class Stop> std::pair<MemoRow, qreal> MemoViewport::WalkDown(Stop stop) const
{
    MemoRow row = TopRow();
    qreal y = area.top();
    while (!stop(row, y)) {
        const std::optional<MemoRow> next = navigation.NextRow(row);
        if (!next)
            break;
        y += navigation.RowHeight(row);
        row = *next;
    }
    return { row, y };
}

std::optional<qreal> MemoViewport::RowTop(const MemoRow& wanted) const
{
    const auto [row, y] = WalkDown([&wanted, this](const MemoRow& row, qreal top) {
        return row == wanted || top >= visibleBottom;
    });
    if (row != wanted || y >= visibleBottom)
        return std::nullopt;
    return y;
}

Position MemoViewport::PositionAt(QPointF point) const
{
    // Above the text the first row shown; below it the last row of the text.
    const auto [row, y] = WalkDown([&point, this](const MemoRow& row, qreal top) {
        return point.y() < top + navigation.RowHeight(row);
    });
    return navigation.OnRowAt(row, point.x() - area.left());
}

QRect MemoViewport::CharacterRect(Position position) const
{
    position = std::clamp<Position>(position, 0, buffer.Length());
    const MemoRow row = navigation.RowOf(position);
    const std::optional<qreal> y = RowTop(row);
    if (!y)
        return {};
    const LaidOutPiece& laidOut = layout.LaidOut(row.piece);
    const QTextLine line = laidOut.layout.lineAt(row.row);
    const qsizetype unit = laidOut.UnitAt(position);
    const qreal left = line.cursorToX(laidOut.LayoutIndex(unit));
    qreal right = left + 1;
    if (unit < laidOut.text.size())
        right = std::max(right, line.cursorToX(laidOut.LayoutIndex(unit + 1)));
    return QRectF(area.left() + left, *y, right - left, line.height()).toAlignedRect();
}

QRect MemoViewport::CaretRect(Position position, int index) const
{
    const MemoRow row = navigation.RowOf(position);
    const std::optional<qreal> y = RowTop(row);
    if (!y)
        return {};
    const QTextLine line = layout.LaidOut(row.piece).layout.lineAt(row.row);
    return QRectF(area.left() + line.cursorToX(index), *y, 1, line.height()).toAlignedRect();
}
