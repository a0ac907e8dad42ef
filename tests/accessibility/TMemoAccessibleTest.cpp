// Tests of what assistive technology sees of the memo: shown text and offsets over double-byte
// characters and escapes, caret and selection, text boundaries, and edits through the editable
// text interface.
#include "memo/TMemoAccessible.h"
#include "memo/MemoAccessibility.h"
#include "memo/TMemo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Gives the one UTF-16 unit shown for a byte that is part of no character: kEscapeBase plus the
// byte's value. The sum is an int, so it is narrowed to char16_t before it becomes a QChar.
QString Escape(unsigned char byte)
{
    return QString(QChar(static_cast<char16_t>(ByteTextCodec::kEscapeBase + byte)));
}

// "中文" and "字" in GBK.
const QByteArray kChinese = "\xD6\xD0\xCE\xC4";
// Two bytes but one shown unit, like each character of kChinese, so byte positions and shown
// offsets drift apart by one for every character passed.
const QByteArray kCharacter = "\xD7\xD6";

// A GBK memo on screen with the focus, and its accessible interfaces.
struct AccessibleMemo {
    // Loads the text before the window is shown. Activation and focus are only asked for here, not
    // waited for, so a test that depends on them or on the layout has to call qWaitForWindowActive
    // or qWaitForWindowExposed itself.
    explicit AccessibleMemo(const QByteArray& bytes)
        : memo(nullptr, plenmor::CodePage::FromName("GBK"))
    {
        memo.resize(400, 300);
        memo.ReplaceText(bytes.toStdString());
        memo.show();
        memo.activateWindow();
        memo.setFocus();
    }

    // Asks Qt for the interface on every call. Qt keeps and owns the interface it returns, so
    // callers use the reference while the memo lives and must not delete it.
    QAccessibleInterface& Accessible()
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&memo);
        Q_ASSERT(accessible != nullptr);
        return *accessible;
    }
    QAccessibleTextInterface& Text() { return *Accessible().textInterface(); }
    QAccessibleEditableTextInterface& Editable() { return *Accessible().editableTextInterface(); }

    // Copies the stored bytes with their explicit length, so the result still holds after a later
    // edit has changed the buffer behind the view, and zero bytes would not cut it short.
    QByteArray Bytes() const
    {
        const std::string_view text = memo.Text();
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }

    // Has no parent widget, so it dies with this struct. A Listener declared after the
    // AccessibleMemo is destroyed first and never outlives the memo it reads.
    TMemo memo;
};

// The shown text of each byte text below.
struct ShownCase {
    const char* name;
    QByteArray bytes;
    QString shown;
};

std::vector<ShownCase> ShownCases()
{
    // Only the pair CR LF is a break and shows as one '\n'; a CR or LF alone is an escape. A lead
    // byte needs a fitting byte after it: in "\x81!" the '!' (0x21) cannot be a GBK trail byte, so
    // 0x81 is escaped and '!' stays itself. The same goes for a lead byte followed by a CR or by
    // the end of the text.
    return {
        { "empty", "", "" },
        { "ascii lines", "one two\r\nthree\r\n", u"one two\nthree\n"_s },
        { "double-byte characters", kChinese + "\r\nx" + kCharacter, u"中文\nx字"_s },
        { "lone cr and lf", "a\rb\nc", "a" + Escape('\r') + "b" + Escape('\n') + "c" },
        { "lead byte before a break", "\xD6\r\n\xD6", Escape(0xD6) + "\n" + Escape(0xD6) },
        { "lead bytes without their trail bytes", "\x81!" + kCharacter + "\x81",
            Escape(0x81) + u"!字"_s + Escape(0x81) },
    };
}

// What assistive technology is told, recorded in place of the platform's bridge: the text as a
// listener rebuilds it from the text events, and the caret offsets it is given.
struct Listener {
    // Starts as the memo's shown text and is then changed by events alone. If an edit sends no
    // event, or one with a wrong offset or length, it no longer equals what the memo shows.
    QString text;
    QList<int> carets;
    // Set when a text event arrives after at least one caret offset was recorded, and not reset.
    // It therefore judges one change per Listener: with a second change, the caret told for the
    // first would set it.
    bool textEventAfterCaret = false;

