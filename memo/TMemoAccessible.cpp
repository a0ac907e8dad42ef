// What assistive technology sees of the memo: its text, caret and selection, and edits made
// through it, as it sees those of a QPlainTextEdit.
#include "TMemoAccessible.h"

#include "MemoAccessibility.h"

#include "TMemo.h"

#include "framework/ByteTextCodec.h"

#include <QAccessible>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdint>
#include <optional>

using plenmor::Line;
using plenmor::Position;

namespace {

// Text around the offset in which words and sentences are looked for, on either side.
constexpr int kBoundaryWindow = 4096;

} // namespace

TMemoAccessible::TMemoAccessible(TMemo* memo)
    : QAccessibleWidget(memo, QAccessible::EditableText)
{
}

TMemoAccessible::~TMemoAccessible() = default;

TMemo& TMemoAccessible::Memo() const { return *static_cast<TMemo*>(widget()); }

ShownOffsets& TMemoAccessible::Offsets() const { return Memo().OffsetMap(); }

QAccessible::State TMemoAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = Memo().focusPolicy() != Qt::NoFocus;
    state.focused = Memo().hasFocus();
    return state;
}

QString TMemoAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return text(0, characterCount());
    return QAccessibleWidget::text(kind);
}

void* TMemoAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void TMemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    const auto anchor = static_cast<int>(Offsets().OffsetOf(Memo().AnchorPosition()));
    const int caret = cursorPosition();
    *startOffset = std::min(anchor, caret);
    *endOffset = std::max(anchor, caret);
}

int TMemoAccessible::selectionCount() const
{
    return Memo().AnchorPosition() != Memo().CaretPosition() ? 1 : 0;
}

void TMemoAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void TMemoAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        Memo().SetSelection(Memo().CaretPosition(), Memo().CaretPosition());
}

void TMemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    Memo().SetSelection(Offsets().PositionOf(startOffset), Offsets().PositionOf(endOffset));
}

int TMemoAccessible::OffsetOf(Position position) const
{
    return static_cast<int>(Offsets().OffsetOf(position));
}

int TMemoAccessible::cursorPosition() const { return OffsetOf(Memo().CaretPosition()); }

void TMemoAccessible::setCursorPosition(int position)
{
    const Position caret = Offsets().PositionOf(position);
    Memo().SetSelection(caret, caret);
}

QString TMemoAccessible::text(int startOffset, int endOffset) const
{
    const int count = characterCount();
    startOffset = std::clamp(startOffset, 0, count);
    endOffset = std::clamp(endOffset, startOffset, count);
    if (startOffset == endOffset)
        return {};
    return Memo().ShownText(Offsets().PositionOf(startOffset), Offsets().PositionOf(endOffset));
}

int TMemoAccessible::characterCount() const { return static_cast<int>(Offsets().Count()); }

// The row of the view that shows `offset`, as QPlainTextEdit gives a wrapped line row by row: up
// to where the row below starts, or to the end of the line and its break; none when the offset is
// not on screen. Where a line wraps, the position there is drawn at the end of the upper row.
std::optional<TMemoAccessible::Span> TMemoAccessible::RowAt(int offset) const
{
    const TMemo& memo = Memo();
    const plenmor::EditBuffer& buffer = memo.Buffer();
    const QRect shown = memo.CharacterRect(Offsets().PositionOf(offset));
    if (!shown.isValid())
        return std::nullopt;
    const int y = shown.center().y();
    const Position rowStart = memo.PositionAt({ 0, y });
    const Position below = memo.PositionAt({ 0, y + shown.height() });
    const Line line = buffer.LineOf(rowStart);
    const bool wraps = below > rowStart && below <= buffer.LineEnd(line);
    const auto rowEnd = static_cast<int>(Offsets().OffsetOf(wraps ? below : buffer.LineEnd(line)));
    const Span row { static_cast<int>(Offsets().OffsetOf(rowStart)),
        rowEnd + (!wraps && line + 1 < buffer.LineCount() ? 1 : 0) };
    if (offset < row.start || offset >= row.end)
        return std::nullopt;
    return row;
}

TMemoAccessible::Span TMemoAccessible::LineItemAt(int offset) const
{
    if (const std::optional<Span> row = RowAt(offset))
        return *row;
    const Line line = Offsets().LineOfOffset(offset);
    const auto start = static_cast<int>(Offsets().LineOffset(line));
    const auto units = static_cast<int>(Offsets().LineUnits(line));
    const int end = start + units + (line + 1 < Memo().Buffer().LineCount() ? 1 : 0);
    if (units <= kLongLineUnits)
        return { start, end };
    const int pieceStart = start + (offset - start) / kLongLineUnits * kLongLineUnits;
    const int pieceEnd = pieceStart + kLongLineUnits;
    return { pieceStart, pieceEnd >= start + units ? end : pieceEnd };
}

