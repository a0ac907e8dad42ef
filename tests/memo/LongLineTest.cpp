// Tests of lines long enough to be laid out in pieces, with no space to cut after: the caret,
// Backspace and Delete at and around every cut, and the pieces' texts against the whole line's.
#include "memo/MemoLayout.h"
#include "memo/PieceCuts.h"
#include "memo/TMemo.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;
using plenmor::Position;

namespace {

QByteArray BytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// A shown, focused GBK memo in a monospaced font, `columns` characters wide.
std::unique_ptr<TMemo> ShownMemo(int columns = 60)
{
    auto memo = std::make_unique<TMemo>(nullptr, plenmor::CodePage::FromName("GBK"));
    QFont font(u"DejaVu Sans Mono"_s);
    font.setPixelSize(12);
    memo->setFont(font);
    const qreal advance = QFontMetricsF(font).horizontalAdvance(u'a');
    const int chrome = memo->width() - memo->contentsRect().width() + 8;
    memo->resize(static_cast<int>(columns * advance) + chrome + 1, 300);
    memo->show();
    memo->activateWindow();
    memo->setFocus();
    return memo;
}

// Where the characters of `bytes` begin, and its end, as the code page decodes the whole.
QList<Position> CharacterStarts(const ByteTextCodec& codec, std::string_view bytes)
{
    QString shown;
    std::vector<std::int32_t> offsets;
    codec.AppendDecodedLine(shown, offsets, bytes);
    QList<Position> starts;
    for (const std::int32_t offset : offsets) {
        if (starts.isEmpty() || starts.back() != offset)
            starts.append(offset);
    }
    return starts;
}

// Where the caret stops when the key is pressed until it stays put.
QList<Position> CaretStops(TMemo& memo, Qt::Key key)
{
    QList<Position> stops { memo.CaretPosition() };
    for (;;) {
        QTest::keyClick(&memo, key);
        if (memo.CaretPosition() == stops.back())
            return stops;
        stops.append(memo.CaretPosition());
    }
}

// The texts of the layout's pieces one after the other, escapes as the codec shows them.
QString JoinedPieces(MemoLayout& layout, const plenmor::EditBuffer& buffer)
{
    QString joined;
    for (std::optional<MemoPiece> piece = layout.PieceAt(0); piece; piece = layout.Next(*piece)) {
        const LaidOutPiece& laidOut = layout.LaidOut(*piece);
        QString text = laidOut.text;
        for (const auto& [unit, byte] : laidOut.escapes)
            text[unit] = QChar(static_cast<char16_t>(ByteTextCodec::kEscapeBase + byte));
        joined += text;
        if (piece->end >= buffer.Length())
            break;
    }
    return joined;
}

// Where the line is cut into pieces.
std::vector<Position> Cuts(MemoLayout& layout)
{
    std::vector<Position> cuts;
    for (std::optional<MemoPiece> piece = layout.PieceAt(0); piece && !layout.EndsLine(*piece);
         piece = layout.Next(*piece))
        cuts.push_back(piece->end);
    return cuts;
}

std::string Repeated(std::string_view characters, std::size_t bytes)
{
    std::string line;
    while (line.size() < bytes)
        line += characters;
    return line;
}

} // namespace

class LongLineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void caretStopsAtEveryCharacter_data();
    void caretStopsAtEveryCharacter();
    void eraseTakesOneCharacterAtEveryCut_data();
    void eraseTakesOneCharacterAtEveryCut();
    void piecesShowTheWholeLine_data();
    void piecesShowTheWholeLine();
    void anEditThatMovesCharactersKeepsTheCutsBetweenThem_data();
    void anEditThatMovesCharactersKeepsTheCutsBetweenThem();
    void aLineShrunkKeyByKeyKeepsItsText_data();
    void aLineShrunkKeyByKeyKeepsItsText();
    void deletingToTheEndOfALineAtACut();
    void cutsFallJustAfterASpace_data();
    void cutsFallJustAfterASpace();
    void rowsOfWordsBeginAtTheirWordsAcrossCuts();
    void gb18030LinesAreCutBetweenFourByteCharacters_data();
    void gb18030LinesAreCutBetweenFourByteCharacters();