    // The update handler is a plain function pointer without a context argument, so Record finds
    // its object through this static pointer. That allows one Listener at a time. A reference is
    // returned so that the constructor and destructor can assign to it.
    static Listener*& Current()
    {
        static Listener* current = nullptr;
        return current;
    }

    // Applies each event to the text as left by the events before it, just as a screen reader's
    // own copy would be kept. Events are not filtered by the object they come from, so a test
    // should listen while a single memo is being changed.
    static void Record(QAccessibleEvent* event)
    {
        Listener* const listener = Current();
        if (listener == nullptr)
            return;
        switch (event->type()) {
        case QAccessible::TextInserted: {
            const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
            listener->text.insert(inserted->changePosition(), inserted->textInserted());
            listener->textEventAfterCaret |= !listener->carets.isEmpty();
            break;
        }
        // Uses only the length of the removed text, not its content. A removal reported in bytes
        // instead of shown units would take out too much, for example two units for one
        // double-byte character.
        case QAccessible::TextRemoved: {
            const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
            listener->text.remove(removed->changePosition(), removed->textRemoved().size());
            listener->textEventAfterCaret |= !listener->carets.isEmpty();
            break;
        }
        // Swaps old units for new ones in one step. When "x" follows a lone 0x81, the escape
        // already in the text has to turn into the joined character; inserting an "x" behind it
        // would leave two units where the memo shows one.
        case QAccessible::TextUpdated: {
            const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
            listener->text.replace(
                updated->changePosition(), updated->textRemoved().size(), updated->textInserted());
            listener->textEventAfterCaret |= !listener->carets.isEmpty();
            break;
        }
        // The text events carry a cursor position too, being derived from
        // QAccessibleTextCursorEvent, but only an event of this type counts as telling the caret.
        case QAccessible::TextCaretMoved:
            listener->carets << static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
            break;
        default:
            break;
        }
    }

    // Turns assistive technology on or off as a screen reader's bridge would, the way Qt's own
    // tests do: the platform's accessibility is active only while someone listens.
    static void SetActive(bool active)
    {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(active);
    }

    // Listens from now on, starting from the text the memo shows now.
    explicit Listener(QAccessibleTextInterface& shown)
        : text(shown.text(0, shown.characterCount()))
    {
        // The text was copied in the initializer list, before the handler is in place, so the
        // first event recorded applies to exactly that copy.
        Current() = this;
        QAccessible::installUpdateHandler(&Listener::Record);
        SetActive(true);
    }
    // Deactivates accessibility first, then removes the handler and clears the pointer last, so
    // Record has a live object for as long as it can be called. Passing nullptr as the handler
    // hands later events back to Qt's normal delivery.
    ~Listener()
    {
        SetActive(false);
        QAccessible::installUpdateHandler(nullptr);
        Current() = nullptr;
    }
    // A copy would share the one static pointer and the one handler, and whichever object died
    // first would switch off listening for the other.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
};

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name ending in
// _data, whose rows the test reads with QFETCH. The column names and types in both must agree.
// Every test builds its own memo, so none depends on the text or caret left by another.
class TMemoAccessibleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void memoIsAnEditableMultiLineText();
    void textAndOffsetsFollowTheShownText_data();
    void textAndOffsetsFollowTheShownText();
    void caretAndSelectionAreShownOffsets_data();
    void caretAndSelectionAreShownOffsets();
    void settingCaretAndSelectionMovesTheMemos();
    void characterRectAndPointAgree();
    void textBoundaries_data();
    void textBoundaries();
    void wrappedLineIsReadRowByRow();
    void longLineIsMappedPieceByPiece();
    void editsThroughTheInterfaceAreStoredInTheCodePage_data();
    void editsThroughTheInterfaceAreStoredInTheCodePage();
    void editThroughTheInterfaceIsUndoable();
    void undoAndRedoKeepTheOffsetsRight();
    void everyReaderShowsTheBytesAlike_data();
    void everyReaderShowsTheBytesAlike();
    void everyChangeOfTheTextReachesTheListener_data();
    void everyChangeOfTheTextReachesTheListener();
    void choosingACodePageReadsTheSameBytesAnew();
};

