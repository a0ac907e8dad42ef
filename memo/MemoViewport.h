// Which rows of the text are on screen: the top row, following the caret, scrolling, and the
// mapping between points of the widget and positions of the text.
#pragma once

#include "MemoNavigation.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <optional>
#include <utility>

// The view of a text area without scroll bars: it keeps the row shown on top, moves only when
// told (to show a position, or by a number of rows), and answers where things are drawn. Its
// questions are const and never move it.
class MemoViewport {
public:
    MemoViewport(
        const plenmor::EditBuffer& buffer, MemoLayout& layout, const MemoNavigation& navigation);

    // The rectangle the text is drawn in, in widget coordinates; the layout wraps to its width.
    // Rows are drawn on below it, down to `visibleBottom` (the frame's inner edge).
    void SetArea(const QRectF& area, qreal visibleBottom);
    const QRectF& Area() const { return area; }

    // Moves the view as little as it takes to show the row of `position` whole.
    void Show(plenmor::Position position);
    // Scrolls by whole rows, never above the first row nor further down than the last page.
    void ScrollRows(int rows);
    // The text changed: the same text stays on top where the change left it.
    void Edited(plenmor::Position start, plenmor::Position removed, plenmor::Position inserted);

    // The first row shown.
    MemoRow TopRow() const;
    // How many rows of the line spacing fit, at least 1.
    int PageRows() const;
    // The y of a row's top in widget coordinates, when it is on screen.
    std::optional<qreal> RowTop(const MemoRow& row) const;
    // The caret position nearest to a point: above the text the first row shown, below it the
    // last row of the text.
    plenmor::Position PositionAt(QPointF point) const;
    // Where the unit at `position` is drawn; at the end of a line the caret's place there. Empty
    // when it is not on screen.
    QRect CharacterRect(plenmor::Position position) const;
    // A caret before the layout's `index` on the row of `position` (the preedit counts in the
    // index); empty when it is not on screen.
    QRect CaretRect(plenmor::Position position, int index) const;

private:
    MemoRow PageEndingAt(const MemoRow& last, std::optional<MemoRow> stop) const;
    template <class Stop> std::pair<MemoRow, qreal> WalkDown(Stop stop) const;
    qreal Height() const;

    const plenmor::EditBuffer& buffer;
    MemoLayout& layout;
    const MemoNavigation& navigation;
    QRectF area;
    qreal visibleBottom = 0;
    // The first row shown is the row that holds this position (clamped to the text).
    plenmor::Position top = 0;
};
