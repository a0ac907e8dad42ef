// The multi-line text area: holds the code page's bytes exactly and shows them decoded.
#pragma once

#include "MemoFault.h"
#include "MemoLayout.h"
#include "MemoNavigation.h"
#include "MemoViewport.h"
#include "ShownOffsets.h"

#include "framework/ByteTextCodec.h"

#include "document/base/CodePage.h"
#include "document/buffer/EditBuffer.h"
#include "document/buffer/TextArea.h"
#include "document/choice/CodePageChoice.h"

#include <QBasicTimer>
#include <QFrame>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMenu;
class QMimeData;
enum class MemoCommand;
struct MemoKeyCommand;

// A plain-text area whose text is bytes in its code page. The bytes are the truth: whatever the
// text operations write comes back from Text() unchanged, also bytes the code page does not
// define, a lone CR or LF and a lead byte before a line break (each such byte shows as a small
// box with its hex value). What the bytes show is decided by ByteTextCodec alone, for the view,
// the clipboard, assistive technology and input methods alike: a lone lead byte with a byte typed
// after it is the character the code page makes of the two, as any reader of the exported file
// sees it. A CR LF pair is a line break; Enter and Shift+Enter insert CR LF; typed and pasted
// characters the code page cannot hold become "?". Copying puts line breaks on the clipboard as
// CR LF, and pasting keeps a lone CR or LF as that byte, so a copy pasted back gives the same
// bytes.
//
// Settings of an 8-bit multi-line edit control: wrap at word breaks (a word wider than the area
// breaks anywhere), tab stops every 8 average characters, no scroll bars (the view follows the
// caret; the wheel and Page Up/Down scroll it), Tab moves the focus on, a sunken frame, the
// selection hidden while the area has no focus, Insert switches to overwriting.
//
// Only the lines on screen are decoded and laid out, so the size of the text costs nothing but
// its memory. Positions are byte positions of the text; the caret and the ends of a selection
// always stand at the start of a character (an escape is one) or of a line break.
//
// Every change of the text, whoever makes it, takes one path (ApplyChange): the layout and the
// map of shown offsets are updated, the caret is put in its final place and the view follows it,
// then assistive technology, the TextChanged signal and the input method are told, in that order.
class TMemo : public QFrame, public plenmor::TextArea {
    Q_OBJECT

public:
    // A memo whose text is in `codePage`, whatever it holds.
    TMemo(QWidget* parent, plenmor::CodePage codePage);
    // A memo whose code page follows `choice`: the files added to it may decide it, and the user
    // may change it from the context menu.
    TMemo(QWidget* parent, plenmor::CodePageChoice choice);
    ~TMemo() override;

    // plenmor::TextArea
    std::string_view Text() const override;
    // The bytes on either side of the place of the last edit, as they lie.
    std::array<std::string_view, 2> TextPieces() const override;
    std::size_t Capacity() const override;
    // Caret at the start, nothing selected, no undo history.
    void ReplaceText(std::string text) override;
    void ReplaceTextWith(std::size_t size, const std::function<void(char*)>& write) override;
    // Caret after the bytes, scrolled into view; the user's undo cannot take them back, so the
    // undo history before them is dropped.
    void AppendText(std::string_view bytes) override;
    void AppendJoined(std::string_view first, std::string_view second) override;
    void Clear() override;
    // Nestable: redrawing, and the view following the caret, resume at the last EndUpdate.
    void BeginUpdate() override;
    void EndUpdate() override;

