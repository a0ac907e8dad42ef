// Shows a code page's bytes as Qt text and turns that text back into the very same bytes: Qt's
// strings over the text model's rule of what the bytes show (plenmor::ShownText).
#include "ByteTextCodec.h"

namespace {

std::u16string_view UnitsOf(QStringView text)
{
    return std::u16string_view(text.utf16(), static_cast<std::size_t>(text.size()));
}

// Shown text appended straight to a QString.
class QStringSink final : public plenmor::ShownTextSink {
public:
    explicit QStringSink(QString& text)
        : text(text)
    {
    }

    void Append(std::u16string_view units) override
    {
        // Escapes and single characters come one at a time: they are appended as such.
        if (units.size() == 1)
            text.append(QChar(units.front()));
        else
            text.append(QStringView(units.data(), static_cast<qsizetype>(units.size())));
    }

    void Reserve(std::size_t units) override
    {
        text.reserve(text.size() + static_cast<qsizetype>(units));
    }

private:
    QString& text;
};

} // namespace

ByteTextCodec::ByteTextCodec(const plenmor::CodePage& codePage)
    : rule(codePage)
{
}

QString ByteTextCodec::ConverterName() const
{
    return QString::fromStdString(rule.ConverterName());
}

QByteArray ByteTextCodec::ConverterNameFor(const plenmor::CodePage& codePage)
{
    return QByteArray::fromStdString(plenmor::ShownText::ConverterNameFor(codePage));
}

QString ByteTextCodec::Decode(std::string_view bytes) const
{
    QString shown;
    // Decoded text never has more UTF-16 units than bytes in the code pages we meet.
    shown.reserve(static_cast<qsizetype>(bytes.size()));
    AppendDecoded(shown, bytes);
    return shown;
}

void ByteTextCodec::AppendDecoded(QString& shown, std::string_view bytes) const
{
    QStringSink sink(shown);
    rule.AppendDecoded(sink, bytes);
}

void ByteTextCodec::AppendDecoded(
    QString& shown, std::initializer_list<std::string_view> parts) const
{
    QStringSink sink(shown);
    rule.AppendDecoded(sink, parts);
}

void ByteTextCodec::AppendDecodedLine(
    QString& shown, std::vector<std::int32_t>& offsets, std::string_view line) const
{
    QStringSink sink(shown);
    rule.AppendDecodedLine(sink, offsets, line);
}

void ByteTextCodec::AppendEscapedLine(
    QString& shown, std::vector<std::int32_t>& offsets, std::string_view line)
{
    QStringSink sink(shown);
    plenmor::ShownText::AppendEscapedLine(sink, offsets, line);
}

bool ByteTextCodec::IsEscape(QStringView shown, qsizetype index)
{
    return plenmor::ShownText::IsEscape(UnitsOf(shown), static_cast<std::size_t>(index));
}

std::string ByteTextCodec::Encode(QStringView shown) const { return rule.Encode(UnitsOf(shown)); }

void ByteTextCodec::AppendEncoded(std::string& bytes, QStringView shown) const
{
    rule.AppendEncoded(bytes, UnitsOf(shown));
}

QString ByteTextCodec::ReplaceUnmappable(QStringView typed) const
{
    QString shown;
    QStringSink sink(shown);
    rule.AppendReplacingUnmappable(sink, UnitsOf(typed));
    return shown;
}

QString ByteTextCodec::FromClipboard(QStringView pasted) const
{
    QString shown;
    QStringSink sink(shown);
    rule.AppendFromClipboard(sink, UnitsOf(pasted));
    return shown;
}

QString ByteTextCodec::ToClipboard(QStringView shown)
{
    QString text;
    QStringSink sink(text);
    plenmor::ShownText::AppendToClipboard(sink, UnitsOf(shown));
    return text;
}

QString ByteTextCodec::DecodeForClipboard(std::string_view bytes) const
{
    QString text;
    QStringSink sink(text);
    rule.AppendDecodedForClipboard(sink, bytes);
    return text;
}
