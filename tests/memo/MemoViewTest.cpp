// Tests of the memo's own view: wrapping, caret movement, selection, undo steps, input methods.
#include "memo/TMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTest>
#include <QTextCharFormat>
#include <QUrl>
#include <QWheelEvent>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;
using plenmor::Position;

namespace {

QByteArray BytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// A shown, focused GBK memo in a monospaced font whose text area is `columns` characters wide.
std::unique_ptr<TMemo> MonospacedMemo(int columns, const char* codePage = "GBK")
{
    auto memo = std::make_unique<TMemo>(nullptr, plenmor::CodePage::FromName(codePage));
    QFont font(u"DejaVu Sans Mono"_s);
    font.setPixelSize(12);
    memo->setFont(font);
    const qreal advance = QFontMetricsF(font).horizontalAdvance(u'a');
    // The frame and the margins on both sides, and less than a character to spare.
    const int chrome = memo->width() - memo->contentsRect().width() + 8;
    memo->resize(static_cast<int>(columns * advance) + chrome + 1, 300);
    memo->show();
    memo->activateWindow();
    memo->setFocus();
    return memo;
}

Position Length(const TMemo& memo) { return memo.Buffer().Length(); }

// The byte positions where a new row of the view begins after the first.
QList<Position> RowStarts(const TMemo& memo)
{
    QList<Position> starts;
    int lastTop = memo.CharacterRect(0).top();
    for (Position position = 1; position <= Length(memo); ++position) {
        const int top = memo.CharacterRect(position).top();
        if (top > lastTop && position < Length(memo))
            starts.append(position);
        lastTop = std::max(lastTop, top);
    }
    return starts;
}

// Where the caret stops when the key is pressed until it stays put.
QList<Position> CaretStops(TMemo& memo, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QList<Position> stops { memo.CaretPosition() };
    for (;;) {
        QTest::keyClick(&memo, key, modifiers);
        if (memo.CaretPosition() == stops.back())
            return stops;
        stops.append(memo.CaretPosition());
    }
}

QPoint CentreOf(const TMemo& memo, Position position)
{
    return memo.CharacterRect(position).center();
}

// Counts the warnings that hold `text` while it lives, and passes the others on.
class WarningCounter {
public:
    explicit WarningCounter(QString text)
    {
        counted = std::move(text);
        count = 0;
        previous = qInstallMessageHandler(&Handle);
    }
    ~WarningCounter() { qInstallMessageHandler(previous); }
    WarningCounter(const WarningCounter&) = delete;
    WarningCounter& operator=(const WarningCounter&) = delete;

    int Count() const { return count; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && message.contains(counted))
            ++count;
        else
            previous(type, context, message);
    }

    static inline QString counted;
    static inline int count = 0;
    static inline QtMessageHandler previous = nullptr;
};

// A memo whose decoding of the pieces it lays out fails while `failing` is set, as a fault of the
// program there would.
class FaultyMemo : public TMemo {
public:
    using TMemo::TMemo;
    bool failing = false;

protected:
    void AppendShownPiece(
        QString& shown, std::vector<std::int32_t>& offsets, std::string_view bytes) const override
    {
        if (failing)
            throw std::out_of_range("basic_string_view::substr: __pos (which is 22) > __size");
        TMemo::AppendShownPiece(shown, offsets, bytes);
    }
};

} // namespace

class MemoViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void wrapPositions_data();
    void wrapPositions();
    void tabsStopEveryEightCharacters();
    void widthChangeWrapsAgain();
    void caretMovesByCharacters_data();
    void caretMovesByCharacters();
    void wordKeysCrossLineBreaks();
    void homeEndAndDocumentKeys();
    void upAndDownKeepTheColumn();
    void pageKeysAndWheelScroll();
    void lastRowOfAFullAreaIsReachedWithoutScrollingEarly_data();
    void lastRowOfAFullAreaIsReachedWithoutScrollingEarly();
    void overwriteReplacesOneUnit_data();
    void overwriteReplacesOneUnit();
    void mouseSelects();
    void dragHeldBelowTheTextScrolls();
    void shiftArrowsSelectAndCopyRoundTrips();
    void typingBesideALoneLeadByteJoinsIt_data();
    void typingBesideALoneLeadByteJoinsIt();
    void typingAfterAFourByteCharacterKeepsItWhole_data();
    void typingAfterAFourByteCharacterKeepsItWhole();
    void undoSteps_data();
    void undoSteps();
    void preeditIsShownInlineAndQueried();
    void fcitxCompositionWithItsCaretAtTheStart();
    void longLineIsWalkedAcrossItsPieces();
    void dropsInsertTextButLeaveFilesToTheWindow();
    void randomEditsMatchAByteModel_data();
    void randomEditsMatchAByteModel();
    void aFaultInLayingOutLeavesTheDocumentUsable();
};

void MemoViewTest::initTestCase()
{
    QFont font(u"DejaVu Sans Mono"_s);
    if (!QFontInfo(font).fixedPitch())
        QSKIP("the monospaced font DejaVu Sans Mono is not installed");
}

