// Texts in the code page as the user sees them: code-page bytes to Qt strings and back.
#include "CodePageText.h"

#include "ByteTextCodec.h"

#include <QByteArray>
#include <QStringDecoder>

QString FromCodePage(std::string_view bytes, const plenmor::CodePage& codePage)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder decoder(ByteTextCodec::ConverterNameFor(codePage).constData());
    return decoder.decode(view);
}

// The codec gives back every byte it decoded, so a name shown in its own code page keeps its
// bytes, whether they are characters of it or not.
std::string FileNameInCodePage(std::string_view fileName, const plenmor::CodePage& namesCodePage,
    const plenmor::CodePage& codePage)
{
    return ToCodePage(ByteTextCodec(namesCodePage).Decode(fileName), codePage);
}

std::string ToCodePage(QStringView text, const plenmor::CodePage& codePage)
{
    return ByteTextCodec(codePage).Encode(text);
}
