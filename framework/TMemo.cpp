// The multi-line text area: holds the code page's bytes exactly while it shows them decoded.
#include "TMemo.h"

#include "DroppedFiles.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QPalette>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <utility>

namespace {

constexpr char16_t kLineSeparator = 0x2028;

} // namespace

// Marks the changes of the view made by the memo itself, for its whole scope, so that they do
// not count as the user's edits.
class TMemo::ViewChange {
public:
    explicit ViewChange(TMemo& memo)
        : memo(memo)
    {
        ++memo.viewChanges;
    }
    ~ViewChange() { --memo.viewChanges; }
    ViewChange(const ViewChange&) = delete;
    ViewChange& operator=(const ViewChange&) = delete;

private:
    TMemo& memo;
};

TMemo::TMemo(QWidget* parent, plenmor::CodePage codePage)
    : QPlainTextEdit(parent)
    , codePage(std::move(codePage))
    , codec(this->codePage)
{
    ApplySettings();
    connect(document(), &QTextDocument::contentsChange, this, &TMemo::OnContentsChange);
}

TMemo::~TMemo() = default;

void TMemo::ApplySettings()
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setAttribute(Qt::WA_InputMethodEnabled);
    // The selection is hidden while the memo has no focus: Qt draws it then in the inactive
    // colours, which are made those of plain text.
    QPalette colours = palette();
    colours.setColor(
        QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Inactive, QPalette::Base));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
        colours.color(QPalette::Inactive, QPalette::Text));
    setPalette(colours);
}

std::string_view TMemo::Text() const
{
    if (bytesStale) {
        // The raw text has U+2029 between blocks, which encodes as CR LF.
        std::string encoded;
        encoded.reserve(bytes.size());
        codec.AppendEncoded(encoded, document()->toRawText());
        bytes = std::move(encoded);
        bytesStale = false;
    }
    return bytes;
}

std::size_t TMemo::Capacity() const { return capacity; }

void TMemo::SetCapacity(std::size_t bytes) { capacity = bytes; }

const plenmor::CodePage& TMemo::CodePage() const { return codePage; }

void TMemo::ReplaceText(std::string text)
{
    if (viewPending || !isVisible()) {
        bytes = std::move(text);
        bytesStale = false;
        caretAtEndPending = false;
        LeaveViewEmpty();
        return;
    }
    const QString shown = codec.Decode(text);
    {
        ViewChange change(*this);
        setPlainText(shown);
    }
    bytes = std::move(text);
    bytesStale = false;
}

void TMemo::AppendText(std::string_view appended) { AppendJoined(appended, {}); }

void TMemo::AppendJoined(std::string_view first, std::string_view second)
{
    if (first.empty() && second.empty())
        return;
    if (plenmor::IsPartOf(first, bytes) || plenmor::IsPartOf(second, bytes)) {
        std::string joined(first);
        joined.append(second);
        AppendJoined(joined, {});
        return;
    }
    Text(); // takes in the user's edits first
    bytes.reserve(bytes.size() + first.size() + second.size());
    if (!viewPending && isVisible()) {
        AppendToView(first, second);
        bytes.append(first).append(second); // room reserved above, so this cannot fail
        ShowCaretAtEnd();
        return;
    }
    bytes.append(first).append(second);
    caretAtEndPending = true;
    LeaveViewEmpty();
}

