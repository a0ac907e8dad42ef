// The multi-line text area: holds the code page's bytes exactly and shows them decoded.
#include "TMemo.h"
#include "TMemoAccessible.h"

#include "DroppedFiles.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyleHints>
#include <QTextCharFormat>
#include <QTextLine>
#include <QWheelEvent>

#include <algorithm>
#include <new>
#include <utility>

using plenmor::Position;

namespace {

// The space between the frame and the text, as a text document keeps around its text.
constexpr qreal kMargin = 4;

constexpr std::string_view kLineBreak = "\r\n";

// How often a drag held above or below the text scrolls it by a row, in milliseconds.
constexpr int kDragScrollInterval = 50;

// Text to insert: a drag that carries files goes on to the form, which adds them.
bool IsTextToInsert(const QMimeData* data)
{
    return data != nullptr && data->hasText() && DroppedFileNames(*data).empty();
}

bool IsWordCharacter(QChar character)
{
    return character.isLetterOrNumber() || character == u'_' || character.isMark();
}

// The text of a context menu entry in Qt's own translation, with its shortcut.
QString MenuText(const char* text, QKeySequence::StandardKey key = QKeySequence::UnknownKey)
{
    QString shown = QCoreApplication::translate("QWidgetTextControl", text);
    const QKeySequence shortcut(key);
    if (!shortcut.isEmpty())
        shown += u'\t' + shortcut.toString(QKeySequence::NativeText);
    return shown;
}

} // namespace

TMemo::TMemo(QWidget* parent, plenmor::CodePage codePage)
    : QFrame(parent)
    , codePage(std::move(codePage))
    , codec(this->codePage)
    , layout(buffer, codec)
{
    ApplySettings();
}

TMemo::~TMemo() = default;

void TMemo::ApplySettings()
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::IBeamCursor);
    setAcceptDrops(true);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout.SetFont(font());
}

// As a scrolling text area asks for.
QSize TMemo::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return QSize(256 + frame, 192 + frame);
}