// Qt Test calls this once before the first test function, so the memo's accessibility is installed
// before any test queries an interface.
void TMemoAccessibleTest::initTestCase() { InstallMemoAccessibility(); }

void TMemoAccessibleTest::memoIsAnEditableMultiLineText()
{
    AccessibleMemo memo("text");
    // The focused state checked below needs an active window, and activation arrives
    // asynchronously from the window system.
    QVERIFY(QTest::qWaitForWindowActive(&memo.memo));

    QCOMPARE(memo.Accessible().role(), QAccessible::EditableText);
    const QAccessible::State state = memo.Accessible().state();
    QVERIFY(state.editable);
    QVERIFY(state.multiLine);
    QVERIFY(state.focusable);
    QVERIFY(state.focused);
    QVERIFY(!state.readOnly);
    QCOMPARE(memo.Accessible().text(QAccessible::Value), u"text"_s);
}

void TMemoAccessibleTest::textAndOffsetsFollowTheShownText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    for (const ShownCase& shownCase : ShownCases())
        QTest::newRow(shownCase.name) << shownCase.bytes << shownCase.shown;
}

void TMemoAccessibleTest::textAndOffsetsFollowTheShownText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    AccessibleMemo memo(bytes);
    QAccessibleTextInterface& text = memo.Text();

    QCOMPARE(text.characterCount(), shown.size());
    QCOMPARE(memo.Accessible().text(QAccessible::Value), shown);
    // Every piece, so that every offset is mapped to its byte and back.
    for (int start = 0; start <= shown.size(); ++start) {
        // The end is exclusive and may equal the start, so empty pieces are covered at each
        // offset, the end of the text included. A text of 5 units gives 21 pieces; the empty text
        // still gives one, from 0 to 0.
        for (int end = start; end <= shown.size(); ++end)
            QCOMPARE(text.text(start, end), shown.mid(start, end - start));
    }
}

void TMemoAccessibleTest::caretAndSelectionAreShownOffsets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("anchorByte");
    QTest::addColumn<int>("caretByte");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionEnd");

    // Nine bytes shown as five units. The units begin at bytes 0, 2, 4, 6 and 7, and the text ends
    // at byte 9. So an anchor at byte 2 and a caret at byte 7 are offsets 1 and 4, and the break
    // in between counts as one unit although it takes two bytes.
    const QByteArray text = kChinese + "\r\n\n" + kCharacter; // 中文 \n <0A> 字
    QTest::newRow("caret after double-byte characters") << text << 4 << 4 << 2 << 0 << 0;
    QTest::newRow("caret after a break") << text << 6 << 6 << 3 << 0 << 0;
    QTest::newRow("caret at the end") << text << 9 << 9 << 5 << 0 << 0;
    QTest::newRow("selection forwards over a break") << text << 2 << 7 << 4 << 1 << 4;
    // The caret is at the start and the anchor at the end, yet the selection has to be reported
    // with its smaller offset first, as 0 to 5.
    QTest::newRow("selection backwards") << text << 9 << 0 << 0 << 0 << 5;
}

void TMemoAccessibleTest::caretAndSelectionAreShownOffsets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, anchorByte);
    QFETCH(int, caretByte);
    QFETCH(int, caret);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionEnd);
    AccessibleMemo memo(bytes);

    memo.memo.SetSelection(anchorByte, caretByte);

    QCOMPARE(memo.Text().cursorPosition(), caret);
    QCOMPARE(memo.Text().selectionCount(), selectionStart == selectionEnd ? 0 : 1);
    // Start at -1 so that a call which leaves them untouched fails. Without a selection both must
    // be set to 0, even when the caret is elsewhere.
    int start = -1;
    int end = -1;
    memo.Text().selection(0, &start, &end);
    QCOMPARE(start, selectionStart);
    QCOMPARE(end, selectionEnd);
}

