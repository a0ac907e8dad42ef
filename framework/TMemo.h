// The multi-line text area: holds the code page's bytes exactly while it shows them decoded.
#pragma once

#include "ByteTextCodec.h"
#include "document/CodePage.h"
#include "document/TextArea.h"

#include <QPlainTextEdit>

#include <cstddef>
#include <string>
#include <string_view>

class QInputMethodEvent;
class QKeyEvent;
class QMimeData;
class QShowEvent;

// A plain-text area whose text is bytes in its code page. The bytes are the truth: whatever the
// text operations write comes back from Text() unchanged, also bytes the code page does not
// define, a lone CR or LF and a lead byte before a line break (the view shows those as escape
// characters, see ByteTextCodec). A CR LF pair is a line break of the view; Enter and Shift+Enter
// insert CR LF; typed and pasted characters the code page cannot hold become "?". Copying puts
// line breaks on the clipboard as CR LF, and pasting keeps a lone CR or LF as that byte, so a copy
// pasted back gives the same bytes.
//
// Settings of an 8-bit multi-line edit control: wrap at word breaks (a word wider than the area
// breaks anywhere), no scroll bars (the view follows the caret), Tab moves the focus on, a sunken
// frame, the selection hidden while the area has no focus.
//
// While the memo is not visible its view is not filled: it keeps only the bytes and shows them
// when it is first shown again. Until then the QPlainTextEdit side (toPlainText, document())
// does not hold the text; read it through Text(). Replacing the view's document with
// setDocument() is not supported.
class TMemo : public QPlainTextEdit, public plenmor::TextArea {
    Q_OBJECT

public:
    explicit TMemo(
        QWidget* parent = nullptr, plenmor::CodePage codePage = plenmor::CodePage::System());
    ~TMemo() override;

    // plenmor::TextArea
    // The bytes; after the user has edited the view they are encoded from it once, on the next
    // call.
    std::string_view Text() const override;
    std::size_t Capacity() const override;
    // Caret at the start, nothing selected, no undo history.
    void ReplaceText(std::string text) override;
    // Caret after the bytes, scrolled into view; the user's undo cannot take them back, so the
    // undo history before them is dropped.
    void AppendText(std::string_view bytes) override;
    // As AppendText of the two joined, without making the joined copy.
    void AppendJoined(std::string_view first, std::string_view second) override;
    void Clear() override;
    // Nestable: redrawing resumes, with a repaint, at the last EndUpdate.
    void BeginUpdate() override;
    void EndUpdate() override;

    // The most bytes the text operations let the memo hold; 1 GiB unless set.
    void SetCapacity(std::size_t bytes);
    const plenmor::CodePage& CodePage() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    class ViewChange;

    void ApplySettings();
    void OnContentsChange(int position, int charsRemoved, int charsAdded);
    void FillView();
    void LeaveViewEmpty();
    void AppendToView(std::string_view first, std::string_view second);
    void ShowCaretAtEnd();

    plenmor::CodePage codePage;
    ByteTextCodec codec;
    // invariant: unless bytesStale, the view (when filled) encodes to exactly these bytes.
    mutable std::string bytes;
    // The user has changed the view since the bytes were last set or encoded.
    mutable bool bytesStale = false;
    // The view does not show the bytes yet: they were set while the memo was not visible.
    bool viewPending = false;
    // Where a pending view puts the caret: after an append at the end, else at the start.
    bool caretAtEndPending = false;
    // The memo itself is changing the view: such changes leave the bytes fresh.
    int viewChanges = 0;
    // invariant: updateSuspensions >= 0; redrawing is off while it is above 0.
    int updateSuspensions = 0;
    std::size_t capacity = plenmor::kDefaultTextCapacity;
};