QRectF TMemo::TextRect() const
{
    return QRectF(contentsRect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

// --- The byte interface ---

std::string_view TMemo::Text() const { return buffer.Text(); }

std::array<std::string_view, 2> TMemo::TextPieces() const { return buffer.Pieces(); }

std::size_t TMemo::Capacity() const { return capacity; }

void TMemo::SetCapacity(std::size_t bytes) { capacity = bytes; }

const plenmor::CodePage& TMemo::CodePage() const { return codePage; }

void TMemo::ReplaceText(std::string text)
{
    buffer.Assign(std::move(text));
    AfterWholeChange(false);
}

void TMemo::ReplaceTextWith(std::size_t size, const std::function<void(char*)>& write)
{
    buffer.AssignWith(size, write);
    AfterWholeChange(false);
}

void TMemo::AppendText(std::string_view bytes) { AppendJoined(bytes, {}); }

void TMemo::AppendJoined(std::string_view first, std::string_view second)
{
    if (first.empty() && second.empty())
        return;
    const Position end = buffer.Length();
    const std::uint64_t revision = buffer.Revision();
    buffer.AppendJoined(first, second);
    // Only the line the bytes join onto and the lines after it are new.
    layout.Edited(end, 0, buffer.Length() - end);
    NoteMemoEdit(*this, end, 0, buffer.Length() - end, revision);
    AfterWholeChange(true);
}

void TMemo::Clear()
{
    buffer.Clear();
    AfterWholeChange(false);
}

// After a load, append or clear: the caret at the start or after the end, nothing selected,
// and the user's own typing run ended.
void TMemo::AfterWholeChange(bool caretAtEnd)
{
    if (!caretAtEnd) {
        layout.Forget();
        layout.ForgetSeparations();
    }
    layout.SetPreedit(-1, {}, {});
    preedit.clear();
    lastRun = EditRun::None;
    column.reset();
    caret = anchor = caretAtEnd ? buffer.Length() : 0;
    if (caretAtEnd) {
        followCaret = true;
    } else {
        top = 0;
        followCaret = false;
    }
    update();
    emit TextChanged();
    NotifyCaret(true);
}

void TMemo::BeginUpdate()
{
    if (updateSuspensions++ == 0)
        setUpdatesEnabled(false);
}

void TMemo::EndUpdate()
{
    Q_ASSERT(updateSuspensions > 0);
    if (updateSuspensions == 0 || --updateSuspensions > 0)
        return;
    setUpdatesEnabled(true);
    update();
}

// --- Positions ---

Position TMemo::Snapped(Position position) const
{
    position = std::clamp<Position>(position, 0, buffer.Length());
    const MemoPiece piece = layout.PieceAt(position);
    if (position >= piece.end)
        return piece.end; // also for a position inside the line break
    return layout.LaidOut(piece).PositionOf(layout.LaidOut(piece).UnitAt(position));
}

Position TMemo::NextUnit(Position position) const
{
    const MemoPiece piece = layout.PieceAt(position);
    if (position >= piece.end) {
        if (!layout.EndsLine(piece))
            return piece.end;
        return std::min<Position>(buffer.Length(), piece.end + kLineBreak.size());
    }
    const LaidOutPiece& laidOut = layout.LaidOut(piece);
    qsizetype unit = laidOut.UnitAt(position);
    const std::int32_t offset = laidOut.offsets[static_cast<std::size_t>(unit)];
    while (laidOut.offsets[static_cast<std::size_t>(unit)] == offset)
        ++unit;
    return laidOut.PositionOf(unit);
}

Position TMemo::PreviousUnit(Position position) const
{
    const MemoPiece piece = layout.PieceAt(position);
    if (position <= piece.start) {
        if (position == 0)
            return 0;
        const plenmor::Line line = buffer.LineOf(position);
        if (position == buffer.LineStart(line))
            return buffer.LineEnd(line - 1); // before the line break
        // The last unit of the piece before, in the same long line.
        const LaidOutPiece& before = layout.LaidOut(layout.PieceAt(position - 1));
        return before.PositionOf(before.UnitAt(position - 1));
    }
    const LaidOutPiece& laidOut = layout.LaidOut(piece);
    qsizetype unit = laidOut.UnitAt(position);
    if (laidOut.PositionOf(unit) == position && unit > 0)
        --unit;
    return laidOut.PositionOf(laidOut.UnitAt(laidOut.PositionOf(unit)));
}

Position TMemo::NextWord(Position position) const
{
    const MemoPiece piece = layout.PieceAt(position);
    if (position >= piece.end)
        return NextUnit(position);
    const LaidOutPiece& laidOut = layout.LaidOut(piece);
    const int next = laidOut.layout.nextCursorPosition(
        laidOut.LayoutIndex(laidOut.UnitAt(position)), QTextLayout::SkipWords);
    return laidOut.PositionOf(laidOut.UnitOfLayoutIndex(next));
}

Position TMemo::PreviousWord(Position position) const
{
    const MemoPiece piece = layout.PieceAt(position);
    if (position <= piece.start)
        return PreviousUnit(position);
    const LaidOutPiece& laidOut = layout.LaidOut(piece);
    const int previous = laidOut.layout.previousCursorPosition(
        laidOut.LayoutIndex(laidOut.UnitAt(position)), QTextLayout::SkipWords);
    return laidOut.PositionOf(laidOut.UnitOfLayoutIndex(previous));
}

std::pair<Position, Position> TMemo::WordAt(Position position) const
{
    const MemoPiece piece = layout.PieceAt(position);
    const LaidOutPiece& laidOut = layout.LaidOut(piece);
    const qsizetype unit = laidOut.UnitAt(position);
    if (unit >= laidOut.text.size())
        return { position, position };
    const auto isWord = [&laidOut](qsizetype index) {
        return IsWordCharacter(laidOut.text[index])
            && std::none_of(laidOut.escapes.begin(), laidOut.escapes.end(),
                [index](const auto& escape) { return escape.first == index; });
    };
    if (!isWord(unit))
        return { laidOut.PositionOf(unit), NextUnit(laidOut.PositionOf(unit)) };
    qsizetype first = unit;
    while (first > 0 && isWord(first - 1))
        --first;
    qsizetype last = unit;
    while (last + 1 < laidOut.text.size() && isWord(last + 1))
        ++last;
    return { laidOut.PositionOf(first), laidOut.PositionOf(last + 1) };
}

// --- Rows ---

TMemo::Row TMemo::RowOf(Position position) const
{
    const MemoPiece piece = layout.PieceAt(position);
    return { piece, layout.LaidOut(piece).RowOf(position) };
}

std::optional<TMemo::Row> TMemo::NextRow(const Row& row) const
{
    if (row.row + 1 < layout.LaidOut(row.piece).RowCount())
        return Row { row.piece, row.row + 1 };
    const std::optional<MemoPiece> next = layout.Next(row.piece);
    if (!next)
        return std::nullopt;
    return Row { *next, 0 };
}

std::optional<TMemo::Row> TMemo::PreviousRow(const Row& row) const
{
    if (row.row > 0)
        return Row { row.piece, row.row - 1 };
    const std::optional<MemoPiece> previous = layout.Previous(row.piece);
    if (!previous)
        return std::nullopt;
    return Row { *previous, layout.LaidOut(*previous).RowCount() - 1 };
}

TMemo::Row TMemo::TopRow() const
{
    top = std::clamp<Position>(top, 0, buffer.Length());
    return RowOf(top);
}

void TMemo::SetTop(const Row& row)
{
    top = layout.LaidOut(row.piece).RowStart(row.row);
    update();
    if (hasFocus())
        updateMicroFocus();
}

// The y of a row's top in widget coordinates, when it is on screen.
std::optional<qreal> TMemo::RowTop(const Row& wanted) const
{
    const QRectF area = TextRect();
    Row row = TopRow();
    qreal y = area.top();
    for (;;) {
        if (row.piece == wanted.piece && row.row == wanted.row)
            return y;
        y += layout.LaidOut(row.piece).layout.lineAt(row.row).height();
        if (y >= area.bottom() + kMargin)
            return std::nullopt;
        const std::optional<Row> next = NextRow(row);
        if (!next)
            return std::nullopt;
        row = *next;
    }
}

int TMemo::PageRows() const
{
    return std::max(1, static_cast<int>(TextRect().height() / layout.LineSpacing()));
}

// Moves the view as little as it takes to show the caret's row whole. The rows are walked back
// from the caret's row, which is laid out to be drawn anyway, to the top row: walked down from
// the top, a caret sent far ahead (the end of a 20 MB line added after a short text) first laid
// out the piece after the top's for nothing (10-13 ms of a 40-54 ms first paint).
void TMemo::FollowCaret() const
{
    followCaret = false;
    const Row caretRow = RowOf(caret);
    const Row topRow = TopRow();
    if (IsBefore(caretRow, topRow)) {
        top = layout.LaidOut(caretRow.piece).RowStart(caretRow.row);
        return;
    }
    const qreal height = std::max<qreal>(TextRect().height(), layout.LineSpacing());
    qreal used = layout.LaidOut(caretRow.piece).layout.lineAt(caretRow.row).height();
    Row first = caretRow;
    for (;;) {
        if (first.piece == topRow.piece && first.row == topRow.row)
            return; // already shown
        const std::optional<Row> previous = PreviousRow(first);
        if (!previous)
            break;
        used += layout.LaidOut(previous->piece).layout.lineAt(previous->row).height();
        if (used > height)
            break;
        first = *previous;
    }
    // The caret's row goes to the bottom.
    top = layout.LaidOut(first.piece).RowStart(first.row);
}

// The first row of the page whose last row is `last`: as many rows before it as fit.
TMemo::Row TMemo::PageEndingAt(const Row& last) const
{
    const qreal height = std::max<qreal>(TextRect().height(), layout.LineSpacing());
    Row first = last;
    qreal used = layout.LaidOut(last.piece).layout.lineAt(last.row).height();
    while (const std::optional<Row> previous = PreviousRow(first)) {
        used += layout.LaidOut(previous->piece).layout.lineAt(previous->row).height();
        if (used > height)
            break;
        first = *previous;
    }
    return first;
}

// Brings the layout up to date with the widget and, when asked, the view to the caret.
void TMemo::SettleView() const
{
    layout.SetWidth(std::max<qreal>(1, TextRect().width()));
    if (followCaret)
        FollowCaret();
}

// The first row of the last page: from there on the rows up to the end fill the view.
TMemo::Row TMemo::LastPageTop() const
{
    const MemoPiece lastPiece = layout.PieceAt(buffer.Length());
    return PageEndingAt({ lastPiece, layout.LaidOut(lastPiece).RowCount() - 1 });
}

bool TMemo::IsBefore(const Row& row, const Row& other)
{
    return row.piece.start < other.piece.start || (row.piece == other.piece && row.row < other.row);
}

// Scrolls the view, never past the top nor further down than the last page.
void TMemo::ScrollRows(int rows)
{
    SettleView();
    Row row = TopRow();
    if (rows > 0) {
        const Row last = LastPageTop();
        for (; rows > 0 && IsBefore(row, last); --rows)
            row = *NextRow(row);
    }
    for (; rows < 0; ++rows) {
        const std::optional<Row> previous = PreviousRow(row);
        if (!previous)
            break;
        row = *previous;
    }
    SetTop(row);
}

// --- Geometry ---

QRect TMemo::CharacterRect(Position position) const
{
    SettleView();
    position = std::clamp<Position>(position, 0, buffer.Length());
    const Row row = RowOf(position);
    const std::optional<qreal> y = RowTop(row);
    if (!y)
        return {};
    const LaidOutPiece& laidOut = layout.LaidOut(row.piece);
    const QTextLine line = laidOut.layout.lineAt(row.row);
    const qsizetype unit = laidOut.UnitAt(position);
    const int index = laidOut.LayoutIndex(unit);
    const qreal left = line.cursorToX(index);
    qreal right = left + 1;
    if (unit < laidOut.text.size())
        right = std::max(right, line.cursorToX(laidOut.LayoutIndex(unit + 1)));
    const QRectF area = TextRect();
    return QRectF(area.left() + left, *y, right - left, line.height()).toAlignedRect();
}

QRect TMemo::CaretRect() const
{
    SettleView();
    const Row row = RowOf(caret);
    const std::optional<qreal> y = RowTop(row);
    if (!y)
        return {};
    const LaidOutPiece& laidOut = layout.LaidOut(row.piece);
    const QTextLine line = laidOut.layout.lineAt(row.row);
    int index = laidOut.LayoutIndex(laidOut.UnitAt(caret));
    if (!preedit.isEmpty())
        index = static_cast<int>(laidOut.preeditAt) + preeditCursor;
    const qreal x = line.cursorToX(index);
    return QRectF(TextRect().left() + x, *y, 1, line.height()).toAlignedRect();
}

qreal TMemo::CaretX() const
{
    const Row row = RowOf(caret);
    const LaidOutPiece& laidOut = layout.LaidOut(row.piece);
    return laidOut.layout.lineAt(row.row).cursorToX(laidOut.LayoutIndex(laidOut.UnitAt(caret)));
}

Position TMemo::PositionAt(QPoint point) const
{
    SettleView();
    const QRectF area = TextRect();
    Row row = TopRow();
    qreal y = area.top();
    // Above the text: the first row shown; below it: the last row of the text.
    for (;;) {
        const qreal height = layout.LaidOut(row.piece).layout.lineAt(row.row).height();
        if (point.y() < y + height)
            break;
        const std::optional<Row> next = NextRow(row);
        if (!next)
            break;
        y += height;
        row = *next;
    }
    const LaidOutPiece& laidOut = layout.LaidOut(row.piece);
    const QTextLine line = laidOut.layout.lineAt(row.row);
    const int index = line.xToCursor(point.x() - area.left());
    return KeptOnRow(row, laidOut.PositionOf(laidOut.UnitOfLayoutIndex(index)));
}

QString TMemo::ShownText(Position start, Position end) const
{
    start = std::clamp<Position>(start, 0, buffer.Length());
    end = std::clamp<Position>(end, start, buffer.Length());
    return codec.Decode(buffer.RangeView(start, end - start));
}

// --- Caret and selection ---

void TMemo::SetSelection(Position newAnchor, Position newCaret)
{
    const Position oldCaret = caret;
    const Position oldAnchor = anchor;
    anchor = Snapped(newAnchor);
    caret = Snapped(newCaret);
    column.reset();
    lastRun = EditRun::None;
    followCaret = true;
    RestartBlink();
    update();
    if (caret != oldCaret || anchor != oldAnchor)
        NotifyCaret(anchor != oldAnchor || HasSelection() || oldCaret != oldAnchor);
}

void TMemo::MoveCaret(Position to, bool select, bool keepColumn)
{
    const std::optional<qreal> keptColumn = column;
    SetSelection(select ? anchor : to, to);
    if (keepColumn)
        column = keptColumn;
}

void TMemo::SelectAll() { SetSelection(0, buffer.Length()); }

Position TMemo::RowStartOf(Position position) const
{
    const Row row = RowOf(position);
    return layout.LaidOut(row.piece).RowStart(row.row);
}

Position TMemo::RowEndOf(Position position) const
{
    const Row row = RowOf(position);
    return KeptOnRow(row, layout.LaidOut(row.piece).RowEnd(row.row));
}

// The caret position `rows` rows up (negative) or down, at the kept column.
Position TMemo::RowsAway(Position position, int rows) const
{
    if (!column)
        column = CaretX();
    Row row = RowOf(position);
    for (; rows > 0; --rows) {
        const std::optional<Row> next = NextRow(row);
        if (!next)
            return buffer.Length();
        row = *next;
    }
    for (; rows < 0; ++rows) {
        const std::optional<Row> previous = PreviousRow(row);
        if (!previous)
            return 0;
        row = *previous;
    }
    const LaidOutPiece& laidOut = layout.LaidOut(row.piece);
    const int index = laidOut.layout.lineAt(row.row).xToCursor(*column);
    return KeptOnRow(row, laidOut.PositionOf(laidOut.UnitOfLayoutIndex(index)));
}

// A position at the end of a row that the line goes on after (a wrap, or the cut to the next
// piece) shows at the start of the next row; the caret is put before the row's last unit
// instead, so that it stays on the row it was put on.
Position TMemo::KeptOnRow(const Row& row, Position position) const
{
    const LaidOutPiece& laidOut = layout.LaidOut(row.piece);
    const bool lastOfLine = row.row + 1 == laidOut.RowCount() && layout.EndsLine(row.piece);
    if (lastOfLine || position != laidOut.RowEnd(row.row) || position <= laidOut.RowStart(row.row))
        return position;
    return PreviousUnit(position);
}

// --- Editing ---

// Every change the user makes goes through here: one undo step, or part of the typing run.
void TMemo::Edit(Position start, Position end, std::string_view bytes, EditRun run)
{
    // The text never holds NUL: what is entered ends before one, as a clipboard text does.
    bytes = bytes.substr(0, bytes.find('\0'));
    if (buffer.Length() - (end - start) + static_cast<Position>(bytes.size())
        > static_cast<Position>(capacity)) {
        QApplication::beep();
        return;
    }
    if (end == start && bytes.empty())
        return;
    const QString removedText
        = QAccessible::isActive() && end > start ? ShownText(start, end) : QString();
    // A run of typing, or of erasing, is one undo step while each edit starts where the caret
    // was left by the one before.
    const bool merge = run != EditRun::None && run == lastRun && !HasSelection()
        && (start == caret || end == caret);
    const bool escapeBefore = start > 0 && layout.IsEscape(PreviousUnit(start));
    const bool escapeAfter = layout.IsEscape(end);
    const auto how = merge ? plenmor::EditBuffer::UndoMerge::WithPrevious
                           : plenmor::EditBuffer::UndoMerge::NewStep;
    const std::uint64_t revision = buffer.Revision();
    if (end > start && !bytes.empty())
        buffer.Replace(start, end - start, bytes);
    else if (end > start)
        buffer.Erase(start, end - start, how);
    else
        buffer.Insert(start, bytes, how);
    layout.Edited(start, end - start, static_cast<Position>(bytes.size()));
    NoteMemoEdit(*this, start, end - start, static_cast<Position>(bytes.size()), revision);
    // Escapes beside the edit stay escapes.
    if (escapeBefore)
        layout.Separate(start);
    if (escapeAfter)
        layout.Separate(start + static_cast<Position>(bytes.size()));
    AfterEdit(start, end - start, static_cast<Position>(bytes.size()), removedText);
    lastRun = run;
}

void TMemo::AfterEdit(
    Position start, Position removed, Position inserted, const QString& removedText)
{
    if (top > start)
        top = std::max(start, top + inserted - removed);
    caret = anchor = start + inserted;
    column.reset();
    followCaret = true;
    RestartBlink();
    update();
    emit TextChanged();
    if (QAccessible::isActive()) {
        if (!removedText.isEmpty()) {
            QAccessibleTextRemoveEvent removal(this, AccessibleOffset(start), removedText);
            QAccessible::updateAccessibility(&removal);
        }
        if (inserted > 0) {
            QAccessibleTextInsertEvent insertion(
                this, AccessibleOffset(start), ShownText(start, start + inserted));
            QAccessible::updateAccessibility(&insertion);
        }
    }
    NotifyCaret(true);
}

void TMemo::ReplaceRange(Position start, Position end, std::string_view bytes)
{
    start = Snapped(start);
    end = std::max(start, Snapped(end));
    Edit(start, end, bytes);
}

void TMemo::InsertBytes(std::string bytes, EditRun run)
{
    Position start = SelectionStart();
    Position end = SelectionEnd();
    if (overwrite && start == end && run == EditRun::Typing) {
        const MemoPiece piece = layout.PieceAt(caret);
        if (caret < piece.end)
            end = NextUnit(caret);
    }
    Edit(start, end, bytes, start == end ? run : EditRun::None);
}

void TMemo::InsertTyped(const QString& typed)
{
    InsertBytes(codec.Encode(codec.ReplaceUnmappable(typed)), EditRun::Typing);
}

void TMemo::EraseBackward(bool word)
{
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    const Position start = word ? PreviousWord(caret) : PreviousUnit(caret);
    if (start < caret)
        Edit(start, caret, {}, word ? EditRun::None : EditRun::Erasing);
}

void TMemo::EraseForward(bool word)
{
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    const Position end = word ? NextWord(caret) : NextUnit(caret);
    if (end > caret)
        Edit(caret, end, {}, word ? EditRun::None : EditRun::Erasing);
}

void TMemo::DeleteSelection()
{
    if (HasSelection())
        Edit(SelectionStart(), SelectionEnd(), {});
}

void TMemo::Cut()
{
    if (!HasSelection())
        return;
    Copy();
    DeleteSelection();
}

void TMemo::Copy()
{
    if (!HasSelection())
        return;
    QApplication::clipboard()->setText(codec.DecodeForClipboard(
        buffer.RangeView(SelectionStart(), SelectionEnd() - SelectionStart())));
}

void TMemo::Paste()
{
    const QMimeData* const data = QApplication::clipboard()->mimeData();
    if (data != nullptr)
        InsertFromMimeData(*data);
}

std::string TMemo::BytesFromClipboard(const QString& pasted) const
{
    return codec.Encode(codec.FromClipboard(pasted));
}

void TMemo::InsertFromMimeData(const QMimeData& source, std::optional<Position> at)
{
    if (!source.hasText())
        return;
    std::string bytes = BytesFromClipboard(source.text());
    if (at)
        SetSelection(*at, *at);
    InsertBytes(std::move(bytes), EditRun::None);
}

void TMemo::Undo()
{
    if (!buffer.CanUndo())
        return;
    const HistoryStepStart before = BeforeHistoryStep(buffer.ToUndo());
    AfterHistoryStep(before, buffer.Undo());
}

void TMemo::Redo()
{
    if (!buffer.CanRedo())
        return;
    const HistoryStepStart before = BeforeHistoryStep(buffer.ToRedo());
    AfterHistoryStep(before, buffer.Redo());
}

// What an undo or redo step that replaces `replaced` needs to tell of the text before it.
TMemo::HistoryStepStart TMemo::BeforeHistoryStep(plenmor::EditBuffer::ChangedRange replaced) const
{
    HistoryStepStart start;
    start.length = buffer.Length();
    start.revision = buffer.Revision();
    if (QAccessible::isActive() && replaced.end > replaced.start)
        start.removedText = ShownText(replaced.start, replaced.end);
    return start;
}

// An undo or redo step changed one stretch of the text: what is now [start, end) took the place
// of bytes as many fewer or more as the length changed by. The caret goes after it.
void TMemo::AfterHistoryStep(
    const HistoryStepStart& before, plenmor::EditBuffer::ChangedRange changed)
{
    const Position inserted = changed.end - changed.start;
    const Position removed = inserted - (buffer.Length() - before.length);
    lastRun = EditRun::None;
    if (changed.start < 0 || removed < 0 || changed.end > buffer.Length()) {
        // Not one stretch: everything is laid out afresh.
        layout.Forget();
        layout.ForgetSeparations();
        caret = anchor = Snapped(std::clamp<Position>(changed.end, 0, buffer.Length()));
        column.reset();
        followCaret = true;
        update();
        emit TextChanged();
        NotifyCaret(true);
        return;
    }
    layout.Edited(changed.start, removed, inserted);
    NoteMemoEdit(*this, changed.start, removed, inserted, before.revision);
    AfterEdit(changed.start, removed, inserted, before.removedText);
    caret = anchor = Snapped(caret);
}

// --- Keys ---

bool TMemo::HandleEditingKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers
        = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const int key = event->key();
    if (event->matches(QKeySequence::Undo)) {
        Undo();
    } else if (event->matches(QKeySequence::Redo)
        || (key == Qt::Key_Y && modifiers == Qt::ControlModifier)) {
        Redo();
    } else if (event->matches(QKeySequence::Cut)
        || (key == Qt::Key_Delete && modifiers == Qt::ShiftModifier)) {
        Cut();
    } else if (event->matches(QKeySequence::Copy)
        || (key == Qt::Key_Insert && modifiers == Qt::ControlModifier)) {
        Copy();
    } else if (event->matches(QKeySequence::Paste)
        || (key == Qt::Key_Insert && modifiers == Qt::ShiftModifier)) {
        Paste();
    } else if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Shift+Enter too: the memo knows one line break only, CR LF.
        InsertBytes(std::string(kLineBreak), EditRun::None);
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        EraseBackward(true);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        EraseForward(true);
    } else if (key == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier)) {
        EraseBackward(false);
    } else if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        EraseForward(false);
    } else if (key == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        overwrite = !overwrite;
        update();
    } else {
        return false;
    }
    return true;
}

