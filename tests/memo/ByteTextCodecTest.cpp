// Tests of ByteTextCodec: code-page bytes to shown text and back, byte for byte.
#include "MenuCodePages.h"
#include "framework/ByteTextCodec.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString Escape(unsigned char byte)
{
    return QString(QChar(static_cast<char16_t>(ByteTextCodec::kEscapeBase + byte)));
}

std::string_view ViewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QByteArray BytesOf(const std::string& bytes) { return QByteArray::fromStdString(bytes); }

plenmor::CodePage CodePageNamed(const QByteArray& name)
{
    // A name the text model does not know stands for a code page without a converter.
    try {
        return plenmor::CodePage::FromName(name.toStdString());
    } catch (const std::invalid_argument&) {
        return plenmor::CodePage::SingleByte(name.toStdString());
    }
}

QByteArray Repeated(const QByteArray& prefix, const QByteArray& unit, int count)
{
    return prefix + unit.repeated(count);
}

// Where the codec's answers about character starts, which long lines are cut by, disagree with
// its decoding of the line: a byte that tells a character begins after it must be right for any
// bytes, and the steps from one character to the next must land on every character of a line of
// valid text. Empty when all is right.
QString StepFault(const ByteTextCodec& codec, std::string_view line, const QString& shown,
    const std::vector<std::int32_t>& offsets)
{
    const auto isStart = [&offsets](std::size_t position) {
        return std::binary_search(
            offsets.begin(), offsets.end(), static_cast<std::int32_t>(position));
    };
    for (std::size_t position = 1; position < line.size(); ++position) {
        if (codec.SureCharacterStart(line, position, position + 1) == position
            && !isStart(position))
            return u"a character surely begins at %1, inside one"_s.arg(position);
    }
    for (qsizetype index = 0; index < shown.size(); ++index) {
        if (ByteTextCodec::IsEscape(shown, index))
            return {};
    }
    std::size_t at = 0;
    for (const std::int32_t offset : offsets) {
        if (static_cast<std::size_t>(offset) < at)
            continue;
        if (static_cast<std::size_t>(offset) != at)
            return u"a step from one character to the next lands at %1, not %2"_s.arg(at).arg(
                offset);
        if (at < line.size())
            at += codec.CharacterLengthAt(line.substr(at));
    }
    return {};
}

// Where every shown character of a line is wrong, as the line's bytes check it: the offsets
// begin at 0, rise from one character to the next and end at the line's length, the units of a
// character (a surrogate pair, or the characters of one byte sequence) share their offset, and
// the bytes between one offset and the next are those the character encodes to (an escape, its
// byte). Empty when all is right.
QString OffsetFault(const ByteTextCodec& codec, std::string_view line)
{
    QString shown;
    std::vector<std::int32_t> offsets;
    try {
        codec.AppendDecodedLine(shown, offsets, line);
    } catch (const std::exception& error) {
        return u"decoding threw: %1"_s.arg(QString::fromLocal8Bit(error.what()));
    }
    if (shown != codec.Decode(line))
        return u"the shown text differs from the line's decoding"_s;
    if (offsets.size() != static_cast<std::size_t>(shown.size()) + 1)
        return u"%1 offsets for %2 units"_s.arg(offsets.size()).arg(shown.size());
    if (offsets.front() != 0 || offsets.back() != static_cast<std::int32_t>(line.size()))
        return u"the offsets run from %1 to %2"_s.arg(offsets.front()).arg(offsets.back());
    for (qsizetype unit = 0; unit < shown.size();) {
        qsizetype next = unit + 1;
        while (next < shown.size() && offsets[next] == offsets[unit])
            ++next;
        const std::int32_t start = offsets[unit];
        const std::int32_t end = offsets[next];
        if (end <= start)
            return u"the offsets fall back at unit %1: %2, %3"_s.arg(next).arg(start).arg(end);
        const std::string bytes = codec.Encode(QStringView(shown).sliced(unit, next - unit));
        const std::string_view between = line.substr(start, end - start);
        if (bytes != between) {
            return u"units %1..%2 encode to %3 but stand for bytes %4..%5, %6"_s.arg(unit)
                .arg(next)
                .arg(QString::fromLatin1(BytesOf(bytes).toHex(' ')))
                .arg(start)
                .arg(end)
                .arg(QString::fromLatin1(BytesOf(std::string(between)).toHex(' ')));
        }
        unit = next;
    }
    return StepFault(codec, line, shown, offsets);
}