    // The most bytes the text operations let the memo hold; 1 GiB unless set.
    void SetCapacity(std::size_t bytes);
    // The code page the bytes are shown in, typed and pasted text is written in, and the lead
    // bytes of files added are those of.
    const plenmor::CodePage& CodePage() const;
    const plenmor::CodePageChoice& Choice() const { return choice; }
    // Before a file is added: while the choice is open, the file's bytes may decide it (its
    // start, the first block loading reads, is enough).
    void NoteFileToAdd(std::string_view start);
    // The same for a file whose code page is known (its text converted to UTF-8, say).
    void NoteToldCodePage(const plenmor::ToldCodePage& told);
    // After a file was added: its bytes are the document's, which entered text never writes anew
    // in another code page.
    void NoteFileAdded();
    // The user's choice: the same bytes are shown in `codePage` from now on, and no file changes
    // it. Not an edit: the bytes stay as they are and nothing is added to the undo history.
    void ChooseCodePage(const plenmor::CodePage& codePage);
    const plenmor::EditBuffer& Buffer() const { return buffer; }
    // The map between byte positions and offsets of the shown text, kept up to date with every
    // change; what assistive technology is told counts with it.
    ShownOffsets& OffsetMap() const { return *offsets; }
    // The layout of the shown text, for tests that check its pieces; asking it for a piece lays
    // the piece out as painting does.
    MemoLayout& Layout() { return layout; }

    // The caret and the other end of the selection; equal when nothing is selected.
    plenmor::Position CaretPosition() const { return caret; }
    plenmor::Position AnchorPosition() const { return anchor; }
    bool HasSelection() const { return caret != anchor; }
    // Both ends are moved back to the start of the character (or line break) they fall in; the
    // caret is scrolled into view.
    void SetSelection(plenmor::Position anchor, plenmor::Position caret);
    // The bytes from start to end as shown: CR LF as '\n', escapes as ByteTextCodec gives them.
    QString ShownText(plenmor::Position start, plenmor::Position end) const;
    // Where the unit that starts at `position` is drawn, in widget coordinates; empty when it is
    // not on screen. At the end of a line: the caret's place there.
    QRect CharacterRect(plenmor::Position position) const;
    // The caret's rectangle in widget coordinates (empty when it is not on screen).
    QRect CaretRect() const;
    // The caret position nearest to a point of the widget.
    plenmor::Position PositionAt(QPoint point) const;
    // The user's edit of [start, end): undoable, as typing or pasting would do it.
    void ReplaceRange(plenmor::Position start, plenmor::Position end, std::string_view bytes);
    // Text the user enters by typing, composing or through assistive technology, as bytes of the
    // code page: a line or paragraph break as CR LF. Text beyond ASCII goes to the document's
    // code page first (CodePageChoice::NoteEnteredText): it may decide it, move the document to
    // UTF-8, or be refused, as nothing ever becomes "?" without a word. Refused text gives no
    // bytes, and EnteredTextRefused tells why.
    std::optional<std::string> EnteredBytes(QStringView entered);
    bool Overwriting() const { return overwrite; }
    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    void SelectAll();
    void Cut();
    void Copy();
    void Paste();
    void DeleteSelection();
    void Undo();
    void Redo();

signals:
    void CaretMoved();
    void SelectionChanged();
    void TextChanged();
    // Text the user entered was not inserted: the document's code page, which a file, the user or
    // the locale settled, cannot hold `unheld` (each such character once, in the order entered).
    void EnteredTextRefused(const QString& unheld);

protected:
    // How the memo shows the bytes of a piece it lays out: the codec's decoding of them (see
    // MemoLayout::PieceDecoder). Tests put in one that fails, to see the memo stay usable.
    virtual void AppendShownPiece(
        QString& shown, std::vector<std::int32_t>& offsets, std::string_view bytes) const;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // How the last edit may join the next in one undo step.
    enum class EditRun { None, Typing, Erasing };

    // One change of the text: `removed` bytes at `start` became `inserted` bytes, or, for a whole
    // change (load, clear, an undo step that is not one stretch), the whole text was replaced.
    struct Change {
        plenmor::Position start = 0;
        plenmor::Position removed = 0;
        plenmor::Position inserted = 0; // set by ApplyChange, from the length the text has then
        std::uint64_t revisionBefore = 0;
        bool whole = false;
        // Load, append and clear end what an input method was composing.
        bool endsComposition = false;
        // The length of the text before the change; what the stretch became follows from it.
        plenmor::Position lengthBefore = 0;
        // What assistive technology is told was removed (only while it listens): the shown text
        // of an edit, or for a whole change as many spaces as the old text had units.
        QString removedText;
    };