bool TMemo::HandleMovementKey(QKeyEvent* event)
{
    using Key = QKeySequence::StandardKey;
    struct Movement {
        Key move;
        Key select;
        Position (TMemo::*where)(Position) const;
    };
    static const Movement movements[] = {
        { Key::MoveToNextChar, Key::SelectNextChar, &TMemo::NextUnit },
        { Key::MoveToPreviousChar, Key::SelectPreviousChar, &TMemo::PreviousUnit },
        { Key::MoveToNextWord, Key::SelectNextWord, &TMemo::NextWord },
        { Key::MoveToPreviousWord, Key::SelectPreviousWord, &TMemo::PreviousWord },
        { Key::MoveToStartOfLine, Key::SelectStartOfLine, &TMemo::RowStartOf },
        { Key::MoveToEndOfLine, Key::SelectEndOfLine, &TMemo::RowEndOf },
    };
    for (const Movement& movement : movements) {
        const bool select = event->matches(movement.select);
        if (select || event->matches(movement.move)) {
            // Left or Right with a selection and no Shift lands on its edge.
            if (!select && HasSelection()
                && (movement.move == Key::MoveToNextChar
                    || movement.move == Key::MoveToPreviousChar)) {
                const Position edge
                    = movement.move == Key::MoveToNextChar ? SelectionEnd() : SelectionStart();
                MoveCaret(edge, false);
                return true;
            }
            MoveCaret((this->*movement.where)(caret), select);
            return true;
        }
    }
    // Up and Down keep the caret's column; Page Up and Down scroll the view by as many rows.
    const auto rowsMove = [this, event](Key move, Key select, int rows, bool scroll) {
        const bool selecting = event->matches(select);
        if (!selecting && !event->matches(move))
            return false;
        SettleView();
        const Position to = RowsAway(caret, rows);
        if (scroll)
            ScrollRows(rows);
        MoveCaret(to, selecting, true);
        return true;
    };
    const int page = PageRows();
    if (rowsMove(Key::MoveToNextLine, Key::SelectNextLine, 1, false)
        || rowsMove(Key::MoveToPreviousLine, Key::SelectPreviousLine, -1, false)
        || rowsMove(Key::MoveToNextPage, Key::SelectNextPage, page, true)
        || rowsMove(Key::MoveToPreviousPage, Key::SelectPreviousPage, -page, true))
        return true;
    if (event->matches(Key::MoveToStartOfDocument) || event->matches(Key::SelectStartOfDocument)) {
        MoveCaret(0, event->matches(Key::SelectStartOfDocument));
        return true;
    }
    if (event->matches(Key::MoveToEndOfDocument) || event->matches(Key::SelectEndOfDocument)) {
        MoveCaret(buffer.Length(), event->matches(Key::SelectEndOfDocument));
        return true;
    }
    return false;
}