// Random lines with what makes offsets hard: characters of the code page (their bytes, as it
// encodes them), C1 controls and other high bytes alone, pairs that look like a lead and a trail
// byte, ASCII, lone CR and LF.
class RandomLines {
public:
    RandomLines(const ByteTextCodec& codec, unsigned seed)
        : random(seed)
    {
        for (const char16_t first : { 0x00A0, 0x0100, 0x0391, 0x0410, 0x05D0, 0x0627, 0x0E01,
                 0x1EA0, 0x3000, 0x3041, 0x30A1, 0x4E00, 0x9019, 0xAC00, 0xFF61, 0xE000 }) {
            for (char16_t character = first; character < first + 24; ++character)
                AddCharacter(codec, QString(QChar(character)));
        }
        for (const char16_t character : { 0x0080, 0x0081, 0x009F, 0x20AC, 0x2122, 0xFEFF })
            AddCharacter(codec, QString(QChar(character)));
        AddCharacter(codec, u"\U0001F600"_s);
        AddCharacter(codec, u"\U00020000"_s);
    }

    std::string Line(int pieces)
    {
        std::string line;
        for (int piece = 0; piece < pieces; ++piece)
            AppendPiece(line);
        return line;
    }

    // A line of the code page's characters and ASCII letters alone.
    std::string ValidLine(int pieces)
    {
        std::string line;
        for (int piece = 0; piece < pieces; ++piece) {
            if (Between(0, 3) == 0 || characters.empty())
                line.push_back(static_cast<char>(Between('a', 'z')));
            else
                line += characters[static_cast<std::size_t>(
                    Between(0, static_cast<int>(characters.size()) - 1))];
        }
        return line;
    }

    int Between(int low, int high) { return std::uniform_int_distribution(low, high)(random); }

private:
    void AddCharacter(const ByteTextCodec& codec, const QString& character)
    {
        const std::string bytes = codec.Encode(character);
        if (bytes != "?" && codec.Decode(bytes) == character)
            characters.push_back(bytes);
    }

    void AppendPiece(std::string& line)
    {
        const int kind = Between(0, 99);
        if (kind < 40 && !characters.empty()) {
            line += characters[static_cast<std::size_t>(
                Between(0, static_cast<int>(characters.size()) - 1))];
        } else if (kind < 60) {
            line.push_back(static_cast<char>(Between(0x80, 0xFF)));
        } else if (kind < 75) {
            line.push_back(static_cast<char>(Between(0x81, 0xFE)));
            line.push_back(static_cast<char>(Between(0x30, 0xFE)));
        } else if (kind < 93) {
            line.push_back(static_cast<char>(Between(0x20, 0x7E)));
        } else if (kind < 98) {
            line.push_back(Between(0, 1) == 0 ? '\r' : '\n');
        } else {
            line.push_back(static_cast<char>(Between(0, 0x1F)));
        }
    }

    std::mt19937 random;
    std::vector<std::string> characters;
};

} // namespace

class ByteTextCodecTest : public QObject {
    Q_OBJECT

private slots:
    void decodeThenEncodeGivesTheSameBytes_data();
    void decodeThenEncodeGivesTheSameBytes();
    void decodeShowsWhatTheBytesMean_data();
    void decodeShowsWhatTheBytesMean();
    void decodingInPartsEqualsDecodingTheWhole_data();
    void decodingInPartsEqualsDecodingTheWhole();
    void longLinesAreNotCutInsideCharacters_data();
    void longLinesAreNotCutInsideCharacters();
    void gb18030FourByteCharactersAreWholeWhateverTheirDigits_data();
    void gb18030FourByteCharactersAreWholeWhateverTheirDigits();
    void encodeWritesCodePageBytes_data();
    void encodeWritesCodePageBytes();
    void pastedTextIsShownAsTheCodePageHoldsIt_data();
    void pastedTextIsShownAsTheCodePageHoldsIt();
    void copiedTextPastesBackToTheSameBytes_data();
    void copiedTextPastesBackToTheSameBytes();
    void codePageWithoutConverterIsReadAsLatin1();
    void offsetsOfALineAreWhereItsCharactersBegin_data();
    void offsetsOfALineAreWhereItsCharactersBegin();
    void offsetsHoldForRandomBytesInEveryMenuCodePage_data();
    void offsetsHoldForRandomBytesInEveryMenuCodePage();
};