void MemoViewTest::wrapPositions_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<Position>>("rowStarts");

    QTest::newRow("words wrap after the space")
        << 10 << QByteArray("aaaa bbbb cccc") << QList<Position> { 10 };
    QTest::newRow("a word wider than the area breaks anywhere")
        << 10 << QByteArray(25, 'a') << QList<Position> { 10, 20 };
    QTest::newRow("a line break starts a row")
        << 10 << QByteArray("ab\r\ncd") << QList<Position> { 4 };
    // The wide character does not fit after nine narrow ones and moves on whole.
    QTest::newRow("double-byte character at the edge")
        << 10 << QByteArray("aaaaaaaaa\xD6\xD0") << QList<Position> { 9 };
    QTest::newRow("escapes are part of the word")
        << 10 << QByteArray("aaaa \r\r\r\r") << QList<Position> { 5 };
}

void MemoViewTest::wrapPositions()
{
    QFETCH(int, columns);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<Position>, rowStarts);
    const auto memo = MonospacedMemo(columns);

    memo->ReplaceText(bytes.toStdString());

    QCOMPARE(RowStarts(*memo), rowStarts);
    QCOMPARE(BytesOf(memo->Text()), bytes);
}

void MemoViewTest::tabsStopEveryEightCharacters()
{
    const auto memo = MonospacedMemo(40);
    memo->ReplaceText("a\tb\r\nabcdefghi\tj");
    const qreal advance = QFontMetricsF(memo->font()).horizontalAdvance(u'a');
    const int left = memo->CharacterRect(0).left();

    QVERIFY(qAbs(memo->CharacterRect(2).left() - left - 8 * advance) <= 1);
    QVERIFY(qAbs(memo->CharacterRect(15).left() - left - 16 * advance) <= 1);
}

void MemoViewTest::widthChangeWrapsAgain()
{
    const auto memo = MonospacedMemo(40);
    memo->ReplaceText(QByteArray("word ").repeated(20).toStdString());
    QCOMPARE(RowStarts(*memo), (QList<Position> { 40, 80 }));

    memo->resize(memo->width() / 2 + 10, memo->height());
    QCOMPARE(RowStarts(*memo).size(), 4);
    QTest::keyClick(memo.get(), Qt::Key_End, Qt::ControlModifier);
    QVERIFY(memo->contentsRect().contains(memo->CaretRect()));
}

void MemoViewTest::caretMovesByCharacters_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<Position>>("stops");

    QTest::newRow("double-byte characters") << QByteArray("GBK") << QByteArray("a\xD6\xD0\xCE\xC4z")
                                            << QList<Position> { 0, 1, 3, 5, 6 };
    QTest::newRow("a line break is one step")
        << QByteArray("GBK") << QByteArray("a\r\n\r\nb") << QList<Position> { 0, 1, 3, 5, 6 };
    QTest::newRow("escapes are one step each")
        << QByteArray("GBK") << QByteArray("\x81\n\r\xFF\x80x")
        << QList<Position> { 0, 1, 2, 3, 4, 5, 6 };
    QTest::newRow("lead byte before a break")
        << QByteArray("GBK") << QByteArray("\x81\r\nA") << QList<Position> { 0, 1, 3, 4 };
    QTest::newRow("utf-8 sequences")
        << QByteArray("UTF-8") << QByteArray("\xE4\xB8\xAD\xF0\x9F\x98\x80.")
        << QList<Position> { 0, 3, 7, 8 };
    // GBK, GB18030 and UTF-8 characters and stray bytes, as EUC-KR reads them: 0x81 is a
    // character of its own there, not the lead byte it is in windows-949.
    QTest::newRow("mixed file in EUC-KR")
        << QByteArray("EUC-KR")
        << QByteArray("\xD6\xD0\xDF\x40\x20\x81\x30\x81\x30\xE4\xB8\xAD\xF0\x9F\x98\x80"
                      "\xC3\xA9\x80\xFF\xA1")
        << QList<Position> { 0, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21 };
}

void MemoViewTest::caretMovesByCharacters()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<Position>, stops);
    const auto memo = MonospacedMemo(40, codePage.constData());
    memo->ReplaceText(bytes.toStdString());

    QCOMPARE(CaretStops(*memo, Qt::Key_Right), stops);
    QList<Position> back(stops.rbegin(), stops.rend());
    QCOMPARE(CaretStops(*memo, Qt::Key_Left), back);
}