void TMemo::keyPressEvent(QKeyEvent* event)
{
    if (HandleMovementKey(event) || HandleEditingKey(event)) {
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool printable = !typed.isEmpty()
        && (typed.front().isPrint() || typed.front() == u'\t' || typed.front().isSurrogate());
    if (printable && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        InsertTyped(typed);
        event->accept();
        return;
    }
    event->ignore();
}

bool TMemo::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Editing keys belong to the memo, not to a shortcut of the window.
        auto* const key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        const bool typing = plain && !key->text().isEmpty() && key->text().front().isPrint();
        if (typing || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste)
            || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo)
            || key->matches(QKeySequence::Redo) || key->matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QFrame::event(event);
}

// --- Input methods ---

void TMemo::inputMethodEvent(QInputMethodEvent* event)
{
    const bool hadPreedit = !preedit.isEmpty();
    preedit.clear();
    layout.SetPreedit(-1, {}, {});
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0 && !HasSelection()) {
            // Characters around the caret the input method replaces, counted in units.
            Position start = caret;
            for (int step = 0; step > event->replacementStart(); --step)
                start = PreviousUnit(start);
            Position end = start;
            for (int step = 0; step < event->replacementLength(); ++step)
                end = NextUnit(end);
            SetSelection(start, end);
        }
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
    }
    if (hadPreedit || !preedit.isEmpty()) {
        update();
        updateMicroFocus();
    }
    event->accept();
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
        // The caret's piece of its line is the surrounding text; positions count its units.
        const MemoPiece piece = layout.PieceAt(caret);
        const LaidOutPiece& laidOut = layout.LaidOut(piece);
        if (query == Qt::ImSurroundingText)
            return ShownText(piece.start, piece.end);
        const Position position = query == Qt::ImCursorPosition
            ? caret
            : std::clamp<Position>(anchor, piece.start, piece.end);
        return QVariant(static_cast<int>(laidOut.UnitAt(position)));
    }
    case Qt::ImCurrentSelection: {
        // As much of the selection as lies in the caret's piece: an input method asks on every
        // caret move, and a selection may be the whole of a large text.
        const MemoPiece piece = layout.PieceAt(caret);
        return ShownText(std::max(SelectionStart(), piece.start),
            std::min(SelectionEnd(), std::max(piece.end, piece.start)));
    }
    case Qt::ImMaximumTextLength:
        return QVariant();
    default:
        return QFrame::inputMethodQuery(query);
    }
}

