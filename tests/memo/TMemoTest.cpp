// Tests of TMemo: the bytes written to it come back unchanged, and what the user types, pastes
// and undoes is stored in the code page.
#include "memo/TMemo.h"
#include "document/buffer/ByteTextArea.h"
#include "document/buffer/TextOperations.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTestEventList>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// Takes the length from the view rather than looking for a terminator, so a zero byte would be
// copied too. The result is a copy that outlives the memo's text, and QCOMPARE can print it when a
// comparison fails.
QByteArray BytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The view borrows the array's memory. A temporary such as rest.left(n) may be passed directly in
// a call, since it lives until the full expression ends, but the view must not be stored beyond
// that.
std::string_view ViewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The character expected on screen for a byte that is not shown as ordinary text: kEscapeBase plus
// the byte's value. It takes unsigned char so that bytes from 0x80 up add as 128 to 255 and not as
// negative numbers.
QString Escape(unsigned char byte)
{
    return QString(QChar(static_cast<char16_t>(ByteTextCodec::kEscapeBase + byte)));
}

plenmor::CodePage CodePageNamed(const QByteArray& name)
{
    return plenmor::CodePage::FromName(name.toStdString());
}

// A memo on screen with the focus, as the document area is while the user works in it.
std::unique_ptr<TMemo> ShownMemo(const QByteArray& codePage = "GBK")
{
    // There is no parent widget, so the unique_ptr is the only owner and the memo goes away when
    // the test function returns, also when a failed QCOMPARE returns early.
    auto memo = std::make_unique<TMemo>(nullptr, CodePageNamed(codePage));
    memo->resize(400, 300);
    memo->show();
    memo->activateWindow();
    memo->setFocus();
    return memo;
}

// What the memo shows of its whole text.
QString Shown(const TMemo& memo) { return memo.ShownText(0, memo.Buffer().Length()); }

enum class Where { Start, End };

// Sets an empty selection, start equal to end, which places the caret and drops any selection that
// the next key would otherwise replace.
void MoveTo(TMemo& memo, Where where)
{
    // The end is counted in positions of the memo's buffer, not in bytes of Text(): a CR LF is two
    // bytes but is shown as one character.
    const plenmor::Position position = where == Where::Start ? 0 : memo.Buffer().Length();
    memo.SetSelection(position, position);
}

// An edit at the end that leaves the text as it was.
// Types at the end and erases it again. The typing starts a new line, so that a lone lead byte
// at the end is not joined with the typed character into one (which the view tests cover).
void TypeAndEraseAtEnd(TMemo& memo)
{
    // Four keys that cancel out: Return adds CR LF, X adds "x", the first Backspace removes the
    // "x" and the second removes the whole CR LF. Text ending in the lone byte 81 thus becomes 81
    // 0D 0A 78 and then 81 again.
    MoveTo(memo, Where::End);
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClick(&memo, Qt::Key_X);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    QTest::keyClick(&memo, Qt::Key_Backspace);
}

// Unlike TypeAndEraseAtEnd this leaves the typed text in place, so callers must count it in the
// bytes they expect.
void TypeAt(TMemo& memo, Where where, const QString& text)
{
    MoveTo(memo, where);
    QTest::keyClicks(&memo, text);
}

// The route by which a row's text enters the memo; enteredTextIsStoredInTheCodePage switches on
// it.
enum class Entry { Key, InputMethod, Paste };

} // namespace

// Lets Entry be the type of a test table column. The macro specializes a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Entry)

class TMemoTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it
    // fills the table first, and the slot of the same name then runs once per row.
    void textComesBackByteForByte_data();
    void textComesBackByteForByte();
    void appendingInTwoPartsEqualsReplacingWithTheWhole_data();
    void appendingInTwoPartsEqualsReplacingWithTheWhole();
    void hiddenMemoKeepsOnlyBytesUntilShown_data();
    void hiddenMemoKeepsOnlyBytesUntilShown();
    void keysInsertBytes_data();
    void keysInsertBytes();
    void enteredTextIsStoredInTheCodePage_data();
    void enteredTextIsStoredInTheCodePage();
    void copyThenPasteKeepsTheBytes_data();
    void copyThenPasteKeepsTheBytes();
    void undoCannotTakeBackAnAppend_data();
    void undoCannotTakeBackAnAppend();
    void replaceTextStartsAfresh();
    void appendLeavesTheCaretAtTheEndInView();
    void clearEmptiesTheTextAfterEdits();
    void tabMovesTheFocusOn();
    void selectionIsHiddenWithoutTheFocus();
    void redrawResumesAtTheLastEndUpdate();
    void addingFilesGivesTheBytesOfAPlainArea_data();
    void addingFilesGivesTheBytesOfAPlainArea();
};

