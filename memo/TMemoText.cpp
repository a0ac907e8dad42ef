// The memo's text: its byte interface, its code page, and the one path every change takes.
#include "TMemo.h"

#include <QAccessible>

#include <algorithm>
#include <utility>

using plenmor::Position;

// --- The byte interface ---

std::string_view TMemo::Text() const { return buffer.Text(); }

std::array<std::string_view, 2> TMemo::TextPieces() const { return buffer.Pieces(); }

std::size_t TMemo::Capacity() const { return capacity; }

void TMemo::SetCapacity(std::size_t bytes) { capacity = bytes; }

const plenmor::CodePage& TMemo::CodePage() const { return choice.Current(); }

void TMemo::NoteFileToAdd(std::string_view start)
{
    if (choice.NoteFileBytes(start))
        ShowInChosenCodePage();
}

void TMemo::NoteToldCodePage(const plenmor::ToldCodePage& told)
{
    if (choice.NoteToldCodePage(told))
        ShowInChosenCodePage();
}

void TMemo::NoteFileAdded() { choice.NoteFileAdded(); }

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
    Change change = StretchChange(buffer.Length(), buffer.Length());
    change.endsComposition = true;
    buffer.AppendJoined(first, second);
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
    if (!plenmor::CodePageChoice::SameCodePage(before, choice.Current()))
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

// A change of the stretch [start, end) of the text, taken before the text changes: the stretch
// as it is reported (see ReportedRange) and, while assistive technology listens, its shown text.
TMemo::Change TMemo::StretchChange(Position start, Position end) const
{
    const auto [reportedStart, reportedEnd] = ReportedRange(start, end);
    Change change;
    change.start = reportedStart;
    change.removed = reportedEnd - reportedStart;
    change.lengthBefore = buffer.Length();
    change.revisionBefore = buffer.Revision();
    if (QAccessible::isActive() && reportedEnd > reportedStart)
        change.removedText = ShownText(reportedStart, reportedEnd);
    return change;
}

void TMemo::ApplyChange(Change change, Position caretAfter)
{
    // What took the place of the stretch: as many bytes more or fewer as the text grew by.
    if (!change.whole)
        change.inserted = change.removed + (buffer.Length() - change.lengthBefore);
    UpdateStructures(change);
    caret = anchor = navigation.Snapped(caretAfter);
    column.reset();
    lastRun = EditRun::None;
    SettleLater();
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

// --- What the bytes show ---

QString TMemo::ShownText(Position start, Position end) const
{
    start = std::clamp<Position>(start, 0, buffer.Length());
    end = std::clamp<Position>(end, start, buffer.Length());
    return codec.Decode(buffer.RangeView(start, end - start));
}
