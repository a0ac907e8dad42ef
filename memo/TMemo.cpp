// The multi-line text area: the widget, its byte interface and the one path every change takes.
#include "TMemo.h"

#include "MemoAccessibility.h"
#include "MemoKeys.h"
#include "MemoPainter.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleHints>

#include <algorithm>
#include <new>
#include <utility>

using plenmor::Position;

namespace {

// The space between the frame and the text, as a text document keeps around its text.
constexpr qreal kMargin = 4;

} // namespace

TMemo::TMemo(QWidget* parent, plenmor::CodePage codePage)
    : TMemo(parent, CodePageChoice::FixedTo(std::move(codePage)))
{
}

TMemo::TMemo(QWidget* parent, CodePageChoice choice)
    : QFrame(parent)
    , choice(std::move(choice))
    , codec(this->choice.Current())
    , layout(buffer, codec)
    , navigation(buffer, layout)
    , viewport(buffer, layout, navigation)
    , offsets(std::make_unique<ShownOffsets>(buffer, this->choice.Current()))
{
    InstallMemoAccessibility();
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

const plenmor::CodePage& TMemo::CodePage() const { return choice.Current(); }

void TMemo::NoteFileToAdd(const std::string& fileName)
{
    if (choice.NoteFile(fileName))
        ShowInChosenCodePage();
}

void TMemo::ChooseCodePage(const plenmor::CodePage& codePage)
{
    if (choice.ChooseByUser(codePage))
        ShowInChosenCodePage();
}

// Everything that decoded the bytes starts afresh in the code page now chosen; to whoever reads
// the shown text it is as if the whole text was replaced by itself, shown anew.
void TMemo::ShowInChosenCodePage()
{
    const Change change = WholeChange();
    codec = ByteTextCodec(choice.Current());
    offsets = std::make_unique<ShownOffsets>(buffer, choice.Current());
    ApplyChange(change, caret);
}

void TMemo::ReplaceText(std::string text)
{
    const Change change = WholeChange();
    buffer.Assign(std::move(text));
    ApplyChange(change, 0);
}

void TMemo::ReplaceTextWith(std::size_t size, const std::function<void(char*)>& write)
{
    const Change change = WholeChange();
    buffer.AssignWith(size, write);
    ApplyChange(change, 0);
}

void TMemo::AppendText(std::string_view bytes) { AppendJoined(bytes, {}); }

void TMemo::AppendJoined(std::string_view first, std::string_view second)
{
    if (first.empty() && second.empty())
        return;
    const Position end = buffer.Length();
    const auto [reportedStart, reportedEnd] = ReportedRange(end, end);
    Change change;
    change.endsComposition = true;
    change.start = reportedStart;
    change.removed = reportedEnd - reportedStart;
    change.revisionBefore = buffer.Revision();
    change.removedText = RemovedTextFor(reportedStart, reportedEnd);
    buffer.AppendJoined(first, second);
    change.inserted = change.removed + (buffer.Length() - end);
    ApplyChange(change, buffer.Length());
}

void TMemo::Clear()
{
    const Change change = WholeChange();
    buffer.Clear();
    ApplyChange(change, 0);
    // An empty document waits for its first telling file again, unless the user chose.
    const plenmor::CodePage before = choice.Current();
    choice.Reopen();
    if (!CodePageChoice::SameCodePage(before, choice.Current()))
        ShowInChosenCodePage();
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
    SettleView();
    update();
}

// --- The change path ---

// A load or clear, taken before the text changes.
TMemo::Change TMemo::WholeChange() const
{
    Change change;
    change.whole = true;
    change.endsComposition = true;
    change.revisionBefore = buffer.Revision();
    // Assistive technology is told how many units went, not what they were (as Qt's own text
    // edits tell it of a new document), so that a large text is not decoded to be dropped.
    if (QAccessible::isActive() && buffer.Length() > 0)
        change.removedText = QString(static_cast<qsizetype>(offsets->Count()), u' ');
    return change;
}

// What assistive technology is told an edit of [start, end) removed.
QString TMemo::RemovedTextFor(Position start, Position end) const
{
    if (!QAccessible::isActive() || end <= start)
        return {};
    return ShownText(start, end);
}

void TMemo::ApplyChange(const Change& change, Position caretAfter)
{
    UpdateStructures(change);
    caret = anchor = navigation.Snapped(caretAfter);
    column.reset();
    lastRun = EditRun::None;
    followCaret = true;
    SettleView();
    RestartBlink();
    update();
    TellAssistiveTechnology(change);
    NotifyCaret(true, true);
}

// The parts that hold something of the text: the layout, the map of shown offsets and the view.
void TMemo::UpdateStructures(const Change& change)
{
    if (change.endsComposition) {
        preedit.clear();
        layout.SetPreedit(-1, {}, {});
    }
    if (change.whole) {
        // The map counts afresh, as the text's revision changed; the view shows the caret.
        layout.Forget();
        return;
    }
    layout.Edited(change.start, change.removed, change.inserted);
    offsets->Edited(change.start, change.removed, change.inserted, change.revisionBefore);
    viewport.Edited(change.start, change.removed, change.inserted);
}

void TMemo::TellAssistiveTechnology(const Change& change)
{
    if (!QAccessible::isActive())
        return;
    const int start = change.whole ? 0 : AccessibleOffset(change.start);
    const Position insertedEnd = change.whole ? buffer.Length() : change.start + change.inserted;
    const QString inserted = ShownText(change.whole ? 0 : change.start, insertedEnd);
    if (!change.removedText.isEmpty() && !inserted.isEmpty()) {
        QAccessibleTextUpdateEvent update(this, start, change.removedText, inserted);
        QAccessible::updateAccessibility(&update);
    } else if (!change.removedText.isEmpty()) {
        QAccessibleTextRemoveEvent removal(this, start, change.removedText);
        QAccessible::updateAccessibility(&removal);
    } else if (!inserted.isEmpty()) {
        QAccessibleTextInsertEvent insertion(this, start, inserted);
        QAccessible::updateAccessibility(&insertion);
    }
}

// Tells who follows the caret where it is now: assistive technology, the signals (TextChanged
// first, after a change of the text), then the input method.
void TMemo::NotifyCaret(bool selectionChanged, bool textChanged)
{
    if (QAccessible::isActive()) {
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
    if (textChanged)
        emit TextChanged();
    emit CaretMoved();
    if (selectionChanged)
        emit SelectionChanged();
    // An input method's candidate window follows the caret.
    if (hasFocus())
        updateMicroFocus();
    // Once the move is shown, the buffer gets ready for an edit where the caret came to rest.
    prepareEdit.start(0, this);
}

int TMemo::AccessibleOffset(Position position) const
{
    return static_cast<int>(offsets->OffsetOf(position));
}

// --- Caret, selection and the view ---

QString TMemo::ShownText(Position start, Position end) const
{
    start = std::clamp<Position>(start, 0, buffer.Length());
    end = std::clamp<Position>(end, start, buffer.Length());
    return codec.Decode(buffer.RangeView(start, end - start));
}

void TMemo::SetSelection(Position newAnchor, Position newCaret)
{
    const Position oldCaret = caret;
    const Position oldAnchor = anchor;
    anchor = navigation.Snapped(newAnchor);
    caret = navigation.Snapped(newCaret);
    column.reset();
    lastRun = EditRun::None;
    followCaret = true;
    SettleView();
    RestartBlink();
    update();
    if (caret != oldCaret || anchor != oldAnchor)
        NotifyCaret(anchor != oldAnchor || HasSelection() || oldCaret != oldAnchor, false);
}

void TMemo::MoveCaret(Position to, bool select, bool keepColumn)
{
    const std::optional<qreal> keptColumn = column;
    SetSelection(select ? anchor : to, to);
    if (keepColumn)
        column = keptColumn;
}

void TMemo::SelectAll() { SetSelection(0, buffer.Length()); }

// Brings the view up to date with the widget's size and, when asked, moves it to the caret.
// While updates are suspended it waits for the last EndUpdate.
void TMemo::SettleView()
{
    if (updateSuspensions > 0)
        return;
    viewport.SetArea(TextRect(), contentsRect().bottom());
    if (followCaret) {
        followCaret = false;
        viewport.Show(caret);
    }
}

void TMemo::ScrollRows(int rows)
{
    SettleView();
    viewport.ScrollRows(rows);
    update();
    if (hasFocus())
        updateMicroFocus();
}

QRect TMemo::CharacterRect(Position position) const { return viewport.CharacterRect(position); }

QRect TMemo::CaretRect() const
{
    std::optional<int> inPreedit;
    if (!preedit.isEmpty())
        inPreedit = preeditCursor;
    return viewport.CaretRect(caret, navigation.LayoutIndexOf(caret, inPreedit));
}

Position TMemo::PositionAt(QPoint point) const { return viewport.PositionAt(point); }

// --- Keys ---

void TMemo::keyPressEvent(QKeyEvent* event)
{
    if (const std::optional<MemoKeyCommand> command = CommandForKey(*event)) {
        RunCommand(*command);
        event->accept();
        return;
    }
    if (TypesText(*event)) {
        InsertTyped(event->text());
        event->accept();
        return;
    }
    event->ignore();
}

bool TMemo::event(QEvent* event)
{
    // The memo's keys belong to it, not to a shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && IsMemoKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QFrame::event(event);
}

void TMemo::RunCommand(MemoKeyCommand command)
{
    switch (command.command) {
    case MemoCommand::Undo:
        return Undo();
    case MemoCommand::Redo:
        return Redo();
    case MemoCommand::Cut:
        return Cut();
    case MemoCommand::Copy:
        return Copy();
    case MemoCommand::Paste:
        return Paste();
    case MemoCommand::SelectAll:
        return SelectAll();
    case MemoCommand::NewLine:
        return InsertBytes("\r\n", EditRun::None);
    case MemoCommand::EraseWordBackward:
        return EraseBackward(true);
    case MemoCommand::EraseWordForward:
        return EraseForward(true);
    case MemoCommand::EraseBackward:
        return EraseBackward(false);
    case MemoCommand::EraseForward:
        return EraseForward(false);
    case MemoCommand::ToggleOverwrite:
        overwrite = !overwrite;
        update();
        return;
    default:
        return Move(command.command, command.select);
    }
}

void TMemo::Move(MemoCommand command, bool select)
{
    // Left or Right with a selection and no Shift lands on its edge.
    if (!select && HasSelection() && command == MemoCommand::NextCharacter)
        return MoveCaret(SelectionEnd(), false);
    if (!select && HasSelection() && command == MemoCommand::PreviousCharacter)
        return MoveCaret(SelectionStart(), false);
    switch (command) {
    case MemoCommand::NextCharacter:
        return MoveCaret(navigation.NextUnit(caret), select);
    case MemoCommand::PreviousCharacter:
        return MoveCaret(navigation.PreviousUnit(caret), select);
    case MemoCommand::NextWord:
        return MoveCaret(navigation.NextWord(caret), select);
    case MemoCommand::PreviousWord:
        return MoveCaret(navigation.PreviousWord(caret), select);
    case MemoCommand::RowStart:
        return MoveCaret(navigation.RowStartOf(caret), select);
    case MemoCommand::RowEnd:
        return MoveCaret(navigation.RowEndOf(caret), select);
    case MemoCommand::RowDown:
        return MoveRows(1, select, false);
    case MemoCommand::RowUp:
        return MoveRows(-1, select, false);
    case MemoCommand::PageDown:
        return MoveRows(viewport.PageRows(), select, true);
    case MemoCommand::PageUp:
        return MoveRows(-viewport.PageRows(), select, true);
    case MemoCommand::DocumentStart:
        return MoveCaret(0, select);
    case MemoCommand::DocumentEnd:
        return MoveCaret(buffer.Length(), select);
    default:
        return;
    }
}

// Up and Down keep the caret's column; Page Up and Down scroll the view by as many rows.
void TMemo::MoveRows(int rows, bool select, bool scroll)
{
    SettleView();
    if (!column)
        column = navigation.XOf(caret);
    const Position to = navigation.RowsAway(caret, rows, *column);
    if (scroll)
        ScrollRows(rows);
    MoveCaret(to, select, true);
}

// --- Focus, caret blinking, size and font ---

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

void TMemo::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    followCaret = true;
    SettleView();
}

void TMemo::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    SettleView();
}

void TMemo::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        layout.SetFont(font());
        followCaret = true;
        SettleView();
        update();
    }
    QFrame::changeEvent(event);
}

// --- Painting ---

void TMemo::paintEvent(QPaintEvent* event)
{
    SettleView();
    QPainter painter(this);
    const QRect contents = contentsRect();
    painter.fillRect(event->rect() & contents, palette().brush(QPalette::Base));
    MemoPaintState state;
    state.top = viewport.TopRow();
    state.area = viewport.Area();
    state.bottom = contents.bottom();
    state.palette = palette();
    state.font = font();
    if (hasFocus()) {
        state.selectionStart = SelectionStart();
        state.selectionEnd = SelectionEnd();
        if (caretShown && (preedit.isEmpty() || preeditCursorShown))
            state.caret = caret;
    }
    if (!preedit.isEmpty())
        state.preeditCursor = preeditCursor;
    state.overwrite = overwrite;
    state.dropCaret = dropCaret;
    const QRectF clip = QRectF(event->rect()) & QRectF(contents);
    painter.save();
    painter.setClipRect(clip);
    MemoPainter(layout, navigation, state).Paint(painter, clip);
    painter.restore();
    drawFrame(&painter);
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