// Also called by appendingInTwoPartsEqualsReplacingWithTheWhole_data, so a row added here is run
// by both tests and has to hold for both.
void TMemoTest::textComesBackByteForByte_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("bytes");

    // Bytes 1 to 255 in order; zero is left out. The counter is an int because an unsigned char
    // would wrap to 0 after 255 and the loop would not end.
    QByteArray everyByte;
    for (int byte = 1; byte <= 0xFF; ++byte)
        everyByte.append(static_cast<char>(byte));

    // The arrays are built from C strings and would stop at a zero byte, so no sample may contain
    // one. The last "a" of the BOM sample is a separate literal because a hex escape takes in
    // every hex digit that follows it.
    const struct {
        const char* name;
        QByteArray bytes;
    } samples[] = {
        { "lines", "\xD6\xD0\xCE\xC4\r\nabc\r\n" },
        { "invalid bytes", "\xFF\x80\x81\x7F" },
        { "lone cr", "a\rb" },
        { "lone lf", "a\nb" },
        { "lead then lf", "\x81\nA" },
        { "lead then cr", "\x81\rA" },
        { "lead at end", "\xD6\xD0\x81" },
        { "cr lf cr", "\r\n\r" },
        { "escapes beside breaks", "\x81\r\n\r\r\n\n\r\n\x81" },
        { "byte 80", "\x80" },
        { "byte ff", "\xFF" },
        { "utf-8 bom",
            "\xEF\xBB\xBF"
            "a" },
        { "every byte", everyByte },
    };
    // The same bytes mean different things in each code page: D6 D0 is one character in GBK,
    // invalid in UTF-8 and two characters in ISO-8859-1. The bytes must come back equal in all
    // three.
    for (const char* codePage : { "GBK", "UTF-8", "ISO-8859-1" }) {
        for (const auto& sample : samples)
            QTest::addRow("%s %s", codePage, sample.name) << QByteArray(codePage) << sample.bytes;
    }
}

void TMemoTest::textComesBackByteForByte()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);

    // This memo is never shown, so the first half covers the text as held without a view; the
    // second half repeats the check on a visible memo and adds an edit.
    TMemo hidden(nullptr, CodePageNamed(codePage));
    hidden.ReplaceText(bytes.toStdString());
    QCOMPARE(BytesOf(hidden.Text()), bytes);
    // Without this the append would add to the replaced text and the bytes would come back twice.
    hidden.Clear();
    hidden.AppendText(ViewOf(bytes));
    QCOMPARE(BytesOf(hidden.Text()), bytes);

    const auto shown = ShownMemo(codePage);
    shown->ReplaceText(bytes.toStdString());
    QCOMPARE(BytesOf(shown->Text()), bytes);
    TypeAndEraseAtEnd(*shown);
    QCOMPARE(BytesOf(shown->Text()), bytes);
}

void TMemoTest::appendingInTwoPartsEqualsReplacingWithTheWhole_data()
{
    // Adds both columns and all the shared rows to this test's table; the rows below use the same
    // two columns and aim at pairs that a split can cut.
    textComesBackByteForByte_data();
    QTest::newRow("GBK cr then lf") << QByteArray("GBK") << QByteArray("a\r\nb");
    QTest::newRow("GBK lead then trail") << QByteArray("GBK") << QByteArray("a\xD6\xD0");
    QTest::newRow("UTF-8 sequence") << QByteArray("UTF-8") << QByteArray("a\xE4\xB8\xAD");
}