    void ApplySettings();
    void ShowInChosenCodePage();
    // Where the text is drawn: inside the frame, less the margin.
    QRectF TextRect() const;

    // The change path
    Change WholeChange() const;
    Change StretchChange(plenmor::Position start, plenmor::Position end) const;
    void ApplyChange(Change change, plenmor::Position caretAfter);
    void UpdateStructures(const Change& change);
    void TellAssistiveTechnology(const Change& change);
    void NotifyCaret(bool selectionChanged, bool textChanged);

    // Editing (TMemoEditing.cpp)
    void Edit(plenmor::Position start, plenmor::Position end, std::string_view bytes,
        EditRun run = EditRun::None);
    void InsertTyped(const QString& typed);
    void InsertBytes(std::string bytes, EditRun run);
    void EraseBackward(bool word);
    void EraseForward(bool word);
    void AfterHistoryStep(const Change& before, plenmor::EditBuffer::ChangedRange changed);
    void SelectReplaced(int start, int length);
    std::pair<plenmor::Position, plenmor::Position> ReportedRange(
        plenmor::Position start, plenmor::Position end) const;
    void AddCodePageMenu(QMenu& menu);
    void InsertFromMimeData(const QMimeData& source, std::optional<plenmor::Position> at = {});
    std::optional<std::string> PastedBytes(const QString& pasted);
    bool TakesEntered(QStringView entered);
    void WriteAnewInChosenCodePage();
    QString Unheld(QStringView entered) const;

    // Keys
    void RunCommand(MemoKeyCommand command);
    void Move(MemoCommand command, bool select);
    void MoveRows(int rows, bool select, bool scroll);

    // Caret and view
    void MoveCaret(plenmor::Position to, bool select, bool keepColumn = false);
    void SettleView();
    void Paint(const QPaintEvent& event);
    void SettleLater();
    void ScrollRows(int rows);
    void RestartBlink();
    void DragSelect();
    plenmor::Position SelectionStart() const { return std::min(caret, anchor); }
    plenmor::Position SelectionEnd() const { return std::max(caret, anchor); }
    int AccessibleOffset(plenmor::Position position) const;
    void PrepareEdit();

    plenmor::CodePageChoice choice;
    // Replaced in place when the code page changes: the layout refers to it.
    ByteTextCodec codec;
    plenmor::EditBuffer buffer;
    // The view's parts, each reading the ones before it.
    MemoLayout layout;
    MemoNavigation navigation;
    MemoViewport viewport;
    std::unique_ptr<ShownOffsets> offsets;
    std::size_t capacity = plenmor::kDefaultTextCapacity;
    // invariant: updateSuspensions >= 0; redrawing is off while it is above 0.
    int updateSuspensions = 0;

    // invariant: 0 <= caret, anchor <= buffer.Length(), both at character starts.
    plenmor::Position caret = 0;
    plenmor::Position anchor = 0;
    // The x the caret keeps while it moves up and down, or none.
    std::optional<qreal> column;
    bool overwrite = false;
    EditRun lastRun = EditRun::None;

    // The view must be moved to show the caret when it is next settled.
    bool followCaret = false;
    int wheelRemainder = 0;

    QString preedit;
    int preeditCursor = 0;
    bool preeditCursorShown = true;

    QBasicTimer blink;
    bool caretShown = true;
    bool selecting = false; // the left button is down, selecting
    QPoint dragPoint; // where the selecting pointer was last
    QBasicTimer dragScroll;
    // Runs after a caret move, while the events are handled, to get the buffer ready for an edit
    // there.
    QBasicTimer prepareEdit;
    // Runs once the events of a change of the text are handled, to move the view to the caret.
    QBasicTimer settle;
    std::optional<plenmor::Position> dropCaret;
    MemoFaultReport paintFaults;
};