private:
    static void AddLines();
};

void LongLineTest::initTestCase()
{
    if (!QFontInfo(QFont(u"DejaVu Sans Mono"_s)).fixedPitch())
        QSKIP("the monospaced font DejaVu Sans Mono is not installed");
    QVERIFY(MemoLayout::kLongLine < 20 * 1024);
}

// 中 is D6 D0, whose second byte may lead a character too: no byte tells where a character
// begins. 這 is DF 40, whose second byte is below the lead bytes: the byte before a character
// start tells.
void LongLineTest::AddLines()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("中, second byte a lead byte") << BytesOf(Repeated("\xD6\xD0", 24 * 1024));
    QTest::newRow("這, second byte below the lead bytes")
        << BytesOf(Repeated("\xDF\x40", 32 * 1024));
    QTest::newRow("中中這") << BytesOf(Repeated("\xD6\xD0\xD6\xD0\xDF\x40", 40 * 1024));
}

void LongLineTest::caretStopsAtEveryCharacter_data() { AddLines(); }

// Right across the whole line and Left back stop at every character and at nothing else: each
// step is one character, two bytes, across every cut too.
void LongLineTest::caretStopsAtEveryCharacter()
{
    QFETCH(QByteArray, line);
    const auto memo = ShownMemo();
    memo->ReplaceText(line.toStdString());
    QList<Position> everyCharacter;
    for (Position start = 0; start <= line.size(); start += 2)
        everyCharacter.append(start);

    QCOMPARE(CaretStops(*memo, Qt::Key_Right), everyCharacter);
    std::reverse(everyCharacter.begin(), everyCharacter.end());
    QCOMPARE(CaretStops(*memo, Qt::Key_Left), everyCharacter);
}

void LongLineTest::eraseTakesOneCharacterAtEveryCut_data() { AddLines(); }

// Backspace and Delete with the caret at a cut, and a character before and after it, each take
// exactly the one character beside the caret.
void LongLineTest::eraseTakesOneCharacterAtEveryCut()
{
    QFETCH(QByteArray, line);
    const auto memo = ShownMemo();
    memo->ReplaceText(line.toStdString());
    const ByteTextCodec codec(memo->CodePage());
    MemoLayout layout(memo->Buffer(), codec);
    layout.SetWidth(400);
    const std::vector<Position> cuts = Cuts(layout);
    QVERIFY(cuts.size() >= 4);

    for (const Position cut : cuts) {
        QVERIFY2(cut % 2 == 0, qPrintable(u"a cut at %1, inside a character"_s.arg(cut)));
        for (const Position caret : { cut - 2, cut, cut + 2 }) {
            for (const Qt::Key key : { Qt::Key_Backspace, Qt::Key_Delete }) {
                memo->ReplaceText(line.toStdString());
                memo->SetSelection(caret, caret);
                QCOMPARE(memo->CaretPosition(), caret);
                QTest::keyClick(memo.get(), key);
                const Position erased = key == Qt::Key_Backspace ? caret - 2 : caret;
                QByteArray expected = line;
                expected.remove(erased, 2);
                QCOMPARE(BytesOf(memo->Text()), expected);
                QCOMPARE(memo->CaretPosition(), erased);
            }
        }
    }
}

void LongLineTest::piecesShowTheWholeLine_data() { AddLines(); }

void LongLineTest::piecesShowTheWholeLine()
{
    QFETCH(QByteArray, line);
    plenmor::EditBuffer buffer;
    buffer.Assign(line.toStdString());
    const ByteTextCodec codec(plenmor::CodePage::FromName("GBK"));
    MemoLayout layout(buffer, codec);
    layout.SetWidth(400);
    QCOMPARE(JoinedPieces(layout, buffer), codec.Decode(line.toStdString()));
}

