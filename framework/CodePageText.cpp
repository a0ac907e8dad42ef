// Texts in the code page as the user sees them: code-page bytes to Qt strings and back.
#include "CodePageText.h"

#include "ByteTextCodec.h"


// Read by the byte codec, whose converters are the text model's (Qt lacks some code pages they
// hold): a byte it shows as an escape is no character of the code page here.
QString FromCodePage(std::string_view bytes, const plenmor::CodePage& codePage)
{
    QString text = ByteTextCodec(codePage).Decode(bytes);
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (ByteTextCodec::IsEscape(text, index))
            text[index] = QChar::ReplacementCharacter;
    }
    return text;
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
