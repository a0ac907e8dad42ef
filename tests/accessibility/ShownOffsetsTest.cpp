// Tests of the map between byte positions and shown offsets: random texts of double-byte and
// multi-byte characters, escapes, breaks and very long lines against a whole-text decoding.
#include "memo/ShownOffsets.h"

#include <QTest>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using plenmor::Position;

namespace {

// What a text is made of: short lines of mixed pieces, then one line far longer than the pieces
// the map decodes at a time, with a run of double-byte characters and no ASCII in it.
std::string RandomText(const QByteArray& codePage, std::uint32_t seed)
{
    std::mt19937 random(seed);
    const auto below = [&](unsigned bound) { return static_cast<unsigned>(random() % bound); };
    const bool utf8 = codePage == "UTF-8";
    const auto character = [&](std::string& text) {
        if (utf8) {
            const std::vector<std::string> characters
                = { "\xE4\xB8\xAD", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xED\xA0\x80" };
            text += characters[below(characters.size())];
            return;
        }
        text += static_cast<char>(0x81 + below(0x7E));
        text += static_cast<char>(0x40 + below(0xBF));
    };
    const auto piece = [&](std::string& text, bool breaks) {
        switch (below(8)) {
        case 0:
            text += breaks ? "\r\n" : "\t";
            break;
        case 1:
            text += below(2) && breaks ? "\r" : "\n"; // no CR that could meet an LF
            break;
        case 2:
            text += static_cast<char>(0x80 + below(0x80)); // a byte on its own
            break;
        case 3:
            text += "7"; // a digit, which GB18030 reads as part of a four-byte character
            break;
        case 4:
        case 5:
            character(text);
            break;
        default:
            text += "word ";
        }
    };
    std::string text;
    for (int i = 0; i < 9000; ++i)
        piece(text, true);
    text += "\r\n";
    for (int i = 0; i < 12000; ++i)
        piece(text, false);
    std::string run;
    while (run.size() < 40000)
        character(run);
    text += "\r\n" + run + "\r\nend";
    return text;
}

// The start of every line: after each CR LF, pairs found left to right.
std::vector<Position> LineStarts(const std::string& text)
{
    std::vector<Position> starts = { 0 };
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2))
        starts.push_back(static_cast<Position>(at + 2));
    return starts;
}

// Each shown unit's byte position, from each whole line decoded: the bytes before a unit are
// what the shown text before it encodes to. The second unit of a surrogate pair has no position
// of its own (-1).
std::vector<Position> PositionsOfUnits(const std::string& text, const ByteTextCodec& codec)
{
    std::vector<Position> positions;
    const std::vector<Position> starts = LineStarts(text);
    for (std::size_t line = 0; line < starts.size(); ++line) {
        const Position start = starts[line];
        const Position end
            = line + 1 < starts.size() ? starts[line + 1] - 2 : static_cast<Position>(text.size());
        const QString shown = codec.Decode(std::string_view(text).substr(start, end - start));
        std::string encoded;
        for (qsizetype unit = 0; unit < shown.size();) {
            const qsizetype units = shown[unit].isHighSurrogate() ? 2 : 1;
            positions.push_back(start + static_cast<Position>(encoded.size()));
            if (units == 2)
                positions.push_back(-1);
            codec.AppendEncoded(encoded, QStringView(shown).mid(unit, units));
            unit += units;
        }
        if (line + 1 < starts.size())
            positions.push_back(end); // the '\n'
    }
    positions.push_back(static_cast<Position>(text.size()));
    return positions;
}

} // namespace

class ShownOffsetsTest : public QObject {
    Q_OBJECT

private slots:
    void offsetsAndPositionsMatchWholeTextDecoding_data();
    void offsetsAndPositionsMatchWholeTextDecoding();
    void countsAreRetakenAfterAnEdit();
    void editsKeepTheCountsBeforeThem();
    void editsAtBreaksMoveTheRightLines_data();
    void editsAtBreaksMoveTheRightLines();
    void editsInsideALongLineOfLeadBytes_data();
    void editsInsideALongLineOfLeadBytes();
    void editsAfterALongLineEndingInALeadByte_data();
    void editsAfterALongLineEndingInALeadByte();
};

void ShownOffsetsTest::offsetsAndPositionsMatchWholeTextDecoding_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<std::uint32_t>("seed");
    for (const QByteArray codePage : { "GBK", "GB18030", "UTF-8" }) {
        for (const std::uint32_t seed : { 1u })
            QTest::addRow("%s, seed %u", codePage.constData(), seed) << codePage << seed;
    }
}