// Appending at every split point (the appended part itself in one piece or two) gives the bytes
// and the view that the whole text gives: a CR LF or a character cut in two is shown joined.
void TMemoTest::appendingInTwoPartsEqualsReplacingWithTheWhole()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);
    const auto whole = ShownMemo(codePage);
    whole->ReplaceText(bytes.toStdString());
    const auto memo = ShownMemo(codePage);

    // The split runs from 0 to the size inclusive, so an empty start and an empty append are both
    // covered. One memo serves all splits, which also checks that ReplaceText leaves nothing of
    // the round before.
    for (qsizetype split = 0; split <= bytes.size(); ++split) {
        memo->ReplaceText(bytes.left(split).toStdString());
        const QByteArray rest = bytes.mid(split);
        // Even splits append in one piece, odd ones in two. For "a\r\nb", split 2 appends "\nb" to
        // "a\r"; split 1 holds "a" and joins "\r" with "\nb", so there the cut falls inside the
        // joined append.
        if (split % 2 == 0)
            memo->AppendText(ViewOf(rest));
        else
            memo->AppendJoined(
                ViewOf(rest.left(rest.size() / 2)), ViewOf(rest.mid(rest.size() / 2)));
        QCOMPARE(BytesOf(memo->Text()), bytes);
        // Equal bytes are not enough: a break or character cut in two could still be shown as two
        // escapes, so the shown text is compared with that of the memo filled in one go.
        QCOMPARE(Shown(*memo), Shown(*whole));
        TypeAndEraseAtEnd(*memo);
        QCOMPARE(BytesOf(memo->Text()), bytes);
    }
}

void TMemoTest::hiddenMemoKeepsOnlyBytesUntilShown_data()
{
    QTest::addColumn<bool>("appendLast");
    QTest::newRow("replaced") << false;
    QTest::newRow("replaced then appended") << true;
}

// A memo filled before it is shown shows its text from then on.
void TMemoTest::hiddenMemoKeepsOnlyBytesUntilShown()
{
    QFETCH(bool, appendLast);
    const QByteArray line = "\xD6\xD0\xCE\xC4\r\n";
    TMemo memo(nullptr, CodePageNamed("GBK"));
    // Sized but not shown: the text is set, and in one row appended to, before the first show().
    memo.resize(400, 300);

    memo.ReplaceText(line.repeated(1000).toStdString());
    if (appendLast)
        memo.AppendText(ViewOf(line));
    const QByteArray expected = line.repeated(appendLast ? 1001 : 1000);
    // Reads the text while the memo is still hidden; the same comparison at the end checks that
    // showing it did not change the bytes.
    QCOMPARE(BytesOf(memo.Text()), expected);

    memo.show();
    // Each line of six bytes is shown as three characters, because the CR LF appears as a single
    // line feed.
    QCOMPARE(Shown(memo), u"中文\n"_s.repeated(appendLast ? 1001 : 1000));
    // Compares a condition with the flag: after an append the caret must be at the end, and after
    // a plain replace it must not be.
    QCOMPARE(memo.CaretPosition() == memo.Buffer().Length(), appendLast);
    QCOMPARE(BytesOf(memo.Text()), expected);
}

void TMemoTest::keysInsertBytes_data()
{
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QByteArray>("bytes");

    QTestEventList ascii;
    ascii.addKeyClicks("Abc 1;");
    QTest::newRow("ascii") << ascii << QByteArray("Abc 1;");

    // All three forms of Enter must store the two bytes CR LF, whatever the modifier.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } breaks[] = {
        { "enter", Qt::Key_Return, Qt::NoModifier },
        { "keypad enter", Qt::Key_Enter, Qt::KeypadModifier },
        { "shift+enter", Qt::Key_Return, Qt::ShiftModifier },
    };
    for (const auto& lineBreak : breaks) {
        QTestEventList keys;
        keys.addKeyClicks("ab");
        keys.addKeyClick(lineBreak.key, lineBreak.modifiers);
        keys.addKeyClicks("c");
        QTest::newRow(lineBreak.name) << keys << QByteArray("ab\r\nc");
    }

    // One Backspace has to remove both bytes of the break: "ab", then "ab\r\n", then "ab" again,
    // then "abc". Were only the LF removed, a lone CR would remain.
    QTestEventList erased;
    erased.addKeyClicks("ab");
    erased.addKeyClick(Qt::Key_Return);
    erased.addKeyClick(Qt::Key_Backspace);
    erased.addKeyClicks("c");
    QTest::newRow("backspace over a break") << erased << QByteArray("abc");
}