void ByteTextCodecTest::decodeThenEncodeGivesTheSameBytes_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("bytes");

    QByteArray everyByte;
    for (int byte = 1; byte <= 0xFF; ++byte)
        everyByte.append(static_cast<char>(byte));

    const struct {
        const char* name;
        QByteArray bytes;
    } samples[] = {
        { "empty", "" },
        { "valid line", "\xD6\xD0\xCE\xC4 abc" },
        { "line breaks only", "\r\n\r\n" },
        { "lone cr", "a\rb" },
        { "lone lf", "a\nb" },
        { "cr at end", "a\r" },
        { "lf at start", "\nb" },
        { "lf cr", "\n\r" },
        { "cr cr lf", "\r\r\n" },
        { "cr lf cr", "\r\n\r" },
        { "cr lf lf", "\r\n\n" },
        { "lead then lf", "\x81\nA" },
        { "lead then cr", "\x81\rA" },
        { "lead then cr lf", "\x81\r\nA" },
        { "lead at end", "\xD6\xD0\x81" },
        { "lead alone", "\x81" },
        { "bad trail", "\x81\x7F\xD6\xD0" },
        { "escape beside break", "\xFF\r\n\x80\r\n\x81" },
        { "byte 80", "\x80" },
        { "byte ff", "\xFF" },
        { "utf-8 bom",
            "\xEF\xBB\xBF"
            "abc" },
        { "every byte", everyByte },
    };
    for (const char* codePage : { "GBK", "UTF-8", "ISO-8859-1", "Shift_JIS", "Big5", "GB18030" }) {
        for (const auto& sample : samples)
            QTest::addRow("%s %s", codePage, sample.name) << QByteArray(codePage) << sample.bytes;
    }
    // Sequences that only some code pages give meaning to.
    QTest::newRow("UTF-8 truncated sequence") << QByteArray("UTF-8") << QByteArray("a\xE4\xB8");
    QTest::newRow("UTF-8 overlong") << QByteArray("UTF-8") << QByteArray("\xC0\xAF");
    QTest::newRow("UTF-8 encoded low surrogate")
        << QByteArray("UTF-8") << QByteArray("\xED\xB0\x80");
    QTest::newRow("UTF-8 line separator") << QByteArray("UTF-8") << QByteArray("a\xE2\x80\xA8z");
    QTest::newRow("UTF-8 paragraph separator") << QByteArray("UTF-8") << QByteArray("\xE2\x80\xA9");
    QTest::newRow("UTF-8 frame marker") << QByteArray("UTF-8") << QByteArray("\xEF\xB7\x90");
    QTest::newRow("UTF-8 four bytes") << QByteArray("UTF-8") << QByteArray("\xF0\x9F\x98\x80\xFF");
    QTest::newRow("GB18030 four bytes")
        << QByteArray("GB18030") << QByteArray("\x81\x30\x81\x30\x81\x30");
    QTest::newRow("Shift_JIS half-width kana")
        << QByteArray("Shift_JIS") << QByteArray("\xB1\x88\x9F\x0A");
}

void ByteTextCodecTest::decodeThenEncodeGivesTheSameBytes()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);
    const ByteTextCodec codec(CodePageNamed(codePage));

    QCOMPARE(BytesOf(codec.Encode(codec.Decode(ViewOf(bytes)))), bytes);
}