void TMemoAccessibleTest::settingCaretAndSelectionMovesTheMemos()
{
    // The units begin at bytes 0, 2, 4, 6 and 7: two characters, the break, then "a" and "b". The
    // byte positions expected below follow from this.
    AccessibleMemo memo(kChinese + "\r\nab");
    QAccessibleTextInterface& text = memo.Text();

    text.setCursorPosition(1);
    QCOMPARE(memo.memo.CaretPosition(), 2);
    QCOMPARE(memo.memo.AnchorPosition(), 2);

    // The first argument is the selection's index; then come the offsets for the anchor and the
    // caret, whose order is kept. Offset 4 is byte 7 and offset 2 is byte 4, giving a backward
    // selection.
    text.setSelection(0, 4, 2);
    QCOMPARE(memo.memo.AnchorPosition(), 7);
    QCOMPARE(memo.memo.CaretPosition(), 4);

    // Removing the selection deletes no text. It collapses onto the caret at byte 4, not onto the
    // anchor at byte 7.
    text.removeSelection(0);
    QCOMPARE(memo.memo.AnchorPosition(), 4);
    QCOMPARE(memo.memo.CaretPosition(), 4);

    text.addSelection(0, 3);
    QCOMPARE(memo.memo.AnchorPosition(), 0);
    QCOMPARE(memo.memo.CaretPosition(), 6);
}

void TMemoAccessibleTest::characterRectAndPointAgree()
{
    AccessibleMemo memo(kChinese + " ab\r\n\x81!" + kCharacter);
    QVERIFY(QTest::qWaitForWindowExposed(&memo.memo));
    QAccessibleTextInterface& text = memo.Text();

    // Every unit on screen, the break and the escape included, in screen coordinates.
    for (int offset = 0; offset < text.characterCount(); ++offset) {
        // The centre is used because an edge may also belong to the neighbouring character. Even
        // the break needs a valid rectangle, or a screen reader could not point at the end of a
        // line.
        const QRect rect = text.characterRect(offset);
        QVERIFY2(rect.isValid(), qPrintable(QString::number(offset)));
        QVERIFY(memo.memo.rect().contains(memo.memo.mapFromGlobal(rect.center())));
        QCOMPARE(text.offsetAtPoint(rect.center()), offset);
    }
    // A point above and to the left of the widget hits no character and must not be pulled to
    // offset 0.
    QCOMPARE(text.offsetAtPoint(memo.memo.mapToGlobal(QPoint(-5, -5))), -1);
}

void TMemoAccessibleTest::textBoundaries_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("after");

    // Shown: "one two\n中文 字\n" + escape + "!end"
    const int character = QAccessible::CharBoundary;
    // Passed as int because the column type is int; the test casts it back to the enum.
    const int word = QAccessible::WordBoundary;
    const int line = QAccessible::LineBoundary;
    const QString last = Escape(0x81) + u"!end"_s;
    QTest::newRow("character: double-byte") << 8 << character << u"\n"_s << u"中"_s << u"文"_s;
    QTest::newRow("character: escape") << 13 << character << u"\n"_s << Escape(0x81) << u"!"_s;
    QTest::newRow("word: inside a word") << 1 << word << QString() << u"one"_s << u" "_s;
    // The space between two words is an item of its own, so reading by word steps through "one", "
    // " and "two" without skipping a unit.
    QTest::newRow("word: between words") << 3 << word << u"one"_s << u" "_s << u"two"_s;
    QTest::newRow("line: first") << 2 << line << QString() << u"one two\n"_s << u"中文 字\n"_s;
    QTest::newRow("line: at its break")
        << 7 << line << QString() << u"one two\n"_s << u"中文 字\n"_s;
    QTest::newRow("line: middle") << 9 << line << u"one two\n"_s << u"中文 字\n"_s << last;
    QTest::newRow("line: last") << 14 << line << u"中文 字\n"_s << last << QString();
    // Offset 18 is just past the last unit. No line item is there, so the last line counts as the
    // one before it.
    QTest::newRow("line: end of text") << 18 << line << last << QString() << QString();
}