void MemoViewTest::wordKeysCrossLineBreaks()
{
    const auto memo = MonospacedMemo(40);
    memo->ReplaceText("one two\r\n\r\nthree");

    QCOMPARE(CaretStops(*memo, Qt::Key_Right, Qt::ControlModifier),
        (QList<Position> { 0, 4, 7, 9, 11, 16 }));
    QCOMPARE(CaretStops(*memo, Qt::Key_Left, Qt::ControlModifier),
        (QList<Position> { 16, 11, 9, 7, 4, 0 }));
    QTest::keyClick(memo.get(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(memo->ShownText(memo->AnchorPosition(), memo->CaretPosition()), u"one "_s);
}

void MemoViewTest::homeEndAndDocumentKeys()
{
    const auto memo = MonospacedMemo(10);
    memo->ReplaceText("first line wraps here\r\nsecond");
    memo->SetSelection(13, 13); // in the second row of the first line

    QTest::keyClick(memo.get(), Qt::Key_Home);
    QCOMPARE(memo->CaretPosition(), 11);
    QTest::keyClick(memo.get(), Qt::Key_End);
    QCOMPARE(memo->CaretPosition(), 21);
    memo->SetSelection(2, 2);
    QTest::keyClick(memo.get(), Qt::Key_End);
    QCOMPARE(memo->CaretPosition(), 10); // before the space the row wraps at
    QTest::keyClick(memo.get(), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(memo->AnchorPosition(), 10);
    QCOMPARE(memo->CaretPosition(), Length(*memo));
    QTest::keyClick(memo.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(memo->CaretPosition(), 0);
    QVERIFY(!memo->HasSelection());
}

void MemoViewTest::upAndDownKeepTheColumn()
{
    const auto memo = MonospacedMemo(40);
    memo->ReplaceText("abcdef\r\nab\r\nabcdefgh");
    memo->SetSelection(5, 5);

    // Down on the last row goes to the end.
    QCOMPARE(CaretStops(*memo, Qt::Key_Down), (QList<Position> { 5, 10, 17, 20 }));
    QTest::keyClick(memo.get(), Qt::Key_Up);
    QCOMPARE(memo->CaretPosition(), 10);
    QTest::keyClick(memo.get(), Qt::Key_Up);
    QCOMPARE(memo->CaretPosition(), 5);
}

void MemoViewTest::pageKeysAndWheelScroll()
{
    const auto memo = MonospacedMemo(20);
    std::string bytes;
    for (int line = 0; line < 200; ++line)
        bytes += "line " + std::to_string(line) + "\r\n";
    memo->ReplaceText(bytes);
    const int top = memo->CharacterRect(0).top();
    const auto lineStart = [&bytes](int line) {
        return static_cast<Position>(bytes.find("line " + std::to_string(line) + "\r"));
    };

    QTest::keyClick(memo.get(), Qt::Key_PageDown);
    QVERIFY(memo->CaretPosition() > lineStart(5));
    QVERIFY(memo->CharacterRect(0).isEmpty());
    QVERIFY(memo->contentsRect().contains(memo->CaretRect()));
    QTest::keyClick(memo.get(), Qt::Key_PageUp);
    QCOMPARE(memo->CaretPosition(), 0);
    QCOMPARE(memo->CharacterRect(0).top(), top);

    // The wheel scrolls the view, not the caret, and never past the last page.
    QWheelEvent down(QPointF(10, 10), memo->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(memo.get(), &down);
    QCOMPARE(memo->CharacterRect(lineStart(QApplication::wheelScrollLines())).top(), top);
    QCOMPARE(memo->CaretPosition(), 0);
    for (int turn = 0; turn < 200; ++turn)
        QApplication::sendEvent(memo.get(), &down);
    const QRect last = memo->CharacterRect(Length(*memo));
    QVERIFY(memo->contentsRect().contains(last));
    QVERIFY(last.bottom() + last.height() > memo->contentsRect().bottom() - 4);
}

void MemoViewTest::lastRowOfAFullAreaIsReachedWithoutScrollingEarly_data()
{
    QTest::addColumn<double>("spareRows"); // the area's height beyond ten whole rows
    QTest::newRow("exactly ten rows") << 0.0;
    QTest::newRow("ten rows and a half") << 0.5;
}

// An area ten rows high holding 100 lines: Down reaches the tenth row before the view scrolls, and
// at the end of the text (by Ctrl+End or the wheel) lines 91 to 100 fill the ten rows.
void MemoViewTest::lastRowOfAFullAreaIsReachedWithoutScrollingEarly()
{
    QFETCH(double, spareRows);
    const auto memo = MonospacedMemo(20);
    std::string bytes;
    QList<Position> lineStarts { 0 }; // of line 1 at [0]; lines are numbered from 1
    for (int line = 1; line <= 100; ++line) {
        if (line > 1) {
            bytes += "\r\n";
            lineStarts.append(static_cast<Position>(bytes.size()));
        }
        bytes += "line " + std::to_string(line);
    }
    memo->ReplaceText(bytes);
    const int areaTop = memo->CharacterRect(0).top();
    const int rowHeight = memo->CharacterRect(lineStarts[1]).top() - areaTop;
    QVERIFY(rowHeight > 0);
    // The text area is the contents less a margin of 4 on each side.
    const int chrome = memo->height() - memo->contentsRect().height() + 8;
    memo->resize(memo->width(), chrome + qRound((10 + spareRows) * rowHeight));
    QCOMPARE(memo->contentsRect().height() - 8, qRound((10 + spareRows) * rowHeight));

    const auto topOfLine
        = [&](int line) { return memo->CharacterRect(lineStarts[line - 1]).top(); };
    const auto topLine = [&] {
        int line = 1;
        while (line < 100 && memo->CharacterRect(lineStarts[line - 1]).isEmpty())
            ++line;
        return line;
    };
    for (int row = 1; row < 10; ++row)
        QTest::keyClick(memo.get(), Qt::Key_Down);
    QCOMPARE(memo->CaretPosition(), lineStarts[9]);
    QCOMPARE(topLine(), 1);
    QCOMPARE(topOfLine(10), areaTop + 9 * rowHeight);
    QTest::keyClick(memo.get(), Qt::Key_Down);
    QCOMPARE(topLine(), 2);
    QCOMPARE(topOfLine(11), areaTop + 9 * rowHeight);

    QTest::keyClick(memo.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(topLine(), 91);
    QCOMPARE(topOfLine(91), areaTop);
    QCOMPARE(topOfLine(100), areaTop + 9 * rowHeight);
    QTest::keyClick(memo.get(), Qt::Key_Up);
    QCOMPARE(topLine(), 91);
    QTest::keyClick(memo.get(), Qt::Key_Down);
    QCOMPARE(topLine(), 91);

    QTest::keyClick(memo.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(topLine(), 1);
    QWheelEvent down(QPointF(10, 10), memo->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    for (int turn = 0; turn < 100; ++turn)
        QApplication::sendEvent(memo.get(), &down);
    QCOMPARE(topLine(), 91);
    QCOMPARE(topOfLine(100), areaTop + 9 * rowHeight);
}

void MemoViewTest::overwriteReplacesOneUnit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Position>("caret");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("characters") << QByteArray("abc") << Position { 0 } << u"xyzw"_s
                                << QByteArray("xyzw");
    QTest::newRow("not the line break")
        << QByteArray("ab\r\ncd") << Position { 1 } << u"xyz"_s << QByteArray("axyz\r\ncd");
    QTest::newRow("a double-byte character by one")
        << QByteArray("\xD6\xD0\xCE\xC4") << Position { 0 } << u"a"_s << QByteArray("a\xCE\xC4");
}

// After Insert, a typed character takes the place of the character after the caret.
void MemoViewTest::overwriteReplacesOneUnit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Position, caret);
    QFETCH(QString, typed);
    QFETCH(QByteArray, result);
    const auto memo = MonospacedMemo(30);
    memo->ReplaceText(bytes.toStdString());
    memo->SetSelection(caret, caret);

    QTest::keyClick(memo.get(), Qt::Key_Insert);
    QTest::keyClicks(memo.get(), typed);
    QCOMPARE(BytesOf(memo->Text()), result);
    while (memo->Buffer().CanUndo())
        QTest::keyClick(memo.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(BytesOf(memo->Text()), bytes);
}

void MemoViewTest::mouseSelects()
{
    const auto memo = MonospacedMemo(40);
    memo->ReplaceText("one two_three four");

    QTest::mouseClick(memo.get(), Qt::LeftButton, {}, CentreOf(*memo, 4) - QPoint(2, 0));
    QCOMPARE(memo->CaretPosition(), 4);
    QTest::mouseClick(
        memo.get(), Qt::LeftButton, Qt::ShiftModifier, CentreOf(*memo, 9) - QPoint(2, 0));
    QCOMPARE(memo->AnchorPosition(), 4);
    QCOMPARE(memo->CaretPosition(), 9);

    QTest::mouseDClick(memo.get(), Qt::LeftButton, {}, CentreOf(*memo, 6));
    QCOMPARE(memo->AnchorPosition(), 4);
    QCOMPARE(memo->CaretPosition(), 13);

    QTest::mousePress(memo.get(), Qt::LeftButton, {}, CentreOf(*memo, 0) - QPoint(2, 0));
    QTest::mouseMove(memo.get(), CentreOf(*memo, 3) - QPoint(2, 0));
    QTest::mouseRelease(memo.get(), Qt::LeftButton, {}, CentreOf(*memo, 3) - QPoint(2, 0));
    QCOMPARE(memo->ShownText(memo->AnchorPosition(), memo->CaretPosition()), u"one"_s);
}

void MemoViewTest::dragHeldBelowTheTextScrolls()
{
    const auto memo = MonospacedMemo(20);
    memo->ReplaceText(QByteArray("row\r\n").repeated(300).toStdString());
    const QPoint below(20, memo->height() + 20);

    QTest::mousePress(memo.get(), Qt::LeftButton, {}, CentreOf(*memo, 0));
    QTest::mouseMove(memo.get(), below);
    const Position reached = memo->CaretPosition();
    QTRY_VERIFY(memo->CaretPosition() > reached + 5 * 5);
    QTest::mouseRelease(memo.get(), Qt::LeftButton, {}, below);
    QCOMPARE(memo->AnchorPosition(), 0);
    QVERIFY(memo->contentsRect().contains(memo->CaretRect()));
}

void MemoViewTest::shiftArrowsSelectAndCopyRoundTrips()
{
    const auto memo = MonospacedMemo(40);
    memo->ReplaceText("\xD6\xD0\x81\r\n\rx");
    QTest::keyClick(memo.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(memo.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(memo.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(memo.get(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(memo->CaretPosition(), 6);

    QTest::keyClick(memo.get(), Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
        u"中"_s + QChar(ByteTextCodec::kEscapeBase + 0x81) + u"\r\n\r"_s);
    QTest::keyClick(memo.get(), Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(BytesOf(memo->Text()), QByteArray("x"));
    QTest::keyClick(memo.get(), Qt::Key_End);
    QTest::keyClick(memo.get(), Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(BytesOf(memo->Text()), QByteArray("x\xD6\xD0\x81\r\n\r"));
}

void MemoViewTest::typingBesideALoneLeadByteJoinsIt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Position>("caret");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("afterTyping");
    QTest::addColumn<QList<Position>>("stopsBack");
    QTest::addColumn<QByteArray>("afterBackspace");

    QTest::newRow("after a lone lead byte")
        << QByteArray("\x81") << Position { 1 } << u"x"_s << QByteArray("\x81x")
        << QList<Position> { 2, 0 } << QByteArray();
    QTest::newRow("lead byte before a space")
        << QByteArray("\x81 ") << Position { 1 } << u"z"_s << QByteArray("\x81z ")
        << QList<Position> { 2, 0 } << QByteArray(" ");
    QTest::newRow("a character the lead byte cannot take")
        << QByteArray("\x81") << Position { 1 } << u"\t"_s << QByteArray("\x81\t")
        << QList<Position> { 2, 1, 0 } << QByteArray("\x81");
}

// The bytes decide what is shown: a character typed after a lone lead byte makes one character
// with it when the code page says so, with one caret stop, and Backspace erases that character
// whole, as any reader of the exported file sees it.
void MemoViewTest::typingBesideALoneLeadByteJoinsIt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Position, caret);
    QFETCH(QString, typed);
    QFETCH(QByteArray, afterTyping);
    QFETCH(QList<Position>, stopsBack);
    QFETCH(QByteArray, afterBackspace);
    const auto memo = MonospacedMemo(40);
    memo->ReplaceText(bytes.toStdString());
    memo->SetSelection(caret, caret);

    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
    QApplication::sendEvent(memo.get(), &press);
    QCOMPARE(BytesOf(memo->Text()), afterTyping);
    QCOMPARE(CaretStops(*memo, Qt::Key_Left), stopsBack);
    memo->SetSelection(stopsBack.front(), stopsBack.front());
    QTest::keyClick(memo.get(), Qt::Key_Backspace);
    QCOMPARE(BytesOf(memo->Text()), afterBackspace);
}

void MemoViewTest::typingAfterAFourByteCharacterKeepsItWhole_data()
{
    QTest::addColumn<QByteArray>("character");
    for (char digit = '0'; digit <= '9'; ++digit) {
        QTest::addRow("second byte %c", digit) << QByteArray("\x81") + digit + "\x81\x30";
        QTest::addRow("fourth byte %c", digit) << QByteArray("\x81\x30\x81") + digit;
    }
    QTest::newRow("⺑") << QByteArray("\x81\x39\x81\x30");
}

// In GB18030, before a four-byte character and `a`: Right steps over the whole character, `x`
// typed there goes after it, and two Backspaces take the `x` and the whole character.
void MemoViewTest::typingAfterAFourByteCharacterKeepsItWhole()
{
    QFETCH(QByteArray, character);
    const auto memo = MonospacedMemo(40, "GB18030");
    memo->ReplaceText((character + "a").toStdString());

    QTest::keyClick(memo.get(), Qt::Key_Right);
    QCOMPARE(memo->CaretPosition(), 4);
    QTest::keyClicks(memo.get(), u"x"_s);
    QCOMPARE(BytesOf(memo->Text()), character + "xa");
    QTest::keyClick(memo.get(), Qt::Key_Backspace);
    QTest::keyClick(memo.get(), Qt::Key_Backspace);
    QCOMPARE(BytesOf(memo->Text()), QByteArray("a"));
}

void MemoViewTest::undoSteps_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QByteArrayList>("afterEachUndo");

    // Actions: "type:TEXT", "key:NAME" (left, backspace, delete, enter), "paste:TEXT".
    QTest::newRow("a typing run is one step")
        << QStringList { u"type:abc"_s } << QByteArrayList { "" };
    QTest::newRow("moving the caret ends the run")
        << QStringList { u"type:ab"_s, u"key:left"_s, u"type:c"_s } << QByteArrayList { "ab", "" };
    QTest::newRow("a backspace run is one step") << QStringList { u"type:abcd"_s,
        u"key:backspace"_s, u"key:backspace"_s } << QByteArrayList { "abcd", "" };
    QTest::newRow("a paste is a step of its own") << QStringList { u"type:a"_s, u"paste:xy"_s,
        u"type:b"_s } << QByteArrayList { "axy", "a", "" };
    QTest::newRow("enter is a step of its own")
        << QStringList { u"type:a"_s, u"key:enter"_s } << QByteArrayList { "a", "" };
}

void MemoViewTest::undoSteps()
{
    QFETCH(QStringList, actions);
    QFETCH(QByteArrayList, afterEachUndo);
    const auto memo = MonospacedMemo(40);
    for (const QString& action : actions) {
        const QString argument = action.section(u':', 1);
        if (action.startsWith(u"type:"))
            QTest::keyClicks(memo.get(), argument);
        else if (action.startsWith(u"paste:")) {
            QApplication::clipboard()->setText(argument);
            QTest::keyClick(memo.get(), Qt::Key_V, Qt::ControlModifier);
        } else if (argument == u"left")
            QTest::keyClick(memo.get(), Qt::Key_Left);
        else if (argument == u"backspace")
            QTest::keyClick(memo.get(), Qt::Key_Backspace);
        else if (argument == u"enter")
            QTest::keyClick(memo.get(), Qt::Key_Return);
    }
    const QByteArray edited = BytesOf(memo->Text());

    for (const QByteArray& expected : afterEachUndo) {
        QTest::keyClick(memo.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(BytesOf(memo->Text()), expected);
    }
    for (qsizetype step = 0; step < afterEachUndo.size(); ++step)
        QTest::keyClick(memo.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(BytesOf(memo->Text()), edited);
}

void MemoViewTest::preeditIsShownInlineAndQueried()
{
    const auto memo = MonospacedMemo(40);
    memo->ReplaceText("ab\r\ncd");
    memo->SetSelection(5, 5);
    const int charactersLeft = memo->CharacterRect(5).left();
    const QRect caretBefore = memo->CaretRect();

    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    QInputMethodEvent composing(u"zhong"_s,
        { { QInputMethodEvent::TextFormat, 0, 5, underlined },
            { QInputMethodEvent::Cursor, 5, 1, {} } });
    QApplication::sendEvent(memo.get(), &composing);

    QCOMPARE(BytesOf(memo->Text()), QByteArray("ab\r\ncd"));
    QVERIFY(memo->CharacterRect(5).left() > charactersLeft); // "d" made room for the preedit
    const QRect caret = memo->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(caret.left() > caretBefore.left());
    QCOMPARE(memo->inputMethodQuery(Qt::ImSurroundingText).toString(), u"cd"_s);
    QCOMPARE(memo->inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
    QCOMPARE(memo->inputMethodQuery(Qt::ImFont).value<QFont>(), memo->font());

    QInputMethodEvent commit;
    commit.setCommitString(u"中文"_s);
    QApplication::sendEvent(memo.get(), &commit);
    QCOMPARE(BytesOf(memo->Text()),
        QByteArray("ab\r\nc\xD6\xD0\xCE\xC4"
                   "d"));
    QCOMPARE(memo->CaretPosition(), 9);
    QCOMPARE(memo->CharacterRect(9).left(), memo->CaretRect().left());
}

// The events fcitx5's Qt frontend sends for pinyin, as recorded from it: the preedit highlighted
// and dash-underlined, an empty format range after it, the preedit's caret at its start (so that
// the candidate window stays put), a partly converted preedit, then the commit alone; and its
// deletion of surrounding text, an empty commit that replaces the characters before the caret.
void MemoViewTest::fcitxCompositionWithItsCaretAtTheStart()
{
    const auto memo = MonospacedMemo(40);
    memo->ReplaceText("ab\r\ncd");
    memo->SetSelection(5, 5);
    const QRect caretBefore = memo->CaretRect();
    const int dLeft = memo->CharacterRect(5).left();

    QTextCharFormat highlighted;
    highlighted.setUnderlineStyle(QTextCharFormat::DashUnderline);
    highlighted.setBackground(memo->palette().color(QPalette::Active, QPalette::Highlight));
    highlighted.setForeground(memo->palette().color(QPalette::Active, QPalette::HighlightedText));
    QTextCharFormat underlined;
    underlined.setUnderlineStyle(QTextCharFormat::DashUnderline);
    const auto preedit = [&](const QString& text, int converted) {
        QInputMethodEvent event(text,
            { { QInputMethodEvent::TextFormat, 0, converted, highlighted },
                { QInputMethodEvent::TextFormat, converted,
                    static_cast<int>(text.size()) - converted, underlined },
                { QInputMethodEvent::Cursor, 0, 1, {} } });
        QApplication::sendEvent(memo.get(), &event);
    };

    preedit(u"zhong wen"_s, 9);
    QCOMPARE(BytesOf(memo->Text()), QByteArray("ab\r\ncd"));
    QVERIFY(memo->CharacterRect(5).left() > dLeft);
    QCOMPARE(memo->inputMethodQuery(Qt::ImCursorRectangle).toRect(), caretBefore);
    preedit(u"中文o"_s, 2);
    QCOMPARE(memo->inputMethodQuery(Qt::ImCursorRectangle).toRect(), caretBefore);
    QCOMPARE(memo->inputMethodQuery(Qt::ImSurroundingText).toString(), u"cd"_s);

    QInputMethodEvent commit;
    commit.setCommitString(u"中文哦"_s);
    QApplication::sendEvent(memo.get(), &commit);
    QCOMPARE(BytesOf(memo->Text()), QByteArray("ab\r\nc\xD6\xD0\xCE\xC4\xC5\xB6\x64"));
    QCOMPARE(memo->CaretPosition(), 11);
    QCOMPARE(memo->CharacterRect(11).left(), memo->CaretRect().left());
    QCOMPARE(memo->inputMethodQuery(Qt::ImSurroundingText).toString(), u"c中文哦d"_s);
    QCOMPARE(memo->inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);

    QInputMethodEvent deleteBefore;
    deleteBefore.setCommitString({}, -1, 1);
    QApplication::sendEvent(memo.get(), &deleteBefore);
    QCOMPARE(BytesOf(memo->Text()), QByteArray("ab\r\nc\xD6\xD0\xCE\xC4\x64"));
    QCOMPARE(memo->CaretPosition(), 9);
}

// A line too long to lay out at once is laid out in pieces; the caret walks every character
// across the cuts between them, and an edit near a cut keeps the bytes around it.
void MemoViewTest::longLineIsWalkedAcrossItsPieces()
{
    const auto memo = MonospacedMemo(30);
    const std::string unit = "\xD6\xD0\xCE\xC4\x81\r"; // two characters, two escapes
    std::string bytes;
    while (bytes.size() < 3 * MemoLayout::kLongLine)
        bytes += unit;
    memo->ReplaceText(bytes);
    memo->SetSelection(MemoLayout::kPieceBytes - 600, MemoLayout::kPieceBytes - 600);

    for (int step = 0; step < 1200; ++step) {
        const Position before = memo->CaretPosition();
        QTest::keyClick(memo.get(), Qt::Key_Right);
        const Position offset = before % Position(unit.size());
        const Position expected = before + (offset < 4 ? 2 : 1);
        QCOMPARE(memo->CaretPosition(), expected);
        QVERIFY(!memo->CaretRect().isEmpty());
    }
    const Position at = memo->CaretPosition();
    QTest::keyClicks(memo.get(), u"ab"_s);
    QTest::keyClick(memo.get(), Qt::Key_Backspace);
    bytes.insert(static_cast<std::size_t>(at), "a");
    QCOMPARE(BytesOf(memo->Text()), BytesOf(bytes));
    QTest::keyClick(memo.get(), Qt::Key_End, Qt::ControlModifier);
    QVERIFY(memo->contentsRect().contains(memo->CaretRect()));
    QTest::keyClick(memo.get(), Qt::Key_Left);
    QCOMPARE(memo->CaretPosition(), Length(*memo) - 1);
}

void MemoViewTest::dropsInsertTextButLeaveFilesToTheWindow()
{
    const auto memo = MonospacedMemo(30);
    memo->ReplaceText("ab");
    QMimeData text;
    text.setText(u"中"_s);
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(u"/tmp/a.txt"_s) });
    files.setText(u"/tmp/a.txt"_s);
    const QPoint point = CentreOf(*memo, 1) - QPoint(2, 0);

    for (QMimeData* data : { &files, &text }) {
        QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.get(), &enter);
        QCOMPARE(enter.isAccepted(), data == &text);
        QDropEvent drop(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.get(), &drop);
        QCOMPARE(drop.isAccepted(), data == &text);
    }
    QCOMPARE(BytesOf(memo->Text()),
        QByteArray("a\xD6\xD0"
                   "b"));
}

void MemoViewTest::randomEditsMatchAByteModel_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Position>("caret");
    QTest::addColumn<int>("columns");
    QTest::newRow("short lines") << QByteArray(
        "\xD6\xD0 ab\r\n\x81\r\ncd \n\rxy\xFF\r\n\xCE\xC4\xCE\xC4\xCE\xC4\xCE\xC4")
                                 << Position { 0 } << 12;
    // Edits around the cuts of a line that is laid out in pieces.
    QTest::newRow("long line") << QByteArray("\xD6\xD0 ab\x81\r").repeated(6000) + "\r\nend"
                               << MemoLayout::kPieceBytes - 20 << 60;
    // Stretches of Chinese text without spaces, where no byte tells a character's start, and a
    // lone lead byte that takes the byte after it.
    QTest::newRow("long line without spaces")
        << QByteArray("\xD6\xD0").repeated(5000) + "\x81" + QByteArray("\xD6\xD0").repeated(5000)
            + QByteArray("\xD6\xD0\xD6\xD0\xDF\x40").repeated(2000) + "\r\nend"
        << MemoLayout::kPieceBytes - 20 << 60;
}

// Random keys and edits on the memo give the bytes the same edits give on a plain string: typed
// and pasted text replaces the selection with its bytes, Backspace and Delete erase the selection
// or one unit (a byte, a double-byte character or a CR LF) and nothing else. Undo and redo come
// in between, so the edits after them check what the view kept of the text, and so do moments of
// idle time.
void MemoViewTest::randomEditsMatchAByteModel()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Position, caret);
    QFETCH(int, columns);
    const auto memo = MonospacedMemo(columns);
    QRandomGenerator random(20261216);
    std::string model = bytes.toStdString();
    memo->ReplaceText(model);
    memo->SetSelection(caret, caret);
    const struct {
        QString text;
        std::string bytes;
    } typed[] = { { u"a"_s, "a" }, { u" "_s, " " }, { u"中"_s, "\xD6\xD0" }, { u"é"_s, "\xA8\xA6" },
        { u"\U0001F600"_s, "" } }, // refused
        pasted[] = { { u"p\r\nq"_s, "p\r\nq" }, { u"\r"_s, "\r" }, { u"\n"_s, "\n" },
            { u"文 x"_s, "\xCE\xC4 x" } };
    const Qt::Key moves[] = { Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home,
        Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown };
    const auto isUnit = [](std::string_view bytes) {
        return bytes.size() == 1 || bytes == "\r\n"
            || (bytes.size() == 2 && static_cast<unsigned char>(bytes[0]) >= 0x81
                && static_cast<unsigned char>(bytes[0]) <= 0xFE);
    };

    for (int step = 0; step < 2000; ++step) {
        caret = memo->CaretPosition();
        const auto start = static_cast<std::size_t>(std::min(caret, memo->AnchorPosition()));
        const auto end = static_cast<std::size_t>(std::max(caret, memo->AnchorPosition()));
        const std::string before = model;
        const int action = random.bounded(9);
        switch (action) {
        case 0:
            QTest::keyClick(memo.get(), moves[random.bounded(int(std::size(moves)))],
                random.bounded(3) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
            break;
        case 1: {
            const auto& entry = typed[random.bounded(int(std::size(typed)))];
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, entry.text);
            QApplication::sendEvent(memo.get(), &press);
            // What the code page cannot hold is refused, the selection left as it was.
            if (!entry.bytes.empty())
                model.replace(start, end - start, entry.bytes);
            break;
        }
        case 2: {
            const auto& entry = pasted[random.bounded(int(std::size(pasted)))];
            QApplication::clipboard()->setText(entry.text);
            memo->Paste();
            model.replace(start, end - start, entry.bytes);
            break;
        }
        case 3:
            QTest::keyClick(memo.get(), Qt::Key_Return);
            model.replace(start, end - start, "\r\n");
            break;
        case 4:
        case 5: {
            const bool backspace = action == 4;
            QTest::keyClick(memo.get(), backspace ? Qt::Key_Backspace : Qt::Key_Delete);
            if (start != end) {
                model.erase(start, end - start);
                break;
            }
            const std::size_t erased = before.size() - memo->Text().size();
            const std::size_t from = backspace ? start - erased : start;
            // Something is erased wherever there is something to erase.
            QVERIFY2(erased > 0 || (backspace ? start == 0 : start == before.size()),
                qPrintable(u"step %1: erased nothing"_s.arg(step)));
            QVERIFY2(erased == 0 || isUnit(std::string_view(before).substr(from, erased)),
                qPrintable(u"step %1: erased more than one unit"_s.arg(step)));
            QCOMPARE(std::string_view(memo->Text()).substr(0, from),
                std::string_view(before).substr(0, from));
            // The caret stays where the bytes were erased, or goes back to the start of the
            // character that the bytes on either side now make together.
            QVERIFY2(memo->CaretPosition() == static_cast<Position>(from)
                    || memo->CaretPosition() + 1 == static_cast<Position>(from),
                qPrintable(u"step %1: caret %2 after erasing at %3"_s.arg(step)
                               .arg(memo->CaretPosition())
                               .arg(from)));
            model.erase(from, erased);
            break;
        }
        case 6:
            // Undo takes back whole steps the model does not keep; redo gives the text back.
            QTest::keyClick(memo.get(), Qt::Key_Z, Qt::ControlModifier);
            model.assign(memo->Text());
            break;
        case 7:
            if (memo->Buffer().CanUndo()) {
                QTest::keyClick(memo.get(), Qt::Key_Z, Qt::ControlModifier);
                QTest::keyClick(memo.get(), Qt::Key_Y, Qt::ControlModifier);
            }
            break;
        case 8:
            // A moment of idle time: the memo gets ready for an edit at the caret, which
            // changes nothing; without it, the next key does that itself.
            QCoreApplication::processEvents();
            break;
        }
        QVERIFY2(memo->Text() == model, qPrintable(u"step %1, action %2"_s.arg(step).arg(action)));
        QVERIFY(memo->CaretPosition() >= 0 && memo->CaretPosition() <= Length(*memo));
    }
}

// Painting is no user action: a fault in laying out the text must neither escape into the
// application's error box (which would come back with every paint) nor cost the user the
// document. The pieces are shown byte by byte, each as its escape, for the paint and the keys
// alike, and the fault is told once.
void MemoViewTest::aFaultInLayingOutLeavesTheDocumentUsable()
{
    FaultyMemo memo(nullptr, plenmor::CodePage::FromName("GBK"));
    const QByteArray bytes("ab\xD6\xD0\r\nc");
    memo.ReplaceText(bytes.toStdString());
    memo.resize(400, 300);
    memo.failing = true;
    const WarningCounter told(u"fault while laying out the text"_s);

    memo.show();
    memo.setFocus();
    for (int paint = 0; paint < 3; ++paint)
        QVERIFY_THROWS_NO_EXCEPTION(memo.repaint());
    QCOMPARE(CaretStops(memo, Qt::Key_Right), (QList<Position> { 0, 1, 2, 3, 4, 6, 7 }));
    QCOMPARE(BytesOf(memo.Text()), bytes);

    memo.failing = false;
    QTest::keyClicks(&memo, u"xy"_s);
    QVERIFY_THROWS_NO_EXCEPTION(memo.repaint());
    QCOMPARE(BytesOf(memo.Text()), bytes + "xy");
    QCOMPARE(memo.ShownText(0, Length(memo)), u"ab中\ncxy"_s);
    QCOMPARE(told.Count(), 1);
}

QTEST_MAIN(MemoViewTest)
#include "MemoViewTest.moc"