void ByteTextCodecTest::decodeShowsWhatTheBytesMean_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("GBK chinese") << QByteArray("GBK") << QByteArray("\xD6\xD0\xCE\xC4")
                                 << u"中文"_s;
    QTest::newRow("GBK cr lf is a paragraph")
        << QByteArray("GBK") << QByteArray("a\r\nb") << u"a\nb"_s;
    QTest::newRow("GBK lone cr") << QByteArray("GBK") << QByteArray("a\rb")
                                 << "a" + Escape('\r') + "b";
    QTest::newRow("GBK lone lf") << QByteArray("GBK") << QByteArray("a\nb")
                                 << "a" + Escape('\n') + "b";
    QTest::newRow("GBK cr cr lf") << QByteArray("GBK") << QByteArray("\r\r\n")
                                  << Escape('\r') + "\n";
    QTest::newRow("GBK lead then lf")
        << QByteArray("GBK") << QByteArray("\x81\nA") << Escape(0x81) + Escape('\n') + "A";
    QTest::newRow("GBK bad pair between characters")
        << QByteArray("GBK") << QByteArray("\xD6\xD0\x81\x7F\xCE\xC4")
        << u"中"_s + Escape(0x81) + u"\x7F文"_s;
    QTest::newRow("Shift_JIS kanji")
        << QByteArray("Shift_JIS") << QByteArray("\x88\x9F") << u"亜"_s;
    QTest::newRow("GB18030 four bytes")
        << QByteArray("GB18030") << QByteArray("\x81\x30\x81\x30") << QString(QChar(0x80));
    QTest::newRow("UTF-8 bom stays a character") << QByteArray("UTF-8")
                                                 << QByteArray("\xEF\xBB\xBF"
                                                               "a")
                                                 << QString(QChar(0xFEFF)) + "a";
    QTest::newRow("UTF-8 encoded low surrogate is not taken for an escape") << QByteArray(
        "UTF-8") << QByteArray("\xED\xB0\x80") << Escape(0xED) + Escape(0xB0) + Escape(0x80);
    QTest::newRow("UTF-8 line separator is not a break") << QByteArray(
        "UTF-8") << QByteArray("\xE2\x80\xA8") << Escape(0xE2) + Escape(0x80) + Escape(0xA8);
    QTest::newRow("Latin-1 high byte") << QByteArray("ISO-8859-1") << QByteArray("\xE9") << u"é"_s;
}

void ByteTextCodecTest::decodeShowsWhatTheBytesMean()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const ByteTextCodec codec(CodePageNamed(codePage));

    QCOMPARE(codec.Decode(ViewOf(bytes)), shown);
}

void ByteTextCodecTest::decodingInPartsEqualsDecodingTheWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("lines") << QByteArray("ab\r\n\xD6\xD0\r\n\r\ncd");
    QTest::newRow("lone breaks") << QByteArray("\r\r\n\n\r\n\r");
    QTest::newRow("lead bytes") << QByteArray("\xD6\xD0\x81\r\n\x81\n\xCE\xC4\x81");
}

// Every way of cutting the text into three parts, a part empty included.
void ByteTextCodecTest::decodingInPartsEqualsDecodingTheWhole()
{
    QFETCH(QByteArray, bytes);
    const ByteTextCodec codec(plenmor::CodePage::FromName("GBK"));
    const QString whole = codec.Decode(ViewOf(bytes));
    const std::string_view text = ViewOf(bytes);

    for (std::size_t first = 0; first <= text.size(); ++first) {
        for (std::size_t second = first; second <= text.size(); ++second) {
            QString shown;
            codec.AppendDecoded(shown,
                { text.substr(0, first), text.substr(first, second - first), text.substr(second) });
            QCOMPARE(shown, whole);
        }
    }
}

void ByteTextCodecTest::longLinesAreNotCutInsideCharacters_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    // Lines far longer than the pieces the codec decodes at once, with an odd start so that piece
    // limits fall inside characters.
    const int count = 100'000;
    QTest::newRow("GBK") << QByteArray("GBK") << Repeated("a", "\xD6\xD0", count)
                         << "a" + u"中"_s.repeated(count);
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << Repeated("ab", "\xE4\xB8\xAD", count)
                           << "ab" + u"中"_s.repeated(count);
    QTest::newRow("GB18030") << QByteArray("GB18030") << Repeated("a", "\x81\x30\x81\x30", count)
                             << "a" + QString(QChar(0x80)).repeated(count);
    QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS") << Repeated("a", "\x88\x9F", count)
                               << "a" + u"亜"_s.repeated(count);
    QTest::newRow("GBK bad pair far in")
        << QByteArray("GBK")
        << Repeated("", "\xD6\xD0", count) + "\x81\x7F" + Repeated("", "\xD6\xD0", count)
        << u"中"_s.repeated(count) + Escape(0x81) + u"\x7F"_s + u"中"_s.repeated(count);
}