void TMemoAccessibleTest::textBoundaries()
{
    QFETCH(int, offset);
    QFETCH(int, boundary);
    QFETCH(QString, before);
    QFETCH(QString, at);
    QFETCH(QString, after);
    AccessibleMemo memo("one two\r\n" + kChinese + " " + kCharacter + "\r\n\x81!end");
    QAccessibleTextInterface& text = memo.Text();
    const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);

    // Each item's offsets must give back its text.
    const auto check
        = [&](const QString& item, int start, int end) { QCOMPARE(item, text.text(start, end)); };
    // Both are overwritten by each of the three calls and checked straight after it. For an empty
    // item, such as the line before the first, the offsets returned must yield an empty string as
    // well.
    int start = 0;
    int end = 0;
    QCOMPARE(text.textBeforeOffset(offset, type, &start, &end), before);
    check(before, start, end);
    QCOMPARE(text.textAtOffset(offset, type, &start, &end), at);
    check(at, start, end);
    QCOMPARE(text.textAfterOffset(offset, type, &start, &end), after);
    check(after, start, end);
}

void TMemoAccessibleTest::wrappedLineIsReadRowByRow()
{
    // Twelve of the sixty words are followed by double-byte characters, so rows differ in how many
    // bytes they hold per shown unit and a row's bounds cannot be taken from byte counts.
    QByteArray line;
    for (int word = 0; word < 60; ++word)
        line += "word" + QByteArray::number(word) + (word % 5 == 0 ? " " + kChinese + " " : " ");
    AccessibleMemo memo(line + "\r\nnext");
    QVERIFY(QTest::qWaitForWindowExposed(&memo.memo));
    QAccessibleTextInterface& text = memo.Text();
    const QString shownLine = text.text(0, text.characterCount() - 4); // with its '\n'

    // The rows one after the other, as a screen reader reads on with each Down key.
    QStringList rows;
    int start = 0;
    int end = 0;
    QString row = text.textAtOffset(0, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(start, 0);
    // The limit ends the loop with a failure below, instead of letting it hang, if the next row's
    // offsets ever stop moving forward.
    while (rows.size() < 100) {
        rows << row;
        // Asks again from the middle of the row, which must give the same row. The call also
        // rewrites start and end, and the steps below go on from those.
        QCOMPARE(
            text.textAtOffset((start + end) / 2, QAccessible::LineBoundary, &start, &end), row);
        if (end >= shownLine.size())
            break;
        // Asked from the row's first offset, so "after" has to mean the row following the one that
        // holds the offset, not the text right behind it.
        row = text.textAfterOffset(start, QAccessible::LineBoundary, &start, &end);
    }
    QVERIFY2(rows.size() > 2, qPrintable(rows.join(u'|')));
    // Joining the rows must restore the line with its '\n', which shows that no unit is skipped or
    // read twice where one row meets the next.
    QCOMPARE(rows.join(QString()), shownLine);
}

void TMemoAccessibleTest::longLineIsMappedPieceByPiece()
{
    // Longer than the pieces decoded at a time: runs of double-byte characters between ASCII
    // words, one run far longer than a piece, and escapes.
    QByteArray bytes = "start\r\n";
    for (int i = 0; i < 6000; ++i)
        bytes += (i % 7 == 0 ? QByteArray("\n") : QByteArray()) + "word " + kChinese;
    // The line has no break before " tail", since the single LFs are escapes. The run adds 70000
    // units in 140000 bytes without any ASCII byte to mark where a character begins.
    bytes += kCharacter.repeated(70000) + " tail\r\nlast";
    AccessibleMemo memo(bytes);
    ByteTextCodec codec(memo.memo.CodePage());
    // Decoding all the bytes in one call gives the reference that the memo's piecewise answers are
    // compared with.
    const QString shown = codec.Decode(std::string_view(bytes.constData(), bytes.size()));
    QAccessibleTextInterface& text = memo.Text();

    QCOMPARE(text.characterCount(), shown.size());
    // The offsets fall at the long line's start, among the words, inside the run, and two units
    // before the run's end. The last piece of nine units thus covers the run's end, " tail", the
    // break and the first letter of the next line.
    for (const int offset : { 6, 100, 20000, 41000, 50000, 100000, int(shown.size()) - 12 })
        QCOMPARE(text.text(offset, offset + 9), shown.mid(offset, 9));

    // The caret deep inside the line, and a line item there: one piece of the line.
    const int caretByte = static_cast<int>(bytes.indexOf(" tail"));
    memo.memo.SetSelection(caretByte, caretByte);
    const int caret = static_cast<int>(shown.indexOf(u" tail"_s));
    QCOMPARE(text.cursorPosition(), caret);
    int start = 0;
    int end = 0;
    const QString piece = text.textAtOffset(caret, QAccessible::LineBoundary, &start, &end);
    QVERIFY2(start <= caret && caret < end, qPrintable(u"%1..%2"_s.arg(start).arg(end)));
    QCOMPARE(piece, shown.mid(start, end - start));
    QVERIFY(piece.size() <= TMemoAccessible::kLongLineUnits + 1);
}

void TMemoAccessibleTest::editsThroughTheInterfaceAreStoredInTheCodePage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    // Shown as five units beginning at bytes 0, 2, 4, 6 and 7. An insert at offset 1 therefore
    // goes to byte 2, and deleting offsets 2 to 3 takes both bytes of the break but leaves the LF
    // after it, which stays an escape.
    const QByteArray text = kChinese + "\r\n\nz"; // 中文 \n <0A> z
    QTest::newRow("insert between double-byte characters")
        << text << 1 << 1 << u"字"_s << "\xD6\xD0" + kCharacter + "\xCE\xC4\r\n\nz";
    QTest::newRow("insert a line break") << text << 4 << 4 << u"\n"_s << kChinese + "\r\n\n\r\nz";
    QTest::newRow("insert cr lf as one break") << text << 0 << 0 << u"a\r\nb"_s << "a\r\nb" + text;
    QTest::newRow("insert what the code page lacks: refused") << text << 5 << 5 << u"ก"_s << text;
    QTest::newRow("delete a double-byte character")
        << text << 0 << 1 << QString() << QByteArray("\xCE\xC4\r\n\nz");
    QTest::newRow("delete a break") << text << 2 << 3 << QString() << kChinese + "\nz";
    QTest::newRow("replace next to an escape")
        << text << 4 << 5 << u"字"_s << kChinese + "\r\n\n" + kCharacter;
}