void LongLineTest::anEditThatMovesCharactersKeepsTheCutsBetweenThem_data() { AddLines(); }

// A lone lead byte put into the line takes the byte after it: in a run of lead bytes every
// character after it begins a byte later, up to the line's end. The pieces laid out before the
// edit and the cuts after it are no longer those of the line; the view must show, and the caret
// stop at, the characters the code page now makes of the bytes, and so it must after the byte
// is erased again.
void LongLineTest::anEditThatMovesCharactersKeepsTheCutsBetweenThem()
{
    QFETCH(QByteArray, line);
    const auto memo = ShownMemo();
    memo->ReplaceText(line.toStdString());
    const ByteTextCodec codec(memo->CodePage());
    MemoLayout layout(memo->Buffer(), codec); // follows the memo's edits as the memo's own does
    layout.SetWidth(400);
    QCOMPARE(JoinedPieces(layout, memo->Buffer()), codec.Decode(memo->Text()));
    // Every piece is laid out in the memo's own layout too, with the caret at its end.
    QTest::keyClick(memo.get(), Qt::Key_End, Qt::ControlModifier);
    CaretStops(*memo, Qt::Key_Left);

    // A lead byte put in before a character, and taken out again: the character it began with
    // the byte after it is replaced by that byte alone.
    const auto characterAt = [&](Position at) {
        memo->SetSelection(at, at);
        return memo->CaretPosition();
    };
    const auto putIn = [&](Position at) {
        const Position start = characterAt(at);
        return std::tuple(start, start, std::string("\x81"));
    };
    const auto takeOut = [&](Position at) {
        const Position start = characterAt(at);
        return std::tuple(start, start + 2, std::string(1, memo->Text()[std::size_t(start) + 1]));
    };
    const Position nearACut = MemoLayout::kPieceBytes + 100;
    const std::function<std::tuple<Position, Position, std::string>()> edits[]
        = { [&] { return putIn(nearACut); }, [&] { return takeOut(nearACut); },
              [&] { return putIn(2); }, [&] { return putIn(5000); }, [&] { return takeOut(5000); },
              [&] { return takeOut(2); } };
    for (const auto& edit : edits) {
        const auto [start, end, bytes] = edit();
        memo->ReplaceRange(start, end, bytes);
        layout.Edited(start, end - start, static_cast<Position>(bytes.size()));
        QCOMPARE(JoinedPieces(layout, memo->Buffer()), codec.Decode(memo->Text()));
        const QList<Position> starts = CharacterStarts(codec, memo->Text());
        memo->SetSelection(0, 0);
        QCOMPARE(CaretStops(*memo, Qt::Key_Right), starts);
    }
    QCOMPARE(BytesOf(memo->Text()), line);
}

void LongLineTest::aLineShrunkKeyByKeyKeepsItsText_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Qt::Key>("key");
    const std::pair<const char*, std::string> lines[] = {
        { "a", Repeated("a", 9000) },
        { "中", Repeated("\xD6\xD0", 9000) },
        { "這", Repeated("\xDF\x40", 9000) },
        { "words", Repeated("ab cd ", 9000) },
    };
    for (const auto& [name, line] : lines) {
        QTest::addRow("%s, Backspace at the end", name) << BytesOf(line) << Qt::Key_Backspace;
        QTest::addRow("%s, Delete at the start", name) << BytesOf(line) << Qt::Key_Delete;
    }
}