void ByteTextCodecTest::longLinesAreNotCutInsideCharacters()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const ByteTextCodec codec(CodePageNamed(codePage));

    const QString decoded = codec.Decode(ViewOf(bytes));
    QCOMPARE(decoded, shown);
    QCOMPARE(BytesOf(codec.Encode(decoded)), bytes);
}

void ByteTextCodecTest::gb18030FourByteCharactersAreWholeWhateverTheirDigits_data()
{
    QTest::addColumn<QByteArray>("character");
    // The second and the fourth byte of a four-byte character are digits; every digit in each.
    for (char digit = '0'; digit <= '9'; ++digit) {
        QTest::addRow("second byte %c", digit) << QByteArray("\x81") + digit + "\x81\x30";
        QTest::addRow("fourth byte %c", digit) << QByteArray("\x81\x30\x81") + digit;
    }
    QTest::newRow("⺑") << QByteArray("\x81\x39\x81\x30");
    QTest::newRow("㐀, a nine in both") << QByteArray("\x81\x39\xEE\x39");
}

// A four-byte character is one character, whatever digits it holds: the text after it begins
// after its fourth byte, it is shown as Qt's own converter reads it, and its bytes come back.
void ByteTextCodecTest::gb18030FourByteCharactersAreWholeWhateverTheirDigits()
{
    QFETCH(QByteArray, character);
    const ByteTextCodec codec(plenmor::CodePage::FromName("GB18030"));
    QStringDecoder gb18030("GB18030");
    const QString expected = gb18030.decode(character);
    QVERIFY(!gb18030.hasError());
    QCOMPARE(expected.size(), 1);

    const QByteArray text = character + "a" + character;
    QCOMPARE(codec.CharacterLengthAt(ViewOf(text)), std::size_t { 4 });
    QCOMPARE(codec.Decode(ViewOf(text)), expected + "a" + expected);
    QString shown;
    std::vector<std::int32_t> offsets;
    codec.AppendDecodedLine(shown, offsets, ViewOf(text));
    QCOMPARE(offsets, (std::vector<std::int32_t> { 0, 4, 5, 9 }));
    QCOMPARE(BytesOf(codec.Encode(shown)), text);
}

void ByteTextCodecTest::encodeWritesCodePageBytes_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("paragraph") << QByteArray("GBK") << u"a\nb"_s << QByteArray("a\r\nb");
    QTest::newRow("paragraph separator")
        << QByteArray("GBK") << u"a\u2029b"_s << QByteArray("a\r\nb");
    QTest::newRow("line separator") << QByteArray("GBK") << u"a\u2028b"_s << QByteArray("a\r\nb");
    QTest::newRow("escapes") << QByteArray("GBK") << Escape(0x81) + Escape('\n') + Escape(0)
                             << QByteArray("\x81\n\0", 3);
    QTest::newRow("chinese") << QByteArray("GBK") << u"中文"_s << QByteArray("\xD6\xD0\xCE\xC4");
    QTest::newRow("emoji outside GBK")
        << QByteArray("GBK") << u"a\U0001F600b"_s << QByteArray("a?b");
    QTest::newRow("byte-order mark outside GBK")
        << QByteArray("GBK") << u"\uFEFFa"_s << QByteArray("?a");
    QTest::newRow("lone high surrogate")
        << QByteArray("GBK") << QString(QChar(0xD800)) + "a" << QByteArray("?a");
    QTest::newRow("euro outside Latin-1")
        << QByteArray("ISO-8859-1") << u"€é"_s << QByteArray("?\xE9");
    QTest::newRow("UTF-8 emoji") << QByteArray("UTF-8") << u"\U0001F600"_s
                                 << QByteArray("\xF0\x9F\x98\x80");
    // U+1F441 is the pair D83D DC41: its low half lies in the escape range but is no escape.
    QTest::newRow("UTF-8 pair with an escape-range low half") << QByteArray(
        "UTF-8") << u"\U0001F441"_s + Escape(0x41) << QByteArray("\xF0\x9F\x91\x81\x41");
}