void TMemoAccessibleTest::editsThroughTheInterfaceAreStoredInTheCodePage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    AccessibleMemo memo(bytes);

    // The row picks the call: equal offsets insert, an empty text deletes, and anything else
    // replaces.
    if (start == end)
        memo.Editable().insertText(start, text);
    else if (text.isEmpty())
        memo.Editable().deleteText(start, end);
    else
        memo.Editable().replaceText(start, end, text);

    QCOMPARE(memo.Bytes(), expected);
}

void TMemoAccessibleTest::editThroughTheInterfaceIsUndoable()
{
    AccessibleMemo memo(kChinese);

    memo.Editable().insertText(1, u"字"_s);
    QCOMPARE(memo.Bytes(), "\xD6\xD0" + kCharacter + "\xCE\xC4");

    // One undo must take back the whole character, both of its bytes.
    QTest::keyClick(&memo.memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo.Bytes(), kChinese);
}

// An undo or redo keeps what was counted of the lines before and after the stretch it changes,
// and their offsets stay those of the text as it now is.
void TMemoAccessibleTest::undoAndRedoKeepTheOffsetsRight()
{
    AccessibleMemo memo("ab\r\n" + kChinese + "\r\nx" + kCharacter + "y\r\nend");
    // Every offset of the memo against those of a memo holding the same bytes, counted afresh.
    const auto offsets = [](const TMemo& memo) {
        // Goes through every byte position up to and including the text's length, also those
        // inside a character or a break, so both maps must treat such positions alike.
        QList<int> all;
        for (plenmor::Position position = 0; position <= memo.Buffer().Length(); ++position)
            all << static_cast<int>(memo.OffsetMap().OffsetOf(position));
        return all;
    };
    const auto expectOffsetsAsCountedAfresh = [&] {
        const AccessibleMemo fresh(memo.Bytes());
        QCOMPARE(offsets(memo.memo), offsets(fresh.memo));
    };
    // The four lines give 3 + 3 + 4 + 3 units. Asking for the total makes the map count them all;
    // otherwise it might hold no counts that a later edit could leave out of date.
    QCOMPARE(memo.Text().characterCount(), 13); // every line counted before the edits

    memo.memo.ReplaceRange(1, 4, {}); // "b\r\n": the first two lines join
    // Positions are those after the first edit, when the text begins with "a" at byte 0 and the
    // two characters follow at bytes 1 and 3. Two bytes become three, so everything behind them
    // moves by an odd number.
    memo.memo.ReplaceRange(3, 5, "\xD7\xD6x"); // 文 -> 字x
    for (int step = 0; step < 2; ++step) {
        QTest::keyClick(&memo.memo, Qt::Key_Z, Qt::ControlModifier);
        expectOffsetsAsCountedAfresh();
    }
    QCOMPARE(memo.Bytes(), "ab\r\n" + kChinese + "\r\nx" + kCharacter + "y\r\nend");
    for (int step = 0; step < 2; ++step) {
        QTest::keyClick(&memo.memo, Qt::Key_Y, Qt::ControlModifier);
        expectOffsetsAsCountedAfresh();
    }
}