void TMemoTest::keysInsertBytes()
{
    QFETCH(QTestEventList, keys);
    QFETCH(QByteArray, bytes);
    const auto memo = ShownMemo();

    keys.simulate(memo.get());

    QCOMPARE(BytesOf(memo->Text()), bytes);
}

void TMemoTest::enteredTextIsStoredInTheCodePage_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("input method chinese")
        << Entry::InputMethod << u"中文"_s << QByteArray("\xD6\xD0\xCE\xC4") << u"中文"_s;
    // Text the code page cannot hold is refused whole: nothing becomes "?".
    QTest::newRow("input method emoji")
        << Entry::InputMethod << u"a\U0001F600中"_s << QByteArray() << QString();
    QTest::newRow("key emoji") << Entry::Key << u"\U0001F600"_s << QByteArray() << QString();
    QTest::newRow("key accented letter")
        << Entry::Key << u"é"_s << QByteArray("\xA8\xA6") << u"é"_s;
    QTest::newRow("paste cr lf") << Entry::Paste << u"a\r\nb"_s << QByteArray("a\r\nb")
                                 << u"a\nb"_s;
    // A lone LF is stored as it is, not widened to CR LF, and is shown as its escape character, so
    // it does not look like a real line break.
    QTest::newRow("paste lone lf")
        << Entry::Paste << u"a\nb"_s << QByteArray("a\nb") << "a" + Escape('\n') + "b";
    // The literal keeps its length of three characters including the zero, so it is the paste that
    // must stop there.
    QTest::newRow("paste ends at nul") << Entry::Paste << u"a\0b"_s << QByteArray("a") << u"a"_s;
    // The first character would fit the code page, but the emoji does not, so neither is stored.
    QTest::newRow("paste emoji") << Entry::Paste << u"中\U0001F600"_s << QByteArray() << QString();
}

void TMemoTest::enteredTextIsStoredInTheCodePage()
{
    QFETCH(Entry, entry);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const auto memo = ShownMemo("GBK");

    switch (entry) {
    case Entry::Key: {
        // Built by hand because keyClicks sends one QChar at a time and the emoji takes two. With
        // Key_unknown, the event's text is the only thing that says what was typed.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(memo.get(), &press);
        break;
    }
    case Entry::InputMethod: {
        // As an input method does it: a composition shown first, then the committed text.
        QInputMethodEvent composing(u"zhongwen"_s, {});
        QApplication::sendEvent(memo.get(), &composing);
        // The default event has an empty composition, so sending it ends the one above. Had
        // "zhongwen" got into the text, the byte comparison below would fail.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(memo.get(), &commit);
        break;
    }
    case Entry::Paste:
        QApplication::clipboard()->setText(text);
        memo->Paste();
        break;
    }

    QCOMPARE(BytesOf(memo->Text()), bytes);
    QCOMPARE(Shown(*memo), shown);
}

void TMemoTest::copyThenPasteKeepsTheBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("lines") << QByteArray("\xD6\xD0\r\n\r\nabc\r\n");
    // The final LF CR is in the wrong order to form a break, so it counts as two lone bytes.
    QTest::newRow("lone cr and lf") << QByteArray("a\rb\nc\n\r");
    QTest::newRow("bad bytes") << QByteArray("\x81\n\xFF\x80\x81\r\n\x81");
}

void TMemoTest::copyThenPasteKeepsTheBytes()
{
    QFETCH(QByteArray, bytes);
    const auto memo = ShownMemo("GBK");
    memo->ReplaceText(bytes.toStdString());

    memo->SelectAll();
    memo->Copy();
    // Empties the memo so that what is compared afterwards can only have come from the clipboard.
    memo->Clear();
    memo->Paste();

    QCOMPARE(BytesOf(memo->Text()), bytes);
}

void TMemoTest::undoCannotTakeBackAnAppend_data()
{
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<QByteArray>("appended");
    QTest::newRow("after a break") << QByteArray("abc\r\n") << QByteArray("line\r\n");
    QTest::newRow("without a break") << QByteArray("abc") << QByteArray("\r\nline");
    // The appended byte is the second half of the last held one: D6 and D0 together make one GBK
    // character.
    QTest::newRow("completing a character") << QByteArray("abc\xD6") << QByteArray("\xD0");
    QTest::newRow("completing a break") << QByteArray("abc\r") << QByteArray("\nline");
}

