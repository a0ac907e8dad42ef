// The memo and input methods: composed text shown inline, and what the input method is told.
#include "TMemo.h"

#include <QInputMethodEvent>
#include <QTextCharFormat>

#include <algorithm>

using plenmor::Position;

void TMemo::inputMethodEvent(QInputMethodEvent* event)
{
    const bool hadPreedit = !preedit.isEmpty();
    preedit.clear();
    layout.SetPreedit(-1, {}, {});
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0 && !HasSelection())
            SelectReplaced(event->replacementStart(), event->replacementLength());
        InsertTyped(event->commitString());
    }
    const QString composing = event->preeditString();
    if (!composing.isEmpty() && HasSelection())
        DeleteSelection(); // the composition takes the selection's place, as typing would
    if (!composing.isEmpty()) {
        QList<QTextLayout::FormatRange> formats;
        preeditCursor = static_cast<int>(composing.size());
        preeditCursorShown = true;
        for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
            if (attribute.type == QInputMethodEvent::TextFormat) {
                const QTextCharFormat format
                    = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
                if (format.isValid())
                    formats.append({ attribute.start, attribute.length, format });
            } else if (attribute.type == QInputMethodEvent::Cursor) {
                preeditCursor = attribute.start;
                preeditCursorShown = attribute.length != 0;
            }
        }
        preedit = composing;
        layout.SetPreedit(caret, composing, formats);
        followCaret = true;
        SettleView();
    }
    if (hadPreedit || !preedit.isEmpty()) {
        update();
        updateMicroFocus();
    }
    event->accept();
}

// Selects what an input method replaces: `length` UTF-16 units from `start` units after the
// caret (before it when negative), in the surrounding text it was given, the caret's piece.
void TMemo::SelectReplaced(int start, int length)
{
    const LaidOutPiece& laidOut = navigation.LaidOutAt(caret);
    const qsizetype units = laidOut.text.size();
    const qsizetype first = std::clamp<qsizetype>(laidOut.UnitAt(caret) + start, 0, units);
    qsizetype last = std::clamp<qsizetype>(first + length, first, units);
    // A unit count that ends inside a surrogate pair takes the whole character.
    while (last > first && last < units
        && laidOut.offsets[static_cast<std::size_t>(last)]
            == laidOut.offsets[static_cast<std::size_t>(last - 1)])
        ++last;
    const Position from = laidOut.PositionOf(first);
    const Position to = laidOut.PositionOf(last);
    SetSelection(from, to);
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return QVariant(static_cast<int>(Qt::ImhMultiLine));
    case Qt::ImCursorRectangle:
        return CaretRect();
    case Qt::ImFont:
        return font();
    case Qt::ImAbsolutePosition:
        return QVariant(static_cast<qlonglong>(caret));
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImSurroundingText: {
        // The caret's piece of its line is the surrounding text; positions count its UTF-16
        // units.
        const LaidOutPiece& laidOut = navigation.LaidOutAt(caret);
        if (query == Qt::ImSurroundingText)
            return ShownText(laidOut.piece.start, laidOut.piece.end);
        const Position position = query == Qt::ImCursorPosition
            ? caret
            : std::clamp<Position>(anchor, laidOut.piece.start, laidOut.piece.end);
        return QVariant(static_cast<int>(laidOut.UnitAt(position)));
    }
    case Qt::ImCurrentSelection: {
        // As much of the selection as lies in the caret's piece: an input method asks on every
        // caret move, and a selection may be the whole of a large text.
        const MemoPiece piece = navigation.PieceAt(caret);
        return ShownText(std::max(SelectionStart(), piece.start),
            std::min(SelectionEnd(), std::max(piece.end, piece.start)));
    }
    case Qt::ImMaximumTextLength:
        return QVariant();
    default:
        return QFrame::inputMethodQuery(query);
    }
}
