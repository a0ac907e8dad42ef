// The memo's editing: typing, erasing, the clipboard, and undo and redo.
#include "TMemo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>
#include <utility>

using plenmor::Position;

namespace {

// How many escaped bytes before an edit may join the bytes it writes into one character: a UTF-8
// or GB18030 character is at most four bytes long.
constexpr int kJoiningEscapes = 3;

} // namespace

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
    // A run of typing, or of erasing, is one undo step while each edit starts where the caret
    // was left by the one before.
    const bool merge = run != EditRun::None && run == lastRun && !HasSelection()
        && (start == caret || end == caret);
    const auto how = merge ? plenmor::EditBuffer::UndoMerge::WithPrevious
                           : plenmor::EditBuffer::UndoMerge::NewStep;
    const Change change = StretchChange(start, end);
    if (end > start && !bytes.empty())
        buffer.Replace(start, end - start, bytes);
    else if (end > start)
        buffer.Erase(start, end - start, how);
    else
        buffer.Insert(start, bytes, how);
    ApplyChange(change, start + static_cast<Position>(bytes.size()));
    lastRun = run;
}

// The stretch an edit of [start, end) is reported as. Bytes written next to escapes may join
// them into one character (a lone lead byte and the byte typed after it), and bytes that end in
// a lead byte may join the character after them, so while assistive technology listens the
// stretch takes in the escapes before it and the character after it, within the line.
std::pair<Position, Position> TMemo::ReportedRange(Position start, Position end) const
{
    if (!QAccessible::isActive())
        return { start, end };
    const Position lineStart = buffer.LineStart(buffer.LineOf(start));
    Position from = start;
    for (int step = 0; step < kJoiningEscapes && from > lineStart; ++step) {
        const Position previous = navigation.PreviousUnit(from);
        if (!ByteTextCodec::IsEscape(ShownText(previous, from), 0))
            break;
        from = previous;
    }
    Position to = end;
    if (to < buffer.LineEnd(buffer.LineOf(end)))
        to = navigation.NextUnit(to);
    return { from, to };
}

void TMemo::ReplaceRange(Position start, Position end, std::string_view bytes)
{
    start = navigation.Snapped(start);
    end = std::max(start, navigation.Snapped(end));
    Edit(start, end, bytes);
}

// Text beyond ASCII goes to the document's code page first: it may decide it, or move the
// document to UTF-8, or be refused where a file, the user or the locale settled a code page that
// cannot hold it. ASCII is held by every code page a document has.
bool TMemo::TakesEntered(QStringView entered)
{
    const bool beyondAscii = std::any_of(
        entered.begin(), entered.end(), [](QChar character) { return character.unicode() > 0x7F; });
    if (!beyondAscii)
        return true;
    const bool held = codec.ReplaceUnmappable(entered) == entered;
    switch (choice.NoteEnteredText(held)) {
    case plenmor::CodePageChoice::EnteredText::Kept:
        return true;
    case plenmor::CodePageChoice::EnteredText::ShownAnew:
        ShowInChosenCodePage();
        return true;
    case plenmor::CodePageChoice::EnteredText::Reencode:
        WriteAnewInChosenCodePage();
        return true;
    case plenmor::CodePageChoice::EnteredText::Refused:
        break;
    }
    emit EnteredTextRefused(Unheld(entered));
    return false;
}

// The characters of `entered` the code page cannot hold, each once.
QString TMemo::Unheld(QStringView entered) const
{
    QString unheld;
    for (qsizetype index = 0; index < entered.size();) {
        const qsizetype length = entered[index].isHighSurrogate() && index + 1 < entered.size()
                && entered[index + 1].isLowSurrogate()
            ? 2
            : 1;
        const QStringView character = entered.mid(index, length);
        if (codec.ReplaceUnmappable(character) != character && !unheld.contains(character))
            unheld += character;
        index += length;
    }
    return unheld;
}