// --- Mouse ---

void TMemo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const Position position = PositionAt(event->position().toPoint());
    MoveCaret(position, event->modifiers() & Qt::ShiftModifier);
    selecting = true;
}

void TMemo::mouseMoveEvent(QMouseEvent* event)
{
    if (!selecting || !(event->buttons() & Qt::LeftButton))
        return;
    dragPoint = event->position().toPoint();
    DragSelect();
    // Held above or below the text, the drag goes on scrolling a row at a time.
    const bool outside = dragPoint.y() < TextRect().top() || dragPoint.y() > TextRect().bottom();
    if (outside && !dragScroll.isActive())
        dragScroll.start(kDragScrollInterval, this);
    else if (!outside)
        dragScroll.stop();
}

void TMemo::DragSelect()
{
    if (dragPoint.y() < TextRect().top())
        ScrollRows(-1);
    else if (dragPoint.y() > TextRect().bottom())
        ScrollRows(1);
    MoveCaret(PositionAt(dragPoint), true);
}

void TMemo::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        selecting = false;
        dragScroll.stop();
    }
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto [start, end] = WordAt(PositionAt(event->position().toPoint()));
    SetSelection(start, end);
    selecting = false;
}

void TMemo::wheelEvent(QWheelEvent* event)
{
    wheelRemainder += event->angleDelta().y();
    const int steps = wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0)
        ScrollRows(-steps * QApplication::wheelScrollLines());
    event->accept();
}