void ByteTextCodecTest::encodeWritesCodePageBytes()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QString, shown);
    QFETCH(QByteArray, bytes);
    const ByteTextCodec codec(CodePageNamed(codePage));

    QCOMPARE(BytesOf(codec.Encode(shown)), bytes);
}

void ByteTextCodecTest::pastedTextIsShownAsTheCodePageHoldsIt_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");

    QTest::newRow("cr lf") << QByteArray("GBK") << u"a\r\nb"_s << u"a\nb"_s;
    QTest::newRow("lone lf") << QByteArray("GBK") << u"a\nb"_s << "a" + Escape('\n') + "b";
    QTest::newRow("lone cr") << QByteArray("GBK") << u"a\rb"_s << "a" + Escape('\r') + "b";
    QTest::newRow("cr cr lf") << QByteArray("GBK") << u"\r\r\n"_s << Escape('\r') + "\n";
    QTest::newRow("separators") << QByteArray("GBK") << u"a\u2028b\u2029c"_s << u"a\nb\nc"_s;
    QTest::newRow("chinese") << QByteArray("GBK") << u"中文"_s << u"中文"_s;
    QTest::newRow("emoji") << QByteArray("GBK") << u"中\U0001F600文"_s << u"中?文"_s;
    QTest::newRow("escapes kept") << QByteArray("GBK") << Escape(0x81) << Escape(0x81);
    QTest::newRow("frame marker outside GBK") << QByteArray("GBK") << u"\uFDD0"_s << u"?"_s;
    QTest::newRow("frame marker in UTF-8")
        << QByteArray("UTF-8") << u"\uFDD0"_s << Escape(0xEF) + Escape(0xB7) + Escape(0x90);
}

void ByteTextCodecTest::pastedTextIsShownAsTheCodePageHoldsIt()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    const ByteTextCodec codec(CodePageNamed(codePage));

    QCOMPARE(codec.FromClipboard(pasted), shown);
}

void ByteTextCodecTest::copiedTextPastesBackToTheSameBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("lines") << QByteArray("\xD6\xD0\r\n\xCE\xC4\r\n");
    QTest::newRow("lone cr and lf") << QByteArray("a\rb\nc\n\r");
    QTest::newRow("cr before a break") << QByteArray("a\r\r\nb");
    QTest::newRow("bad bytes") << QByteArray("\x81\n\xFF\x80\x81\r\n");
    QTest::newRow("escapes of cr and lf after a break") << QByteArray("\r\n\n\r\n\r");
}

void ByteTextCodecTest::copiedTextPastesBackToTheSameBytes()
{
    QFETCH(QByteArray, bytes);
    const ByteTextCodec codec(plenmor::CodePage::FromName("GBK"));

    const QString copied = ByteTextCodec::ToClipboard(codec.Decode(ViewOf(bytes)));
    QCOMPARE(BytesOf(codec.Encode(codec.FromClipboard(copied))), bytes);
    QCOMPARE(codec.DecodeForClipboard(ViewOf(bytes)), copied);
}

void ByteTextCodecTest::codePageWithoutConverterIsReadAsLatin1()
{
    const ByteTextCodec codec(plenmor::CodePage::SingleByte("no-such-code-page"));

    QCOMPARE(codec.ConverterName(), u"ISO-8859-1"_s);
    QCOMPARE(codec.Decode("\xE9\x80"), u"é\u0080"_s);
}

