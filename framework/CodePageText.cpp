// Texts in the code page as the user sees them: code-page bytes to Qt strings and back.
#include "CodePageText.h"

#include "ByteTextCodec.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

QString FromCodePage(std::string_view bytes, const plenmor::CodePage& codePage)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder decoder(ByteTextCodec::ConverterNameFor(codePage).constData());
    return decoder.decode(view);
}

std::string FileNameInCodePage(std::string_view fileName, const plenmor::CodePage& codePage)
{
    const QByteArray name(fileName.data(), static_cast<qsizetype>(fileName.size()));
    return ToCodePage(QFile::decodeName(name), codePage);
}

std::string ToCodePage(QStringView text, const plenmor::CodePage& codePage)
{
    return ByteTextCodec(codePage).Encode(text);
}