void TMemoAccessibleTest::everyReaderShowsTheBytesAlike_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QString>("shown");
    // A lone lead byte and the byte typed after it are the character the code page makes of them.
    QTest::newRow("x after a lone lead byte")
        << QByteArray("\x81") << QByteArray("x") << u"\u4E81"_s;
    // The first 0x81 stays an escape because '!' cannot complete it. Only the last one joins the
    // typed "x", so four units stay four.
    QTest::newRow("x after an escape and a lead byte")
        << QByteArray("a\x81!\x81") << QByteArray("x") << "a" + Escape(0x81) + u"!\u4E81"_s;
    QTest::newRow("x after a whole character") << kCharacter << QByteArray("x") << u"字x"_s;
    QTest::newRow("a lead byte after an escape")
        << QByteArray("\x81!") << QByteArray("\x81") << Escape(0x81) + "!" + Escape(0x81);
}

// The view, the clipboard, assistive technology (its text, its caret and what its events tell)
// and the input method all see the text the bytes make, also where an edit joins bytes.
void TMemoAccessibleTest::everyReaderShowsTheBytesAlike()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, typed);
    QFETCH(QString, shown);
    AccessibleMemo memo(before);
    memo.memo.SetSelection(before.size(), before.size());
    const Listener listener(memo.Text());

    memo.memo.ReplaceRange(before.size(), before.size(), typed.toStdString());

    QCOMPARE(memo.Bytes(), before + typed);
    QCOMPARE(memo.memo.ShownText(0, memo.memo.Buffer().Length()), shown);
    QCOMPARE(memo.Text().text(0, memo.Text().characterCount()), shown);
    QCOMPARE(listener.text, shown);
    QCOMPARE(memo.Text().cursorPosition(), shown.size());
    // value() gives 0 for an index out of range, so if no caret was told the comparison fails
    // cleanly; no row expects an empty text.
    QCOMPARE(listener.carets.value(listener.carets.size() - 1), shown.size());
    QCOMPARE(memo.memo.inputMethodQuery(Qt::ImSurroundingText).toString(), shown);
    QCOMPARE(memo.memo.inputMethodQuery(Qt::ImCursorPosition).toInt(), shown.size());
    memo.memo.SelectAll();
    memo.memo.Copy();
    QCOMPARE(QApplication::clipboard()->text(), shown);
    // Each caret stop is one character of the shown text.
    memo.memo.SetSelection(0, 0);
    // One key press per shown unit holds because these rows contain no surrogate pairs. In the
    // first row a single press must pass both bytes of the joined character.
    for (int stop = 1; stop <= shown.size(); ++stop) {
        QTest::keyClick(&memo.memo, Qt::Key_Right);
        QCOMPARE(memo.Text().cursorPosition(), stop);
    }
}

