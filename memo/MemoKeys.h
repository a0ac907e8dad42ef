// The keys the memo owns: one table from a key to the command it gives, read both when a key is
// pressed and when the window asks whether a key is a shortcut of its own.
#pragma once

#include <optional>

class QKeyEvent;

enum class MemoCommand {
    // Caret movement; with Shift each one selects.
    NextCharacter,
    PreviousCharacter,
    NextWord,
    PreviousWord,
    RowStart,
    RowEnd,
    RowDown,
    RowUp,
    PageDown,
    PageUp,
    DocumentStart,
    DocumentEnd,
    // Editing
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    NewLine,
    EraseWordBackward,
    EraseWordForward,
    EraseBackward,
    EraseForward,
    ToggleOverwrite,
};

struct MemoKeyCommand {
    MemoCommand command;
    bool select = false; // a movement that extends the selection
    bool operator==(const MemoKeyCommand&) const = default;
};

// The command a key gives, if it gives one.
std::optional<MemoKeyCommand> CommandForKey(const QKeyEvent& event);

// Whether the key types its text: a printable character, a tab or half of a surrogate pair,
// without Ctrl or Alt.
bool TypesText(const QKeyEvent& event);

// Whether the memo handles the key itself, so that no shortcut of the window may take it.
bool IsMemoKey(const QKeyEvent& event);