// Writes the decoded bytes at the end of the view, out of the undo history's reach. When the held
// text does not end with a whole character (a CR before an LF, a lead byte before its trail
// byte), its last line is decoded again together with the new bytes and replaces the shown
// last line, so that the view shows what the joined bytes mean.
void TMemo::AppendToView(std::string_view first, std::string_view second)
{
    const bool rejoin = !codec.EndsWithWholeCharacter(bytes);
    std::string_view heldLastLine;
    if (rejoin) {
        const std::size_t lineBreak = bytes.rfind("\r\n");
        heldLastLine
            = std::string_view(bytes).substr(lineBreak == std::string::npos ? 0 : lineBreak + 2);
    }
    QString shown;
    shown.reserve(static_cast<qsizetype>(heldLastLine.size() + first.size() + second.size()));
    codec.AppendDecoded(shown, { heldLastLine, first, second });

    ViewChange change(*this);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (rejoin) {
        // The held last line is what follows the last break of the view: the last block, after
        // a line separator in it if there is one.
        const QTextBlock lastBlock = document()->lastBlock();
        const int separator = lastBlock.text().lastIndexOf(QChar(kLineSeparator));
        cursor.setPosition(lastBlock.position() + separator + 1, QTextCursor::KeepAnchor);
    }
    cursor.insertText(shown);
    document()->clearUndoRedoStacks();
}

void TMemo::ShowCaretAtEnd()
{
    QTextCursor caret = textCursor();
    caret.movePosition(QTextCursor::End);
    setTextCursor(caret);
    ensureCursorVisible();
}

void TMemo::Clear()
{
    std::string().swap(bytes); // gives back the memory of a large text
    bytesStale = false;
    caretAtEndPending = false;
    if (viewPending || !isVisible()) {
        LeaveViewEmpty();
        return;
    }
    ViewChange change(*this);
    clear();
}

// The memo is not visible: the bytes alone hold the text until it is shown.
void TMemo::LeaveViewEmpty()
{
    viewPending = true;
    if (!document()->isEmpty()) {
        ViewChange change(*this);
        clear();
    }
}

void TMemo::FillView()
{
    const QString shown = codec.Decode(bytes);
    {
        ViewChange change(*this);
        setPlainText(shown);
    }
    viewPending = false;
    if (caretAtEndPending)
        ShowCaretAtEnd();
    caretAtEndPending = false;
}

void TMemo::OnContentsChange(int /*position*/, int /*charsRemoved*/, int /*charsAdded*/)
{
    if (viewChanges == 0 && !viewPending)
        bytesStale = true;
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
    viewport()->update();
}

void TMemo::showEvent(QShowEvent* event)
{
    if (viewPending)
        FillView();
    QPlainTextEdit::showEvent(event);
}

void TMemo::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::InsertLineSeparator)) {
        // Shift+Enter would insert a line separator; the memo knows one line break only, CR LF.
        QKeyEvent paragraph(event->type(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
            event->isAutoRepeat(), event->count());
        QPlainTextEdit::keyPressEvent(&paragraph);
        event->setAccepted(paragraph.isAccepted());
        return;
    }
    const QString typed = event->text();
    const QString held = typed.isEmpty() ? typed : codec.ReplaceUnmappable(typed);
    if (held == typed) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent replaced(event->type(), event->key(), event->modifiers(), held, event->isAutoRepeat(),
        event->count());
    QPlainTextEdit::keyPressEvent(&replaced);
    event->setAccepted(replaced.isAccepted());
}

void TMemo::inputMethodEvent(QInputMethodEvent* event)
{
    const QString committed = event->commitString();
    const QString held = committed.isEmpty() ? committed : codec.ReplaceUnmappable(committed);
    if (held == committed) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent replaced(event->preeditString(), event->attributes());
    replaced.setCommitString(held, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&replaced);
    event->setAccepted(replaced.isAccepted());
}

bool TMemo::canInsertFromMimeData(const QMimeData* source) const
{
    // Dropped files are not text to insert: the drag goes on to the form, which adds them.
    if (source != nullptr && !DroppedFileNames(*source).empty())
        return false;
    return QPlainTextEdit::canInsertFromMimeData(source);
}

void TMemo::insertFromMimeData(const QMimeData* source)
{
    if (source == nullptr || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData held;
    held.setText(codec.FromClipboard(source->text()));
    QPlainTextEdit::insertFromMimeData(&held);
}

QMimeData* TMemo::createMimeDataFromSelection() const
{
    auto* data = new QMimeData; // the caller takes it, as with QPlainTextEdit's own
    data->setText(ByteTextCodec::ToClipboard(textCursor().selectedText()));
    return data;
}
