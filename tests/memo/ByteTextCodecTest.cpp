// Tests of ByteTextCodec, Qt's strings over the text model's rule of what bytes show: that the
// rule's text reaches QString and comes back from QStringView whole. The rule itself is tested
// where it lives (document/tests/ShownTextTest.cpp).
#include "framework/ByteTextCodec.h"

#include <QStringDecoder>
#include <QTest>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One UTF-16 unit stands for one byte, so an escape can be counted and indexed like any other
// character of the expected text.
QString Escape(unsigned char byte)
{
    return QString(QChar(static_cast<char16_t>(ByteTextCodec::kEscapeBase + byte)));
}

// The view borrows the array's memory, so the array must outlive it. The size is passed along, so
// a zero byte would not end the text.
std::string_view ViewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QByteArray BytesOf(const std::string& bytes) { return QByteArray::fromStdString(bytes); }

plenmor::CodePage CodePageNamed(const QByteArray& name)
{
    return plenmor::CodePage::FromName(ViewOf(name));
}

} // namespace

class ByteTextCodecTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first, then runs the test of the same name once for
    // each row.
    void decodedTextIsAppendedToTheQString_data();
    void decodedTextIsAppendedToTheQString();
    void decodingInPartsAppendsToTheQString();
    void decodedLineHasItsOffsets();
    void escapedLineHasItsOffsets();
    void encodingTakesAnyQStringView();
    void escapesAreToldInAQStringView();
    void textForAndFromTheClipboard();
};

void ByteTextCodecTest::decodedTextIsAppendedToTheQString_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    // D6 D0 is one character and CR LF shows as one '\n'. 81 cannot pair with the LF after it, so
    // both become escapes, which keeps the lone LF distinct from a real line break.
    QTest::newRow("GBK with a break and an escape")
        << "GBK"_ba
        << "\xD6\xD0\r\n\x81\n"_ba << u"中\n"_s + Escape(0x81) + Escape('\n');
    // A surrogate pair reaches the QString as a pair.
    QTest::newRow("UTF-8 beyond the BMP")
        << "UTF-8"_ba
        << "a\xF0\x9F\x98\x80\xFF"_ba << u"a\U0001F600"_s + Escape(0xFF);
    QTest::newRow("nothing") << "GBK"_ba << QByteArray() << QString();
}

void ByteTextCodecTest::decodedTextIsAppendedToTheQString()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const ByteTextCodec codec(CodePageNamed(codePage));

    QCOMPARE(codec.Decode(ViewOf(bytes)), shown);
    QString appended = u"before"_s;
    codec.AppendDecoded(appended, ViewOf(bytes));
    QCOMPARE(appended, u"before"_s + shown);
    // Encoding must undo decoding byte for byte: '\n' gives CR LF again, while an escaped LF gives
    // the single byte 0A.
    QCOMPARE(BytesOf(codec.Encode(shown)), bytes);
}

void ByteTextCodecTest::decodingInPartsAppendsToTheQString()
{
    const ByteTextCodec codec(plenmor::CodePage::FromName("GBK"));
    QString shown = u"x"_s;
    // The cuts fall inside D6 D0 and inside CR LF, so both must be joined across parts.
    codec.AppendDecoded(shown, { "a\xD6", "\xD0\r", "\nb" });
    QCOMPARE(shown, u"xa中\nb"_s);
}

void ByteTextCodecTest::decodedLineHasItsOffsets()
{
    const ByteTextCodec codec(plenmor::CodePage::FromName("UTF-8"));
    QString shown = u"x"_s;
    // The 7 already there must survive, as offsets are appended too.
    std::vector<std::int32_t> offsets { 7 };
    codec.AppendDecodedLine(shown, offsets, "a\xF0\x9F\x98\x80\xFF");
    QCOMPARE(shown, u"xa\U0001F600"_s + Escape(0xFF));
    // After the 7: 'a' at byte 0, both halves of the pair at 1, FF at 5, and 6 for the line's end.
    // They count from the line's own start, not from the "x".
    QCOMPARE(offsets, (std::vector<std::int32_t> { 7, 0, 1, 1, 5, 6 }));
}

void ByteTextCodecTest::escapedLineHasItsOffsets()
{
    QString shown = u"x"_s;
    std::vector<std::int32_t> offsets;
    // No code page is involved, so even a valid GBK pair shows as two escapes.
    ByteTextCodec::AppendEscapedLine(shown, offsets, "\xD6\xD0");
    QCOMPARE(shown, u"x"_s + Escape(0xD6) + Escape(0xD0));
    QCOMPARE(offsets, (std::vector<std::int32_t> { 0, 1, 2 }));
}

// A view that starts inside a string and ends before its end is encoded as just that view.
void ByteTextCodecTest::encodingTakesAnyQStringView()
{
    const ByteTextCodec codec(plenmor::CodePage::FromName("GBK"));
    const QString text = u"中文\n"_s + Escape(0x81) + u"z"_s;
    // The slice holds 文, the break and the escape, without 中 and "z".
    QCOMPARE(BytesOf(codec.Encode(QStringView(text).sliced(1, 3))), "\xCE\xC4\r\n\x81"_ba);
    std::string bytes = "a";
    codec.AppendEncoded(bytes, QStringView(text).first(1));
    QCOMPARE(BytesOf(bytes), "a\xD6\xD0"_ba);
}

void ByteTextCodecTest::escapesAreToldInAQStringView()
{
    // U+1F441 is the pair D83D DC41: its low half lies in the escape range but is no escape.
    const QString text = u"\U0001F441"_s + Escape(0x41);
    // The whole text and an index are passed, since a low half can be told from an escape only by
    // the unit before it.
    QVERIFY(!ByteTextCodec::IsEscape(text, 1));
    QVERIFY(ByteTextCodec::IsEscape(text, 2));
    QCOMPARE(ByteTextCodec::EscapedByte(text[2]), 0x41);
}

void ByteTextCodecTest::textForAndFromTheClipboard()
{
    const ByteTextCodec codec(plenmor::CodePage::FromName("GBK"));
    const QByteArray bytes = "\xD6\xD0\r\na\rb\x81"_ba;
    const QString copied = u"中\r\na\rb"_s + Escape(0x81);

    QCOMPARE(ByteTextCodec::ToClipboard(codec.Decode(ViewOf(bytes))), copied);
    QCOMPARE(codec.DecodeForClipboard(ViewOf(bytes)), copied);
    // CR LF comes back as '\n', but the lone CR must become an escape to stay a byte of its own.
    QCOMPARE(codec.FromClipboard(copied), u"中\na"_s + Escape('\r') + u"b"_s + Escape(0x81));
    // The surrogate pair gives one '?', not two, and the break is kept.
    QCOMPARE(codec.ReplaceUnmappable(u"中\U0001F600\n"_s), u"中?\n"_s);
}

QTEST_GUILESS_MAIN(ByteTextCodecTest)
#include "ByteTextCodecTest.moc"