void TMemo::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* const undo = menu.addAction(MenuText("&Undo", QKeySequence::Undo), this, &TMemo::Undo);
    undo->setEnabled(buffer.CanUndo());
    menu.addSeparator();
    QAction* const cut = menu.addAction(MenuText("Cu&t", QKeySequence::Cut), this, &TMemo::Cut);
    QAction* const copy = menu.addAction(MenuText("&Copy", QKeySequence::Copy), this, &TMemo::Copy);
    QAction* const paste
        = menu.addAction(MenuText("&Paste", QKeySequence::Paste), this, &TMemo::Paste);
    QAction* const erase = menu.addAction(MenuText("Delete"), this, &TMemo::DeleteSelection);
    menu.addSeparator();
    QAction* const all
        = menu.addAction(MenuText("Select All", QKeySequence::SelectAll), this, &TMemo::SelectAll);
    cut->setEnabled(HasSelection());
    copy->setEnabled(HasSelection());
    erase->setEnabled(HasSelection());
    const QMimeData* const clipboard = QApplication::clipboard()->mimeData();
    paste->setEnabled(clipboard != nullptr && clipboard->hasText());
    all->setEnabled(buffer.Length() > 0);
    // From the menu key, the menu opens at the caret.
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    const QRect caretRect = CaretRect();
    menu.exec(fromKeyboard && !caretRect.isEmpty() ? mapToGlobal(caretRect.bottomLeft())
                                                   : event->globalPos());
}

