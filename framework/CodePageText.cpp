// Texts in the code page as the user sees them: code-page bytes to Qt strings and back.
#include "CodePageText.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace {

QByteArrayView ViewOf(std::string_view bytes)
{
    return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The bytes of `text` in the code page when they read back as the same text; nothing otherwise
// (converters substitute characters they cannot hold, each with its own byte).
std::optional<QByteArray> ExactBytes(QStringView text, const char* codePageName)
{
    QStringEncoder encoder(codePageName);
    const QByteArray bytes = encoder.encode(text);
    QStringDecoder decoder(codePageName);
    const QString readBack = decoder.decode(bytes);
    if (encoder.hasError() || decoder.hasError() || readBack != text)
        return std::nullopt;
    return bytes;
}

qsizetype CharacterLength(QStringView text, qsizetype index)
{
    const bool pair = text[index].isHighSurrogate() && index + 1 < text.size()
        && text[index + 1].isLowSurrogate();
    return pair ? 2 : 1;
}

} // namespace

QString FromCodePage(std::string_view bytes, const plenmor::CodePage& codePage)
{
    QStringDecoder decoder(codePage.Name().c_str());
    if (!decoder.isValid())
        return QString::fromLatin1(ViewOf(bytes));
    return decoder.decode(ViewOf(bytes));
}

std::string ToCodePage(QStringView text, const plenmor::CodePage& codePage)
{
    const char* name = codePage.Name().c_str();
    if (!QStringEncoder(name).isValid())
        return text.toUtf8().toStdString();
    if (const auto whole = ExactBytes(text, name))
        return whole->toStdString();
    // Some character does not fit: go one character at a time and put "?" for each that does
    // not.
    std::string bytes;
    for (qsizetype index = 0; index < text.size();) {
        const qsizetype length = CharacterLength(text, index);
        if (const auto encoded = ExactBytes(text.mid(index, length), name))
            bytes.append(encoded->constData(), static_cast<std::size_t>(encoded->size()));
        else
            bytes.push_back('?');
        index += length;
    }
    return bytes;
}