// Typing before an append (at the start, so the append must take in the edit) stays; undo then
// cannot take the append back, while typing after it can still be undone.
void TMemoTest::undoCannotTakeBackAnAppend()
{
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, appended);
    const auto memo = ShownMemo("GBK");
    memo->ReplaceText(held.toStdString());
    // Gives undo a step to take back, so that the first Ctrl+Z would change the text if the append
    // had left that step in place.
    TypeAt(*memo, Where::Start, u"x"_s);

    memo->AppendText(ViewOf(appended));
    const QByteArray afterAppend = "x" + held + appended;
    QCOMPARE(BytesOf(memo->Text()), afterAppend);
    QTest::keyClick(memo.get(), Qt::Key_Z, Qt::ControlModifier);
    // Undo must change nothing at all: neither the appended bytes nor the "x" typed earlier may
    // go. For the first row the text stays "xabc\r\nline\r\n".
    QCOMPARE(BytesOf(memo->Text()), afterAppend);

    // Typed without moving the caret first, so the next comparison also shows that the append left
    // it at the end.
    QTest::keyClicks(memo.get(), u"y"_s);
    QCOMPARE(BytesOf(memo->Text()), afterAppend + "y");
    QTest::keyClick(memo.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(BytesOf(memo->Text()), afterAppend);
}

void TMemoTest::replaceTextStartsAfresh()
{
    const auto memo = ShownMemo("GBK");
    memo->ReplaceText("old");
    // An undo step and then a selection, so that ReplaceText has both to discard. Were the step
    // kept, the Ctrl+Z below would alter the new text.
    TypeAt(*memo, Where::End, u"x"_s);
    memo->SelectAll();

    memo->ReplaceText("new\r\ntext");
    QCOMPARE(memo->CaretPosition(), 0);
    QVERIFY(!memo->HasSelection());
    QTest::keyClick(memo.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(BytesOf(memo->Text()), QByteArray("new\r\ntext"));
}

void TMemoTest::appendLeavesTheCaretAtTheEndInView()
{
    const auto memo = ShownMemo("GBK");
    // Far more lines than fit in the 300 pixels of height, so with the caret at the start the end
    // of the text is out of view and the append has to scroll.
    memo->ReplaceText(QByteArray("line\r\n").repeated(500).toStdString());
    QCOMPARE(memo->CaretPosition(), 0);

    memo->AppendText("last");

    QCOMPARE(memo->CaretPosition(), memo->Buffer().Length());
    // The view follows once the events of the change are handled.
    QTRY_VERIFY(memo->contentsRect().contains(memo->CaretRect()));
}

void TMemoTest::clearEmptiesTheTextAfterEdits()
{
    const auto memo = ShownMemo("GBK");
    memo->ReplaceText("abc\r\n");
    TypeAt(*memo, Where::End, u"x"_s);

    memo->Clear();
    QCOMPARE(BytesOf(memo->Text()), QByteArray());
    QCOMPARE(Shown(*memo), QString());

    // Appending after the clear shows that neither the old text nor the typed "x" comes back with
    // the new bytes.
    memo->AppendText("a");
    QCOMPARE(BytesOf(memo->Text()), QByteArray("a"));
}

void TMemoTest::tabMovesTheFocusOn()
{
    QWidget window;
    auto* const layout = new QVBoxLayout(&window);
    auto* const memo = new TMemo(&window, CodePageNamed("GBK"));
    // Created after the memo, which puts it next in the tab order.
    auto* const next = new QLineEdit(&window);
    layout->addWidget(memo);
    layout->addWidget(next);
    window.show();
    window.activateWindow();
    // A widget has the focus only while its window is active, so without this wait the hasFocus
    // checks could fail on timing alone.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    memo->setFocus();
    QVERIFY(memo->hasFocus());

    QTest::keyClick(memo, Qt::Key_Tab);

    QVERIFY(next->hasFocus());
    // The Tab key must move the focus without also storing a tab byte.
    QCOMPARE(BytesOf(memo->Text()), QByteArray());
}

void TMemoTest::selectionIsHiddenWithoutTheFocus()
{
    QWidget window;
    auto* const layout = new QVBoxLayout(&window);
    auto* const memo = new TMemo(&window, CodePageNamed("GBK"));
    auto* const other = new QLineEdit(&window);
    layout->addWidget(memo);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    memo->ReplaceText("selected text");
    memo->setFocus();
    memo->SelectAll();
    const QColor highlight = memo->palette().color(QPalette::Active, QPalette::Highlight);
    // Draws the memo into an image and counts the pixels that have exactly the highlight colour;
    // the image is taken anew on each call.
    const auto highlighted = [memo, highlight] {
        const QImage image = memo->grab().toImage();
        qsizetype count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == highlight ? 1 : 0;
        }
        return count;
    };
    // Proves that the selection is drawn in this colour at all; otherwise the zero expected below
    // would say nothing.
    QVERIFY(highlighted() > 0);

    other->setFocus();

    QCOMPARE(highlighted(), 0);
    // Only the drawing goes away: the selection itself must outlast the loss of focus.
    QVERIFY(memo->HasSelection());
}