void TMemoAccessibleTest::everyChangeOfTheTextReachesTheListener_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("caret");
    QTest::newRow("load") << QByteArray() << u"load"_s << "ab\r\n" + kChinese << 0;
    QTest::newRow("load over a text") << QByteArray("old") << u"load"_s << kChinese << 0;
    QTest::newRow("append") << QByteArray("ab\r\n") << u"append"_s << "ab\r\n" + kChinese << 5;
    // The LF that arrives turns the escaped CR before it into a break, so a unit already shown
    // changes and the listener must hear of that, not just of the added "b".
    QTest::newRow("append joining a cr")
        << QByteArray("a\r") << u"append"_s << QByteArray("a\r\nb") << 3;
    QTest::newRow("clear") << "ab\r\n" + kChinese << u"clear"_s << QByteArray() << 0;
    QTest::newRow("undo") << QByteArray("abc") << u"undo"_s << QByteArray("abc") << 3;
    QTest::newRow("redo") << QByteArray("abc") << u"redo"_s << "abc" + kCharacter << 4;
}

// Load, append, clear, undo and redo tell assistive technology what changed, and the caret it is
// told last is where the caret is once the change is done.
void TMemoAccessibleTest::everyChangeOfTheTextReachesTheListener()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, change);
    QFETCH(QByteArray, after);
    QFETCH(int, caret);
    AccessibleMemo memo(before);
    if (change == u"undo" || change == u"redo") {
        memo.memo.SetSelection(before.size(), before.size());
        memo.memo.ReplaceRange(before.size(), before.size(), kCharacter.toStdString());
        // Moves the caret away from the edit, so that undo has to bring it back to offset 3 and a
        // caret left where it was cannot pass.
        memo.memo.SetSelection(0, 0);
    }
    // Undone before the listener starts, so it begins with the text without the character and
    // records the redo alone.
    if (change == u"redo")
        memo.memo.Undo();
    const Listener listener(memo.Text());

    if (change == u"load")
        memo.memo.ReplaceText(after.toStdString());
    else if (change == u"append")
        memo.memo.AppendText(after.mid(before.size()).toStdString());
    else if (change == u"clear")
        memo.memo.Clear();
    else if (change == u"undo")
        memo.memo.Undo();
    else
        memo.memo.Redo();

    QCOMPARE(memo.Bytes(), after);
    QCOMPARE(listener.text, memo.Text().text(0, memo.Text().characterCount()));
    QVERIFY(!listener.carets.isEmpty());
    QCOMPARE(listener.carets.last(), caret);
    QCOMPARE(memo.Text().cursorPosition(), caret);
    // A caret offset means something only in the text it was taken from: offset 5 after an append
    // would lie past the end of a copy that still has three units.
    QVERIFY2(!listener.textEventAfterCaret, "the caret was told before the text changed");
}

// A code page chosen by the user is what assistive technology reads from then on, and it is
// told that the whole text is shown anew.
void TMemoAccessibleTest::choosingACodePageReadsTheSameBytesAnew()
{
    AccessibleMemo memo("ab\r\n" + kChinese);
    QCOMPARE(memo.Text().text(0, memo.Text().characterCount()), u"ab\n中文"_s);
    const Listener listener(memo.Text());

    // The four bytes that made two GBK characters are four characters in ISO-8859-1, so the text
    // grows from 5 to 7 units while the bytes stay the same. Counts kept from the old code page
    // would be wrong here.
    memo.memo.ChooseCodePage(plenmor::CodePage::FromName("ISO-8859-1"));

    const QString shown = memo.memo.ShownText(0, memo.memo.Buffer().Length());
    QCOMPARE(shown, u"ab\n\u00D6\u00D0\u00CE\u00C4"_s);
    QCOMPARE(memo.Text().characterCount(), shown.size());
    QCOMPARE(memo.Text().text(0, memo.Text().characterCount()), shown);
    QCOMPARE(listener.text, shown);
    QCOMPARE(memo.Bytes(), "ab\r\n" + kChinese);
}

// Creates a QApplication, which the memo widget and the clipboard need.
QTEST_MAIN(TMemoAccessibleTest)
#include "TMemoAccessibleTest.moc"
