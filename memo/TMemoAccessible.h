// What assistive technology sees of the memo: its text, caret and selection, and edits made
// through it, as it sees those of a QPlainTextEdit.
#pragma once

#include "ShownOffsets.h"

#include <QAccessibleWidget>

#include <cstdint>
#include <optional>

class TMemo;

// The memo as an editable multi-line text. Offsets are UTF-16 units of the memo's shown text (a
// CR LF break is one '\n', an escaped byte one unit); they are mapped to the bytes line by line,
// decoding only the lines a question touches (see ShownOffsets).
//
// Text boundaries: a line is a row of the view where the offset is on screen, as QPlainTextEdit
// gives it, and elsewhere a line of the text; either ends after the line's break, and a line of
// the text longer than kLongLineUnits is read in pieces of that many units. Words and sentences
// are found in the text around the offset, as Qt's own text interfaces find them.
//
// Text given through the editable interface is stored as the memo stores typed text: '\n' (or
// CR LF) as a CR LF break, a character the code page cannot hold as "?". Each edit is one of the
// user's edits, which the user can undo.
class TMemoAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    explicit TMemoAccessible(TMemo* memo);
    ~TMemoAccessible() override;

    // The offset of a position where a character begins.
    int OffsetOf(plenmor::Position position) const;

    // How much of one long line a line boundary gives at a time.
    static constexpr int kLongLineUnits = 4096;

    // QAccessibleInterface
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
        int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
        int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
        int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    struct Span {
        int start;
        int end;
    };

    TMemo& Memo() const;
    // The memo's map of shown offsets, which it keeps up to date with every change.
    ShownOffsets& Offsets() const;
    // The item of a boundary type that holds `offset` (an offset < characterCount()).
    Span ItemAt(int offset, QAccessible::TextBoundaryType boundaryType) const;
    Span LineItemAt(int offset) const;
    std::optional<Span> RowAt(int offset) const;
    QString TextOf(Span span, int* startOffset, int* endOffset) const;
    template <class Item>
    QString TextItem(int offset, int* startOffset, int* endOffset, Item item) const;
    void Replace(int startOffset, int endOffset, const QString& text);
};