// --- Drops: text is pasted where it is dropped; files are the window's ---

void TMemo::dragEnterEvent(QDragEnterEvent* event)
{
    if (!IsTextToInsert(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TMemo::dragMoveEvent(QDragMoveEvent* event)
{
    if (!IsTextToInsert(event->mimeData())) {
        event->ignore();
        return;
    }
    dropCaret = PositionAt(event->position().toPoint());
    event->acceptProposedAction();
    update();
}

void TMemo::dragLeaveEvent(QDragLeaveEvent* event)
{
    dropCaret.reset();
    update();
    QFrame::dragLeaveEvent(event);
}

void TMemo::dropEvent(QDropEvent* event)
{
    dropCaret.reset();
    if (!IsTextToInsert(event->mimeData())) {
        event->ignore();
        return;
    }
    InsertFromMimeData(*event->mimeData(), PositionAt(event->position().toPoint()));
    event->acceptProposedAction();
}

// --- Focus and caret blinking ---

void TMemo::focusInEvent(QFocusEvent* event)
{
    RestartBlink();
    update();
    QFrame::focusInEvent(event);
}

void TMemo::focusOutEvent(QFocusEvent* event)
{
    blink.stop();
    dragScroll.stop();
    selecting = false;
    update();
    QFrame::focusOutEvent(event);
}

void TMemo::RestartBlink()
{
    caretShown = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flashTime >= 2)
        blink.start(flashTime / 2, this);
    else
        blink.stop();
}

void TMemo::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == dragScroll.timerId()) {
        if (selecting)
            DragSelect();
        else
            dragScroll.stop();
        return;
    }
    if (event->timerId() == prepareEdit.timerId()) {
        PrepareEdit();
        return;
    }
    if (event->timerId() != blink.timerId()) {
        QFrame::timerEvent(event);
        return;
    }
    caretShown = !caretShown;
    update(CaretRect().adjusted(-2, 0, 2, 0));
}

// --- Resizing, fonts ---

void TMemo::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layout.SetWidth(std::max<qreal>(1, TextRect().width()));
    followCaret = true;
}

void TMemo::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        layout.SetFont(font());
        followCaret = true;
        update();
    }
    QFrame::changeEvent(event);
}

// --- Painting ---

void TMemo::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect contents = contentsRect();
    painter.fillRect(event->rect() & contents, palette().brush(QPalette::Base));
    SettleView();
    const QRectF area = TextRect();
    const QRectF clip = QRectF(event->rect()) & QRectF(contents);
    painter.save();
    painter.setClipRect(clip);
    Row row = TopRow();
    const LaidOutPiece* laidOut = &layout.LaidOut(row.piece);
    qreal y = area.top() - laidOut->layout.lineAt(row.row).y();
    for (;;) {
        DrawPiece(painter, *laidOut, QPointF(area.left(), y), clip);
        y += laidOut->Height();
        if (y >= contents.bottom())
            break;
        const std::optional<MemoPiece> next = layout.Next(laidOut->piece);
        if (!next)
            break;
        laidOut = &layout.LaidOut(*next);
    }
    painter.restore();
    drawFrame(&painter);
}