// A held Backspace (or Delete) takes a long line's characters one key at a time, the view
// redrawn between keys, until the line is short enough to be one piece: the pieces' number
// changes on the way, and the line may end at what was a cut. Every key takes one character.
void LongLineTest::aLineShrunkKeyByKeyKeepsItsText()
{
    QFETCH(QByteArray, line);
    QFETCH(Qt::Key, key);
    const auto memo = ShownMemo();
    memo->ReplaceText(line.toStdString());
    const ByteTextCodec codec(memo->CodePage());
    const QList<Position> starts = CharacterStarts(codec, line.toStdString());
    const bool fromTheEnd = key == Qt::Key_Backspace;
    QTest::keyClick(memo.get(), fromTheEnd ? Qt::Key_End : Qt::Key_Home, Qt::ControlModifier);

    qsizetype left = starts.size() - 1; // characters
    while (memo->Buffer().Length() > MemoLayout::kLongLine - MemoLayout::kPieceBytes / 2) {
        QTest::keyClick(memo.get(), key);
        memo->repaint();
        --left;
        const Position length = memo->Buffer().Length();
        const QByteArray expected
            = fromTheEnd ? line.first(starts[left]) : line.sliced(starts[starts.size() - 1 - left]);
        QCOMPARE(length, expected.size());
    }
    const QByteArray expected
        = fromTheEnd ? line.first(starts[left]) : line.sliced(starts[starts.size() - 1 - left]);
    QCOMPARE(BytesOf(memo->Text()), expected);
    MemoLayout layout(memo->Buffer(), codec);
    layout.SetWidth(400);
    QCOMPARE(JoinedPieces(layout, memo->Buffer()), codec.Decode(memo->Text()));
}

