// The multi-line text area: the widget, its caret and view, its keys, focus and painting.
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
#include <exception>
#include <new>
#include <utility>

using plenmor::Position;

namespace {

// The space between the frame and the text, as a text document keeps around its text.
constexpr qreal kMargin = 4;

} // namespace

TMemo::TMemo(QWidget* parent, plenmor::CodePage codePage)
    : TMemo(parent, plenmor::CodePageChoice::FixedTo(std::move(codePage)))
{
}

TMemo::TMemo(QWidget* parent, plenmor::CodePageChoice choice)
    : QFrame(parent)
    , choice(std::move(choice))
    , codec(this->choice.Current())
    , layout(buffer, codec)
    , navigation(buffer, layout)
    , viewport(buffer, layout, navigation)
    , offsets(std::make_unique<ShownOffsets>(buffer, this->choice.Current()))
{
    layout.SetPieceDecoder(
        [this](QString& shown, std::vector<std::int32_t>& pieceOffsets, std::string_view bytes) {
            AppendShownPiece(shown, pieceOffsets, bytes);
        });
    InstallMemoAccessibility();
    ApplySettings();
}

void TMemo::AppendShownPiece(
    QString& shown, std::vector<std::int32_t>& pieceOffsets, std::string_view bytes) const
{
    codec.AppendDecodedLine(shown, pieceOffsets, bytes);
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

// --- Caret, selection and the view ---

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
    settle.stop();
    viewport.SetArea(TextRect(), contentsRect().bottom());
    if (followCaret) {
        followCaret = false;
        viewport.Show(caret);
    }
}

// After a change of the text the view follows the caret once the events are handled, or at the
// next paint if that comes first: a file added is laid out where the caret lands only after the
// add has given back the room it read the file into (laid out at once, a 20 MB line cost 7 MB
// more at the peak).
void TMemo::SettleLater()
{
    followCaret = true;
    settle.start(0, this);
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
    if (event->timerId() == settle.timerId()) {
        SettleView();
        update();
        if (hasFocus())
            updateMicroFocus();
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

// Painting is no user action: whatever fails in it is told once on standard error (see
// MemoFaultReport) and never reaches the application's error box, which would come back with
// every paint and lock the user out of the document. The layout already shows a piece it could
// not decode byte by byte; what fails beyond that leaves the area as far as it was painted.
void TMemo::paintEvent(QPaintEvent* event)
{
    try {
        Paint(*event);
    } catch (const std::exception& fault) {
        paintFaults.Report("painting the text", fault);
    }
}

void TMemo::Paint(const QPaintEvent& event)
{
    SettleView();
    QPainter painter(this);
    const QRect contents = contentsRect();
    painter.fillRect(event.rect() & contents, palette().brush(QPalette::Base));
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
    const QRectF clip = QRectF(event.rect()) & QRectF(contents);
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
