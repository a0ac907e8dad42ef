// Tests of ByteTextCodec: code-page bytes to shown text and back, byte for byte.
#include "framework/ByteTextCodec.h"

#include <QTest>

#include <cstdint>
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

QTEST_GUILESS_MAIN(ByteTextCodecTest)
#include "ByteTextCodecTest.moc"