void ShownOffsetsTest::offsetsAndPositionsMatchWholeTextDecoding()
{
    QFETCH(QByteArray, codePage);
    QFETCH(std::uint32_t, seed);
    const plenmor::CodePage page = plenmor::CodePage::FromName(codePage.toStdString());
    const std::string text = RandomText(codePage, seed);
    plenmor::EditBuffer buffer;
    buffer.Assign(text);
    ShownOffsets offsets(buffer, page);
    const ByteTextCodec codec(page);
    const std::vector<Position> positions = PositionsOfUnits(text, codec);

    QCOMPARE(offsets.Count(), static_cast<qint64>(positions.size()) - 1);
    // Every unit of the short lines, and a sample of the long ones.
    std::mt19937 random(seed);
    for (qint64 offset = 0; offset < static_cast<qint64>(positions.size()); ++offset) {
        if (offset > 5000 && random() % 64 != 0)
            continue;
        const Position position = positions[static_cast<std::size_t>(offset)];
        if (position < 0) {
            QCOMPARE(offsets.PositionOf(offset), positions[static_cast<std::size_t>(offset - 1)]);
            continue;
        }
        QCOMPARE(offsets.PositionOf(offset), position);
        QCOMPARE(offsets.OffsetOf(position), offset);
    }
}

void ShownOffsetsTest::countsAreRetakenAfterAnEdit()
{
    plenmor::EditBuffer buffer;
    buffer.Assign("ab\r\ncd");
    ShownOffsets offsets(buffer, plenmor::CodePage::FromName("GBK"));
    QCOMPARE(offsets.Count(), 5);
    QCOMPARE(offsets.PositionOf(3), 4);

    buffer.Insert(1, "\xD6\xD0\r\n"); // 中 and a break
    QCOMPARE(offsets.Count(), 7);
    QCOMPARE(offsets.PositionOf(3), 5);
    QCOMPARE(offsets.OffsetOf(7), 4);
    QCOMPARE(offsets.LineOfOffset(4), 1);
}

void ShownOffsetsTest::editsKeepTheCountsBeforeThem()
{
    // Random edits, each told or (one in five) not told to the map, on a text with a long line
    // and breaks to make or split at the edges of the edits; after each, the map must answer as
    // one that counts the text afresh.
    const plenmor::CodePage page = plenmor::CodePage::FromName("GBK");
    plenmor::EditBuffer buffer;
    buffer.Assign(RandomText("GBK", 3).substr(0, 60000));
    ShownOffsets offsets(buffer, page);
    std::mt19937 random(3);
    const std::vector<std::string> pieces
        = { "a", "\r\n", "\n", "\r", "\xD6\xD0", "\xD6", "word " };
    for (int edit = 0; edit < 30; ++edit) {
        // Ask about offsets all over the text, so that there are counts to keep.
        for (int question = 0; question < 4; ++question)
            offsets.PositionOf(static_cast<qint64>(random() % 40000));
        if (random() % 3 == 0)
            offsets.Count();
        // Half of them in the last 30000 bytes, a long line.
        const auto length = static_cast<std::uint32_t>(buffer.Length());
        const auto start = static_cast<Position>(
            random() % 2 ? length - random() % 30000 : random() % (length + 1));
        const std::uint64_t revision = buffer.Revision();
        Position removed = 0;
        Position inserted = 0;
        if (random() % 2 == 0 || start == buffer.Length()) {
            const std::string& piece = pieces[random() % pieces.size()];
            buffer.Insert(start, piece);
            inserted = static_cast<Position>(piece.size());
        } else {
            removed = std::min<Position>(1 + random() % 3, buffer.Length() - start);
            buffer.Erase(start, removed);
        }
        if (random() % 5 != 0)
            offsets.Edited(start, removed, inserted, revision);
        ShownOffsets fresh(buffer, page);
        QCOMPARE(offsets.Count(), fresh.Count());
        for (int question = 0; question < 10; ++question) {
            const auto offset = static_cast<qint64>(random() % (fresh.Count() + 1));
            QCOMPARE(offsets.PositionOf(offset), fresh.PositionOf(offset));
            const Position position = fresh.PositionOf(offset);
            QCOMPARE(offsets.OffsetOf(position), fresh.OffsetOf(position));
        }
    }
}

void ShownOffsetsTest::editsAtBreaksMoveTheRightLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QByteArray>("inserted");

    QTest::newRow("CR before a lone LF") << QByteArray("ab\ncd") << 2 << 0 << QByteArray("\r");
    QTest::newRow("LF after a lone CR") << QByteArray("ab\rcd") << 3 << 0 << QByteArray("\n");
    QTest::newRow("erase what parts CR and LF")
        << QByteArray("ab\rx\ncd") << 3 << 1 << QByteArray();
    QTest::newRow("erase the CR of a break") << QByteArray("ab\r\ncd") << 2 << 1 << QByteArray();
    QTest::newRow("erase the LF of a break") << QByteArray("ab\r\ncd") << 3 << 1 << QByteArray();
    QTest::newRow("insert inside a break") << QByteArray("ab\r\ncd") << 3 << 0 << QByteArray("x");
    QTest::newRow("replace across breaks")
        << QByteArray("ab\r\ncd\r\nef") << 1 << 7 << QByteArray("\xD6\xD0\r");
}

