// The memo and the pointer: selecting with the mouse, the wheel, the context menu and drops.
#include "TMemo.h"

#include "framework/DroppedFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QWheelEvent>

using plenmor::Position;

namespace {

// How often a drag held above or below the text scrolls it by a row, in milliseconds.
constexpr int kDragScrollInterval = 50;

// Text to insert: a drag that carries files goes on to the form, which adds them.
bool IsTextToInsert(const QMimeData* data)
{
    return data != nullptr && data->hasText() && DroppedFileNames(*data).empty();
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

// --- Mouse ---

void TMemo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    SettleView();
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
    SettleView();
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
    SettleView();
    const auto [start, end] = navigation.WordAt(PositionAt(event->position().toPoint()));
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

// --- The context menu ---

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
    menu.addSeparator();
    AddCodePageMenu(menu);
    // From the menu key, the menu opens at the caret.
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    const QRect caretRect = CaretRect();
    menu.exec(fromKeyboard && !caretRect.isEmpty() ? mapToGlobal(caretRect.bottomLeft())
                                                   : event->globalPos());
}

// The code pages the user may show the text in, the current one checked.
void TMemo::AddCodePageMenu(QMenu& menu)
{
    QMenu* const codePages = menu.addMenu(QStringLiteral("编码"));
    for (const plenmor::CodePage& codePage : choice.CommonCodePages()) {
        QAction* const action = codePages->addAction(QString::fromStdString(codePage.Name()), this,
            [this, codePage] { ChooseCodePage(codePage); });
        action->setCheckable(true);
        action->setChecked(plenmor::CodePageChoice::SameCodePage(codePage, choice.Current()));
    }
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
    SettleView();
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
    SettleView();
    InsertFromMimeData(*event->mimeData(), PositionAt(event->position().toPoint()));
    event->acceptProposedAction();
}