void TMemoTest::redrawResumesAtTheLastEndUpdate()
{
    const auto memo = ShownMemo("GBK");
    {
        // Suspensions nest: the end of the inner scope must not turn drawing back on while the
        // outer one lives, and the end of the outer one must.
        plenmor::UpdateSuspension outer(*memo);
        {
            plenmor::UpdateSuspension inner(*memo);
            QVERIFY(!memo->updatesEnabled());
        }
        QVERIFY(!memo->updatesEnabled());
    }
    QVERIFY(memo->updatesEnabled());
}

void TMemoTest::addingFilesGivesTheBytesOfAPlainArea_data()
{
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QString>("typed"); // at the end of the document after the first file

    QTest::newRow("one file") << QByteArrayList { "a\r\nb" } << QString();
    QTest::newRow("after a final break")
        << QByteArrayList { "\xD6\xD0\r\n", "x\r\n\r\nz" } << QString();
    QTest::newRow("without a final break")
        << QByteArrayList { "abc", "l1\r\nl2", "l3" } << QString();
    QTest::newRow("after typing") << QByteArrayList { "abc\r\n", "def" } << u"typed"_s;
    QTest::newRow("lone breaks and lead bytes")
        << QByteArrayList { "\x81\nA\r", "\rB\x81", "\n\x81" } << QString();
    QTest::newRow("empty file") << QByteArrayList { "abc", "" } << QString();
    // One line of 40,000 bytes, all two-byte characters, followed by a break and a short last
    // line.
    QTest::newRow("long line") << QByteArrayList { "a",
        QByteArray("\xD6\xD0").repeated(20'000) + "\r\nend" }
                               << QString();
}

// The window's add command on a shown document memo gives the same bytes as on a plain byte area.
void TMemoTest::addingFilesGivesTheBytesOfAPlainArea()
{
    QFETCH(QByteArrayList, files);
    QFETCH(QString, typed);
    const auto document = ShownMemo("GBK");
    // Work area handed to AddTextFile along with the document. The loop checks that it is empty
    // again after each file, as it is reused for the next one.
    plenmor::ByteTextArea buffer;
    plenmor::ByteTextArea plainDocument;
    plenmor::ByteTextArea plainBuffer;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    for (qsizetype index = 0; index < files.size(); ++index) {
        const QString fileName = folder.filePath(QString::number(index) + u".txt"_s);
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(files[index]), files[index].size());
        // Closing writes out what QFile still buffers, so AddTextFile finds the whole content when
        // it opens the file by name.
        file.close();

        plenmor::AddTextFile(*document, buffer, fileName.toStdString(), document->CodePage());
        plenmor::AddTextFile(
            plainDocument, plainBuffer, fileName.toStdString(), document->CodePage());
        // Only after the first file, so that the next file is added to a document with a fresh
        // edit. The typed text is ASCII, so its UTF-8 bytes from toStdString equal the ones the
        // memo stores in GBK.
        if (index == 0 && !typed.isEmpty()) {
            TypeAt(*document, Where::End, typed);
            plainDocument.AppendText(typed.toStdString());
        }
        QCOMPARE(BytesOf(document->Text()), BytesOf(plainDocument.Text()));
        QCOMPARE(BytesOf(buffer.Text()), QByteArray());
    }
}

// Supplies main with a QApplication, which widgets and the clipboard need. The moc include after
// it is required because a Q_OBJECT class is defined in a source file.
QTEST_MAIN(TMemoTest)
#include "TMemoTest.moc"