// Four keys leave the line ending exactly where one of its pieces began: the cut after the
// space. The line is then short, and its text is whole.
void LongLineTest::deletingToTheEndOfALineAtACut()
{
    const std::string line = std::string(4100, 'a') + ' ' + std::string(8000, 'b');
    const auto memo = ShownMemo();
    memo->ReplaceText(line);
    memo->repaint();
    QTest::keyClick(memo.get(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(memo.get(), Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(memo->CaretPosition(), 4101);
    QTest::keyClick(memo.get(), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    memo->repaint();
    QTest::keyClick(memo.get(), Qt::Key_Delete);
    memo->repaint();
    QCOMPARE(std::string(memo->Text()), line.substr(0, 4101));
    QTest::keyClick(memo.get(), Qt::Key_Z, Qt::ControlModifier);
    memo->repaint();
    QCOMPARE(std::string(memo->Text()), line);
}

void LongLineTest::cutsFallJustAfterASpace_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<std::vector<Position>>("cuts");

    const auto spaceAt = [](Position at, std::string_view space = " ") {
        return BytesOf(
            std::string(std::size_t(at), 'a') + std::string(space) + std::string(5000, 'a'));
    };
    const Position piece = MemoLayout::kPieceBytes;
    const Position slack = PieceCuts::kSlack;
    // Words of five bytes: the spaces lie at 4099, 8199 and 12299.
    QTest::newRow("words") << BytesOf(Repeated("word ", 10000)) << std::vector<Position> { 4100 };
    QTest::newRow("words over three pieces")
        << BytesOf(Repeated("word ", 15000)) << std::vector<Position> { 4100, 8200, 12300 };
    QTest::newRow("words after tabs")
        << BytesOf(Repeated("word\t", 10000)) << std::vector<Position> { 4100 };
    // Where the space lies against the piece's size and the slack after it.
    QTest::newRow("space just before the piece's end")
        << spaceAt(piece - 1) << std::vector<Position> { piece };
    QTest::newRow("space at the piece's end")
        << spaceAt(piece) << std::vector<Position> { piece + 1 };
    QTest::newRow("tab at the piece's end")
        << spaceAt(piece, "\t") << std::vector<Position> { piece + 1 };
    QTest::newRow("space at the slack's last byte")
        << spaceAt(piece + slack - 2) << std::vector<Position> { piece + slack - 1 };
    QTest::newRow("space beyond the slack")
        << spaceAt(piece + slack - 1) << std::vector<Position> { piece };
    QTest::newRow("space well before the piece's end")
        << spaceAt(piece - 100) << std::vector<Position> { piece };
    // After a space between double-byte characters the cut may fall on an odd byte.
    QTest::newRow("space between 中")
        << BytesOf(Repeated("\xD6\xD0", 4098) + ' ' + Repeated("\xD6\xD0", 6000))
        << std::vector<Position> { 4099 };
}

// A long line is cut into pieces just after a space (or tab) within reach of the piece's size,
// so that its words are not split between pieces.
void LongLineTest::cutsFallJustAfterASpace()
{
    QFETCH(QByteArray, line);
    QFETCH(std::vector<Position>, cuts);
    plenmor::EditBuffer buffer;
    buffer.Assign(line.toStdString());
    const ByteTextCodec codec(plenmor::CodePage::FromName("GBK"));
    MemoLayout layout(buffer, codec);
    layout.SetWidth(400);
    QCOMPARE(Cuts(layout), cuts);
    QCOMPARE(JoinedPieces(layout, buffer), codec.Decode(line.toStdString()));
}

// A memo 40 columns wide holding `word ` 2000 times shows eight words a row; the piece that
// begins at 4100, after a space, starts a row of its own, which begins with a word.
void LongLineTest::rowsOfWordsBeginAtTheirWordsAcrossCuts()
{
    const std::string line = Repeated("word ", 10000);
    const auto memo = ShownMemo(40);
    memo->ReplaceText(line);
    QList<Position> rowStarts;
    for (Position start = 0; start < 4100; start += 40)
        rowStarts.append(start);
    for (Position start = 4100; start < 10000; start += 40)
        rowStarts.append(start);
    rowStarts.append(10000); // Down on the last row goes to the end

    QCOMPARE(CaretStops(*memo, Qt::Key_Down), rowStarts);
    memo->SetSelection(4110, 4110);
    QTest::keyClick(memo.get(), Qt::Key_Home);
    QCOMPARE(memo->CaretPosition(), 4100);
}

void LongLineTest::gb18030LinesAreCutBetweenFourByteCharacters_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("line");
    // In GB18030 a digit after a lead byte begins a four-byte character, so neither a lead byte
    // nor a digit before a byte tells that a character begins there: the lowest digit and the
    // highest, and both with a lead byte after them. The characters follow one or two bytes of
    // ASCII, so that the piece's size falls before their second byte or before their fourth.
    const std::pair<const char*, std::string> characters[] = {
        { "U+0080, zeros", "\x81\x30\x81\x30" },
        { "⺑, a nine", "\x81\x39\x81\x30" },
        { "㐀, nines", "\x81\x39\xEE\x39" },
    };
    for (const auto& [name, character] : characters) {
        for (const QByteArray prefix : { "a", "ab" }) {
            QTest::addRow("%s after %s", name, prefix.constData())
                << prefix << prefix + BytesOf(Repeated(character, 20 * 1024));
        }
    }
}

// A long line of four-byte characters is cut only between them, and its pieces show its text.
void LongLineTest::gb18030LinesAreCutBetweenFourByteCharacters()
{
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, line);
    plenmor::EditBuffer buffer;
    buffer.Assign(line.toStdString());
    const ByteTextCodec codec(plenmor::CodePage::FromName("GB18030"));
    MemoLayout layout(buffer, codec);
    layout.SetWidth(400);
    const std::vector<Position> cuts = Cuts(layout);
    QVERIFY(cuts.size() >= 3);
    for (const Position cut : cuts) {
        QVERIFY2((cut - prefix.size()) % 4 == 0,
            qPrintable(u"a cut at %1, inside a character"_s.arg(cut)));
    }
    QCOMPARE(JoinedPieces(layout, buffer), codec.Decode(line.toStdString()));
}

QTEST_MAIN(LongLineTest)
#include "LongLineTest.moc"