void ShownOffsetsTest::editsAtBreaksMoveTheRightLines()
{
    QFETCH(QByteArray, text);
    QFETCH(int, start);
    QFETCH(int, removed);
    QFETCH(QByteArray, inserted);
    const plenmor::CodePage page = plenmor::CodePage::FromName("GBK");
    plenmor::EditBuffer buffer;
    buffer.Assign((text + QByteArray("\r\nline \xD7\xD6").repeated(3)).toStdString());
    ShownOffsets offsets(buffer, page);
    offsets.Count(); // every line counted

    const std::uint64_t revision = buffer.Revision();
    buffer.Replace(start, removed, inserted.toStdString());
    offsets.Edited(start, removed, inserted.size(), revision);

    ShownOffsets fresh(buffer, page);
    QCOMPARE(offsets.Count(), fresh.Count());
    for (qint64 offset = 0; offset <= fresh.Count(); ++offset)
        QCOMPARE(offsets.PositionOf(offset), fresh.PositionOf(offset));
}

void ShownOffsetsTest::editsInsideALongLineOfLeadBytes_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QByteArray>("inserted");

    // Offsets from the long line's start. Its characters are 2 bytes, so an odd change moves
    // where every character after it begins, as far as the run of lead bytes goes.
    QTest::newRow("a lone lead byte put in") << 1000 << 0 << QByteArray("\x81");
    QTest::newRow("a byte of a character erased") << 6000 << 1 << QByteArray();
    QTest::newRow("a character put in") << 9000 << 0 << QByteArray("\xD6\xD0");
    QTest::newRow("more than two pieces put in")
        << 4000 << 0 << QByteArray("\xD6\xD0").repeated(5000) + "\x81";
    QTest::newRow("pieces erased") << 3000 << 9001 << QByteArray();
}

// An edit inside a long line of Chinese text, where no byte tells where a character begins,
// keeps the line's checkpoints only where characters still begin.
void ShownOffsetsTest::editsInsideALongLineOfLeadBytes()
{
    QFETCH(int, start);
    QFETCH(int, removed);
    QFETCH(QByteArray, inserted);
    const plenmor::CodePage page = plenmor::CodePage::FromName("GBK");
    const std::string before = "ab\r\n";
    std::string line;
    while (line.size() < 16000)
        line += "\xD6\xD0"; // 中
    while (line.size() < 28000)
        line += "\xD6\xD0\xD6\xD0\xDF\x40"; // 中中這: 這 ends in a byte below the lead bytes
    plenmor::EditBuffer buffer;
    buffer.Assign(before + line + "\r\nend");
    ShownOffsets offsets(buffer, page);
    offsets.Count(); // every line counted, with the long line's checkpoints

    const auto at = static_cast<Position>(before.size()) + start;
    const std::uint64_t revision = buffer.Revision();
    buffer.Replace(at, removed, inserted.toStdString());
    offsets.Edited(at, removed, inserted.size(), revision);

    ShownOffsets fresh(buffer, page);
    QCOMPARE(offsets.Count(), fresh.Count());
    for (qint64 offset = 0; offset <= fresh.Count(); offset += 7) {
        QCOMPARE(offsets.PositionOf(offset), fresh.PositionOf(offset));
        const Position position = fresh.PositionOf(offset);
        QCOMPARE(offsets.OffsetOf(position), fresh.OffsetOf(position));
    }
}

void ShownOffsetsTest::editsAfterALongLineEndingInALeadByte_data()
{
    QTest::addColumn<int>("removed");
    QTest::addColumn<QByteArray>("inserted");

    // At the end of the long line, which ends in a lone lead byte.
    QTest::newRow("a byte typed") << 0 << QByteArray("x");
    QTest::newRow("the next line joined") << 2 << QByteArray();
    QTest::newRow("a line break put in") << 0 << QByteArray("\r\n");
}

// A long line whose last byte is a lone lead byte, written on after its end: that byte and the
// byte after it are one character now, so the units up to the old end are no longer those of the
// line before the edit (the model-based editing test found it).
void ShownOffsetsTest::editsAfterALongLineEndingInALeadByte()
{
    QFETCH(int, removed);
    QFETCH(QByteArray, inserted);
    const plenmor::CodePage page = plenmor::CodePage::FromName("GBK");
    std::string line;
    while (line.size() < 5000)
        line += "\xD6\xD0"; // 中, more than one piece of the map's but cut into none
    line += "\xA6"; // with the x after it, the character A6 78
    plenmor::EditBuffer buffer;
    buffer.Assign(line + "\r\nxyz\r\nend");
    ShownOffsets offsets(buffer, page);
    offsets.Count(); // every line counted, with the long line's checkpoints

    const auto at = static_cast<Position>(line.size());
    const std::uint64_t revision = buffer.Revision();
    buffer.Replace(at, removed, inserted.toStdString());
    offsets.Edited(at, removed, inserted.size(), revision);

    ShownOffsets fresh(buffer, page);
    QCOMPARE(offsets.Count(), fresh.Count());
    for (qint64 offset = 0; offset <= fresh.Count(); ++offset)
        QCOMPARE(offsets.PositionOf(offset), fresh.PositionOf(offset));
}

QTEST_GUILESS_MAIN(ShownOffsetsTest)
#include "ShownOffsetsTest.moc"
