// The keys the memo owns: one table from a key to the command it gives.
#include "MemoKeys.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <array>

namespace {

using Key = QKeySequence::StandardKey;

// A key of the table: the platform's standard key, or where there is none (or the memo takes a
// key besides it, as an edit control does) a key with exactly these modifiers.
struct KeyEntry {
    // UnknownKey marks an entry that is matched by the two fields below. With any other value
    // those two are never read.
    Key standard = Key::UnknownKey;
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    MemoKeyCommand command;
};

// A movement and its selecting form are two entries with the same command, told apart by `select`
// alone: MoveToNextChar and SelectNextChar both give NextCharacter.
constexpr KeyEntry Standard(Key standard, MemoCommand command, bool select = false)
{
    return { standard, 0, Qt::NoModifier, { command, select } };
}

// `select` is fixed to false here, so a movement that extends the selection can't be entered this
// way.
constexpr KeyEntry Plain(int key, Qt::KeyboardModifiers modifiers, MemoCommand command)
{
    return { Key::UnknownKey, key, modifiers, { command, false } };
}

// Looked up in order: the first entry that matches gives the command.
const std::array kKeyTable {
    Standard(Key::MoveToNextChar, MemoCommand::NextCharacter),
    Standard(Key::SelectNextChar, MemoCommand::NextCharacter, true),
    Standard(Key::MoveToPreviousChar, MemoCommand::PreviousCharacter),
    Standard(Key::SelectPreviousChar, MemoCommand::PreviousCharacter, true),
    Standard(Key::MoveToNextWord, MemoCommand::NextWord),
    Standard(Key::SelectNextWord, MemoCommand::NextWord, true),
    Standard(Key::MoveToPreviousWord, MemoCommand::PreviousWord),
    Standard(Key::SelectPreviousWord, MemoCommand::PreviousWord, true),
    Standard(Key::MoveToStartOfLine, MemoCommand::RowStart),
    Standard(Key::SelectStartOfLine, MemoCommand::RowStart, true),
    Standard(Key::MoveToEndOfLine, MemoCommand::RowEnd),
    Standard(Key::SelectEndOfLine, MemoCommand::RowEnd, true),
    Standard(Key::MoveToNextLine, MemoCommand::RowDown),
    Standard(Key::SelectNextLine, MemoCommand::RowDown, true),
    Standard(Key::MoveToPreviousLine, MemoCommand::RowUp),
    Standard(Key::SelectPreviousLine, MemoCommand::RowUp, true),
    Standard(Key::MoveToNextPage, MemoCommand::PageDown),
    Standard(Key::SelectNextPage, MemoCommand::PageDown, true),
    Standard(Key::MoveToPreviousPage, MemoCommand::PageUp),
    Standard(Key::SelectPreviousPage, MemoCommand::PageUp, true),
    Standard(Key::MoveToStartOfDocument, MemoCommand::DocumentStart),
    Standard(Key::SelectStartOfDocument, MemoCommand::DocumentStart, true),
    Standard(Key::MoveToEndOfDocument, MemoCommand::DocumentEnd),
    Standard(Key::SelectEndOfDocument, MemoCommand::DocumentEnd, true),
    Standard(Key::Undo, MemoCommand::Undo),
    Standard(Key::Redo, MemoCommand::Redo),
    Plain(Qt::Key_Y, Qt::ControlModifier, MemoCommand::Redo),
    Standard(Key::Cut, MemoCommand::Cut),
    Plain(Qt::Key_Delete, Qt::ShiftModifier, MemoCommand::Cut),
    Standard(Key::Copy, MemoCommand::Copy),
    Plain(Qt::Key_Insert, Qt::ControlModifier, MemoCommand::Copy),
    Standard(Key::Paste, MemoCommand::Paste),
    Plain(Qt::Key_Insert, Qt::ShiftModifier, MemoCommand::Paste),
    Standard(Key::SelectAll, MemoCommand::SelectAll),
    // Shift+Enter too: the memo knows one line break only, CR LF.
    Plain(Qt::Key_Return, Qt::NoModifier, MemoCommand::NewLine),
    Plain(Qt::Key_Return, Qt::ShiftModifier, MemoCommand::NewLine),
    Plain(Qt::Key_Enter, Qt::NoModifier, MemoCommand::NewLine),
    Plain(Qt::Key_Enter, Qt::ShiftModifier, MemoCommand::NewLine),
    Standard(Key::DeleteStartOfWord, MemoCommand::EraseWordBackward),
    Standard(Key::DeleteEndOfWord, MemoCommand::EraseWordForward),
    Plain(Qt::Key_Backspace, Qt::NoModifier, MemoCommand::EraseBackward),
    Plain(Qt::Key_Backspace, Qt::ShiftModifier, MemoCommand::EraseBackward),
    Plain(Qt::Key_Delete, Qt::NoModifier, MemoCommand::EraseForward),
    Plain(Qt::Key_Insert, Qt::NoModifier, MemoCommand::ToggleOverwrite),
};

// The modifiers that choose a command: the keypad and group switch do not.
Qt::KeyboardModifiers ChoosingModifiers(const QKeyEvent& event)
{
    // Enter on the keypad arrives as Key_Enter with KeypadModifier. With that bit cleared it
    // equals the NoModifier entry and gives NewLine; Shift, if held, stays and picks the Shift
    // entry.
    return event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
}

bool Matches(const KeyEntry& entry, const QKeyEvent& event)
{
    // Qt compares the event with all the platform's bindings for the standard key, which may be
    // several.
    if (entry.standard != Key::UnknownKey)
        return event.matches(entry.standard);
    // The modifiers must be equal, not merely included: Insert alone toggles overwriting,
    // Ctrl+Insert copies, Shift+Insert pastes, and Ctrl+Shift+Insert matches none of the three.
    return event.key() == entry.key && ChoosingModifiers(event) == entry.modifiers;
}

} // namespace

// The scan stops at the first match, so an entry placed ahead of another for the same key hides
// it. Where the platform already binds Shift+Delete to Cut, the standard entry answers and the
// plain one after it is not reached.
std::optional<MemoKeyCommand> CommandForKey(const QKeyEvent& event)
{
    for (const KeyEntry& entry : kKeyTable) {
        if (Matches(entry, event))
            return entry.command;
    }
    return std::nullopt;
}

// Judges the text the event carries, not its key code, and doesn't ask the table. Tab has no entry
// there and is accepted here.
bool TypesText(const QKeyEvent& event)
{
    const QString typed = event.text();
    // The test for empty text must come before front(), which needs at least one unit.
    if (typed.isEmpty() || (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const QChar first = typed.front();
    // A tab is a control character and a lone surrogate is no printable character, so isPrint()
    // refuses both. Without the last test a character such as U+1F600, which arrives as D83D DE00,
    // could not be typed.
    return first.isPrint() || first == u'\t' || first.isSurrogate();
}

// The optional counts as true when it holds a value, so NextCharacter, whose enum value is 0, is
// still a memo key. Escape has no entry and its text is not printable, so it is left to the
// window.
bool IsMemoKey(const QKeyEvent& event) { return CommandForKey(event) || TypesText(event); }