// Lines whose pieces decode exactly while the text model's lead bytes tell otherwise: EUC-KR
// takes 0x81-0xA0 for characters of their own, where windows-949 leads with them.
void ByteTextCodecTest::offsetsOfALineAreWhereItsCharactersBegin_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QList<int>>("offsets");

    // GBK's 中這, "0" in GB18030's four bytes, and 中😀é in UTF-8, then bytes of no character.
    const QByteArray mixedFile("\xD6\xD0\xDF\x40\x20\x81\x30\x81\x30"
                               "\xE4\xB8\xAD\xF0\x9F\x98\x80\xC3\xA9"
                               "\x80\xFF\xA1");
    QTest::newRow("mixed file in EUC-KR")
        << QByteArray("EUC-KR") << mixedFile
        << u"\u6AD3"_s + Escape(0xDF)
            + u"@ \u0081"
              "0\u0081"
              "0\u8A1D"_s
            + Escape(0xAD) + Escape(0xF0) + u"\u009F\u0098\u0080\uCC55\u0080"_s + Escape(0xFF)
            + Escape(0xA1)
        << QList<int> { 0, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21 };
    QTest::newRow("mixed file in UTF-8")
        << QByteArray("UTF-8") << mixedFile
        << Escape(0xD6) + Escape(0xD0) + Escape(0xDF) + u"@ "_s + Escape(0x81) + u"0"_s
            + Escape(0x81) + u"0中\U0001F600é"_s + Escape(0x80) + Escape(0xFF) + Escape(0xA1)
        << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 12, 16, 18, 19, 20, 21 };
    QTest::newRow("EUC-KR control before a Hangul syllable")
        << QByteArray("EUC-KR") << QByteArray("\x81\xB0\xA1\x9F") << u"\u0081가\u009F"_s
        << QList<int> { 0, 1, 3, 4 };
    QTest::newRow("windows-949 lead before a Hangul syllable")
        << QByteArray("windows-949") << QByteArray("\x81\x41\xB0\xA1") << u"갂가"_s
        << QList<int> { 0, 2, 4 };
}

void ByteTextCodecTest::offsetsOfALineAreWhereItsCharactersBegin()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(QList<int>, offsets);
    const ByteTextCodec codec(CodePageNamed(codePage));

    QString decoded;
    std::vector<std::int32_t> decodedOffsets;
    QVERIFY_THROWS_NO_EXCEPTION(codec.AppendDecodedLine(decoded, decodedOffsets, ViewOf(bytes)));
    QCOMPARE(decoded, shown);
    QCOMPARE(QList<int>(decodedOffsets.begin(), decodedOffsets.end()), offsets);
}

void ByteTextCodecTest::offsetsHoldForRandomBytesInEveryMenuCodePage_data()
{
    QTest::addColumn<QByteArray>("codePage");
    for (const plenmor::CodePage& codePage : MenuCodePages()) {
        const QByteArray name = QByteArray::fromStdString(codePage.Name());
        QTest::newRow(name.constData()) << name;
    }
}

// Short lines, many of them, and a few of some KB, decoded in pieces of every kind: exact ones
// and those taken a character at a time.
void ByteTextCodecTest::offsetsHoldForRandomBytesInEveryMenuCodePage()
{
    QFETCH(QByteArray, codePage);
    const ByteTextCodec codec(CodePageNamed(codePage));
    constexpr unsigned kShortLines = 300;
    constexpr unsigned kLongLines = 3;

    for (unsigned seed = 1; seed <= kShortLines + kLongLines; ++seed) {
        RandomLines lines(codec, seed);
        const int pieces = seed <= kShortLines ? lines.Between(1, 24) : lines.Between(1500, 2500);
        const std::string text = lines.Line(pieces) + "\r\n" + lines.ValidLine(pieces);
        // The codec's lines hold no CR LF pair: each line between them is checked.
        std::size_t start = 0;
        for (std::size_t end = text.find("\r\n");; end = text.find("\r\n", start)) {
            const std::string_view line = std::string_view(text).substr(
                start, end == std::string::npos ? end : end - start);
            const QString fault = OffsetFault(codec, line);
            QVERIFY2(fault.isEmpty(),
                qPrintable(u"seed %1, line %2: %3"_s.arg(seed)
                               .arg(QString::fromLatin1(BytesOf(std::string(line)).toHex(' ')))
                               .arg(fault)));
            if (end == std::string::npos)
                break;
            start = end + 2;
        }
    }
}

QTEST_GUILESS_MAIN(ByteTextCodecTest)
#include "ByteTextCodecTest.moc"