// The document holds text the user typed and pasted, and no file's bytes: that text is written
// anew in the code page now chosen, the same characters, with the caret and the selection on
// them still. The undo history, which holds bytes of the code page before, goes with them.
void TMemo::WriteAnewInChosenCodePage()
{
    const std::string before(buffer.Text());
    const auto shownBefore = [&](Position end) {
        return codec.Decode(std::string_view(before).substr(0, static_cast<std::size_t>(end)));
    };
    const QString shown = codec.Decode(before);
    const QString toCaret = shownBefore(caret);
    const QString toAnchor = shownBefore(anchor);
    ShowInChosenCodePage();
    const auto length
        = [this](const QString& text) { return static_cast<Position>(codec.Encode(text).size()); };
    const Position newAnchor = length(toAnchor);
    const Position newCaret = length(toCaret);
    ReplaceText(codec.Encode(shown));
    SetSelection(newAnchor, newCaret);
}

std::optional<std::string> TMemo::EnteredBytes(QStringView entered)
{
    if (!TakesEntered(entered))
        return std::nullopt;
    return codec.Encode(entered);
}

void TMemo::InsertBytes(std::string bytes, EditRun run)
{
    const Position start = SelectionStart();
    Position end = SelectionEnd();
    if (overwrite && start == end && run == EditRun::Typing && caret < layout.PieceAt(caret).end)
        end = navigation.NextUnit(caret);
    Edit(start, end, bytes, start == end ? run : EditRun::None);
}

void TMemo::InsertTyped(const QString& typed)
{
    if (std::optional<std::string> bytes = EnteredBytes(typed))
        InsertBytes(std::move(*bytes), EditRun::Typing);
}

void TMemo::EraseBackward(bool word)
{
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    const Position start = word ? navigation.PreviousWord(caret) : navigation.PreviousUnit(caret);
    if (start < caret)
        Edit(start, caret, {}, word ? EditRun::None : EditRun::Erasing);
}

void TMemo::EraseForward(bool word)
{
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    const Position end = word ? navigation.NextWord(caret) : navigation.NextUnit(caret);
    if (end > caret)
        Edit(caret, end, {}, word ? EditRun::None : EditRun::Erasing);
}

void TMemo::DeleteSelection()
{
    if (HasSelection())
        Edit(SelectionStart(), SelectionEnd(), {});
}

// --- The clipboard ---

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

std::optional<std::string> TMemo::PastedBytes(const QString& pasted)
{
    if (!TakesEntered(pasted))
        return std::nullopt;
    return codec.Encode(codec.FromClipboard(pasted));
}

// The place of a drop is taken first: writing the text anew in UTF-8 keeps the caret on its
// character.
void TMemo::InsertFromMimeData(const QMimeData& source, std::optional<Position> at)
{
    if (!source.hasText())
        return;
    if (at)
        SetSelection(*at, *at);
    if (std::optional<std::string> bytes = PastedBytes(source.text()))
        InsertBytes(std::move(*bytes), EditRun::None);
}

// --- Undo and redo ---

void TMemo::Undo()
{
    if (!buffer.CanUndo())
        return;
    const plenmor::EditBuffer::ChangedRange replaced = buffer.ToUndo();
    const Change before = StretchChange(replaced.start, replaced.end);
    AfterHistoryStep(before, buffer.Undo());
}

void TMemo::Redo()
{
    if (!buffer.CanRedo())
        return;
    const plenmor::EditBuffer::ChangedRange replaced = buffer.ToRedo();
    const Change before = StretchChange(replaced.start, replaced.end);
    AfterHistoryStep(before, buffer.Redo());
}

// An undo or redo step changed one stretch of the text: the bytes of the stretch reported before
// it became as many fewer or more as the length changed by. The caret goes after what the step
// wrote.
void TMemo::AfterHistoryStep(const Change& before, plenmor::EditBuffer::ChangedRange changed)
{
    Change change = before;
    const Position inserted = before.removed + (buffer.Length() - before.lengthBefore);
    const bool oneStretch = inserted >= 0 && changed.start >= change.start
        && changed.end <= change.start + inserted && change.start + inserted <= buffer.Length();
    if (!oneStretch) {
        // Everything is laid out and counted afresh.
        change = Change {};
        change.whole = true;
        change.revisionBefore = before.revisionBefore;
    }
    ApplyChange(change, std::clamp<Position>(changed.end, 0, buffer.Length()));
}
