// Draws the memo's text, selection, escapes and caret from the state it is given.
#pragma once

#include "MemoNavigation.h"

#include <QFont>
#include <QPalette>
#include <QRectF>

#include <optional>

class QPainter;

// What a paint shows: everything the painter needs to know of the memo, taken when painting.
struct MemoPaintState {
    MemoRow top; // the first row shown
    QRectF area; // where the text is drawn
    qreal bottom = 0; // rows are drawn down to here
    QPalette palette;
    QFont font;
    // The selection shown; empty when the memo has no focus (the selection is hidden then).
    plenmor::Position selectionStart = 0;
    plenmor::Position selectionEnd = 0;
    // The caret, when it is drawn now (focused, in the on phase of its blink).
    std::optional<plenmor::Position> caret;
    // With a preedit text: the caret's unit within it, instead of the caret's own place.
    std::optional<int> preeditCursor;
    bool overwrite = false; // the caret covers the character after it
    std::optional<plenmor::Position> dropCaret; // where a dragged text would be dropped
};

// Draws one paint of the memo. It reads the layout (laying out the pieces it draws) and changes
// nothing else.
class MemoPainter {
public:
    MemoPainter(MemoLayout& layout, const MemoNavigation& navigation, const MemoPaintState& state);

    void Paint(QPainter& painter, const QRectF& clip) const;

private:
    void DrawPiece(
        QPainter& painter, const LaidOutPiece& laidOut, QPointF origin, const QRectF& clip) const;
    void DrawSelectedBreak(QPainter& painter, const LaidOutPiece& laidOut, QPointF origin) const;
    void DrawEscapes(
        QPainter& painter, const LaidOutPiece& laidOut, QPointF origin, const QRectF& clip) const;
    void DrawCaret(QPainter& painter, const LaidOutPiece& laidOut, QPointF origin) const;

    MemoLayout& layout;
    const MemoNavigation& navigation;
    const MemoPaintState& state;
};