void TMemo::DrawPiece(
    QPainter& painter, const LaidOutPiece& laidOut, QPointF origin, const QRectF& clip) const
{
    const MemoPiece& piece = laidOut.piece;
    const bool focused = hasFocus();
    QList<QTextLayout::FormatRange> selections;
    const Position selectionStart = focused ? SelectionStart() : 0;
    const Position selectionEnd = focused ? SelectionEnd() : 0;
    if (selectionStart < selectionEnd && selectionStart <= piece.end
        && selectionEnd >= piece.start) {
        QTextCharFormat selected;
        selected.setBackground(palette().brush(QPalette::Highlight));
        selected.setForeground(palette().brush(QPalette::HighlightedText));
        const int first = laidOut.LayoutIndex(laidOut.UnitAt(selectionStart));
        const int last = laidOut.LayoutIndex(laidOut.UnitAt(selectionEnd));
        selections.append({ first, last - first, selected });
    }
    painter.setPen(palette().color(QPalette::Text));
    laidOut.layout.draw(&painter, origin, selections, clip);
    // A selected line break shows as a space's width of selection after the line.
    if (selectionStart <= piece.end && piece.end < selectionEnd && layout.EndsLine(piece)) {
        const QTextLine last = laidOut.layout.lineAt(laidOut.RowCount() - 1);
        const qreal x = last.cursorToX(laidOut.LayoutIndex(laidOut.text.size()));
        painter.fillRect(QRectF(origin.x() + x, origin.y() + last.y(),
                             QFontMetricsF(font()).horizontalAdvance(u' '), last.height()),
            palette().brush(QPalette::Highlight));
    }
    DrawEscapes(painter, laidOut, origin, clip, selectionStart, selectionEnd);

    const bool caretHere = layout.PieceAt(caret) == piece;
    if (focused && caretShown && caretHere && (preedit.isEmpty() || preeditCursorShown)) {
        int index = laidOut.LayoutIndex(laidOut.UnitAt(caret));
        if (!preedit.isEmpty())
            index = static_cast<int>(laidOut.preeditAt) + preeditCursor;
        int width = 1;
        if (overwrite && preedit.isEmpty() && caret < piece.end) {
            const QTextLine line = laidOut.layout.lineForTextPosition(index);
            width = std::max(1,
                static_cast<int>(
                    line.cursorToX(laidOut.LayoutIndex(laidOut.UnitAt(NextUnit(caret))))
                    - line.cursorToX(index)));
        }
        laidOut.layout.drawCursor(&painter, origin, index, width);
    }
    if (dropCaret && layout.PieceAt(*dropCaret) == piece)
        laidOut.layout.drawCursor(
            &painter, origin, laidOut.LayoutIndex(laidOut.UnitAt(*dropCaret)));
}

// Each escape is a small box with the hex value of its byte, in the room its placeholder takes.
void TMemo::DrawEscapes(QPainter& painter, const LaidOutPiece& laidOut, QPointF origin,
    const QRectF& clip, Position selectionStart, Position selectionEnd) const
{
    if (laidOut.escapes.empty())
        return;
    painter.save();
    painter.setFont(layout.EscapeFont());
    for (const auto& [unit, byte] : laidOut.escapes) {
        const int index = laidOut.LayoutIndex(unit);
        const QTextLine line = laidOut.layout.lineForTextPosition(index);
        const qreal top = origin.y() + line.y();
        if (top > clip.bottom() || top + line.height() < clip.top())
            continue;
        const qreal left = origin.x() + line.cursorToX(index);
        const qreal right = origin.x() + line.cursorToX(index + 1);
        const QRectF box(
            left + 1, top + 1, std::max<qreal>(right - left - 2, 1), line.height() - 2);
        const Position position = laidOut.PositionOf(unit);
        const bool selected = position >= selectionStart && position < selectionEnd;
        painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.drawText(
            box, Qt::AlignCenter, QStringLiteral("%1").arg(byte, 2, 16, QChar(u'0')).toUpper());
    }
    painter.restore();
}

// --- Accessibility ---

// Positions for assistive technology count the units of the shown text before them.
int TMemo::AccessibleOffset(Position position) const { return AccessibleOffsetOf(*this, position); }

void TMemo::NotifyCaret(bool selectionChanged)
{
    // Once the move is shown, the buffer gets ready for an edit where the caret came to rest.
    prepareEdit.start(0, this);
    // An input method's candidate window follows the caret.
    if (hasFocus())
        updateMicroFocus();
    emit CaretMoved();
    if (selectionChanged)
        emit SelectionChanged();
    if (!QAccessible::isActive())
        return;
    const int caretOffset = AccessibleOffset(caret);
    if (selectionChanged) {
        QAccessibleTextSelectionEvent selection(
            this, AccessibleOffset(SelectionStart()), AccessibleOffset(SelectionEnd()));
        selection.setCursorPosition(caretOffset);
        QAccessible::updateAccessibility(&selection);
    }
    QAccessibleTextCursorEvent moved(this, caretOffset);
    QAccessible::updateAccessibility(&moved);
}

// --- Getting ready for the next edit ---

// The first edit far from the last one moves the bytes between them, up to the whole text (the
// first key at the start of a 100 MB document after it was added took 20-80 ms). Done here, in
// steps once the events of a caret move are handled, the key then costs microseconds; a key
// that comes first pays what is left of the move. An edit replaces the selection from its start.
// A step of 4 MiB takes a millisecond or two, so that keys and paints go on between steps.
void TMemo::PrepareEdit()
{
    constexpr Position kPrepareStep = Position { 4 } << 20;
    try {
        if (buffer.PrepareEditAt(SelectionStart(), kPrepareStep))
            prepareEdit.stop();
    } catch (const std::bad_alloc&) {
        // No room to spare now: the edit makes its own room, or reports that it cannot.
        prepareEdit.stop();
    }
}