TMemoAccessible::Span TMemoAccessible::ItemAt(
    int offset, QAccessible::TextBoundaryType boundaryType) const
{
    QTextBoundaryFinder::BoundaryType type = QTextBoundaryFinder::Grapheme;
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        break;
    case QAccessible::WordBoundary:
        type = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        type = QTextBoundaryFinder::Sentence;
        break;
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        return LineItemAt(offset);
    case QAccessible::NoBoundary:
        return { 0, characterCount() };
    }
    // The boundaries are found in the text around the offset, as Qt finds them in a whole text.
    const int reach = type == QTextBoundaryFinder::Grapheme ? 2 : kBoundaryWindow;
    const int windowStart
        = static_cast<int>(Offsets().OffsetOf(Offsets().PositionOf(std::max(0, offset - reach))));
    const int windowEnd = std::min(characterCount(), offset + reach);
    const QString window = text(windowStart, windowEnd);
    QTextBoundaryFinder boundary(type, window);
    boundary.setPosition(offset - windowStart);
    const auto itemEdge = [&] {
        return (boundary.boundaryReasons()
                   & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem))
            != 0;
    };
    while (!itemEdge() && boundary.toPreviousBoundary() > 0) { }
    const int start = std::max(0, static_cast<int>(boundary.position()));
    qsizetype next = 0;
    while ((next = boundary.toNextBoundary()) != -1 && next < window.size() && !itemEdge()) { }
    const int end = next == -1 ? static_cast<int>(window.size()) : static_cast<int>(next);
    return { windowStart + start, windowStart + std::max(end, start + 1) };
}

QString TMemoAccessible::TextOf(Span span, int* startOffset, int* endOffset) const
{
    *startOffset = span.start;
    *endOffset = span.end;
    return text(span.start, span.end);
}

// The item of a text question: the text's end for offset -1, no item (both offsets -1) for an
// offset outside the text, the empty item at the end for the end itself, else what `item` finds.
template <class Item>
QString TMemoAccessible::TextItem(int offset, int* startOffset, int* endOffset, Item item) const
{
    const int count = characterCount();
    if (offset == -1)
        offset = count;
    if (offset < 0 || offset > count) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return TextOf(
        offset == count ? Span { count, count } : item(offset, count), startOffset, endOffset);
}

QString TMemoAccessible::textAtOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const
{
    return TextItem(offset, startOffset, endOffset,
        [&](int at, int /*count*/) { return ItemAt(at, boundaryType); });
}

QString TMemoAccessible::textBeforeOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const
{
    const int count = characterCount();
    if (offset == count && count > 0) // the last item is before the end
        return TextOf(ItemAt(count - 1, boundaryType), startOffset, endOffset);
    return TextItem(offset, startOffset, endOffset, [&](int at, int /*count*/) {
        const int itemStart = ItemAt(at, boundaryType).start;
        return itemStart == 0 ? Span { 0, 0 } : ItemAt(itemStart - 1, boundaryType);
    });
}

QString TMemoAccessible::textAfterOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const
{
    return TextItem(offset, startOffset, endOffset, [&](int at, int count) {
        const int itemEnd = ItemAt(at, boundaryType).end;
        return itemEnd >= count ? Span { count, count } : ItemAt(itemEnd, boundaryType);
    });
}

QRect TMemoAccessible::characterRect(int offset) const
{
    const QRect shown = Memo().CharacterRect(Offsets().PositionOf(offset));
    if (!shown.isValid())
        return {};
    return { Memo().mapToGlobal(shown.topLeft()), shown.size() };
}

int TMemoAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint inside = Memo().mapFromGlobal(point);
    if (!Memo().rect().contains(inside))
        return -1;
    return static_cast<int>(Offsets().OffsetOf(Memo().PositionAt(inside)));
}

void TMemoAccessible::scrollToSubstring(int /*startIndex*/, int /*endIndex*/)
{
    // The view follows the caret and has no scrolling of its own to offer; moving the caret for
    // this would change what the user is doing.
}

QString TMemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // Plain text: one run without attributes, the line around the offset.
    const Span line = LineItemAt(std::clamp(offset, 0, characterCount()));
    *startOffset = line.start;
    *endOffset = line.end;
    return {};
}

void TMemoAccessible::Replace(int startOffset, int endOffset, const QString& text)
{
    if (startOffset > endOffset)
        std::swap(startOffset, endOffset);
    QString typed = text;
    typed.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Text the code page cannot hold is refused, and the user told why. The offsets are taken
    // after: text written anew in UTF-8 shows the same, at other byte positions.
    const std::optional<std::string> bytes = Memo().EnteredBytes(typed);
    if (!bytes)
        return;
    Memo().ReplaceRange(Offsets().PositionOf(startOffset), Offsets().PositionOf(endOffset), *bytes);
}

void TMemoAccessible::deleteText(int startOffset, int endOffset)
{
    Replace(startOffset, endOffset, {});
}

void TMemoAccessible::insertText(int offset, const QString& text) { Replace(offset, offset, text); }

void TMemoAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    Replace(startOffset, endOffset, text);
}

namespace {

QAccessibleInterface* MemoAccessibleFactory(const QString& key, QObject* object)
{
    auto* memo = qobject_cast<TMemo*>(object);
    if (key != QLatin1String("TMemo") || memo == nullptr)
        return nullptr;
    return new TMemoAccessible(memo);
}

} // namespace

void InstallMemoAccessibility() { QAccessible::installFactory(MemoAccessibleFactory); }
