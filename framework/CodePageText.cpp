// Texts in the code page as the user sees them: code-page bytes to Qt strings and back.
#include "CodePageText.h"

#include "ByteTextCodec.h"

// Read by the byte codec, whose converters are the text model's (Qt lacks some code pages they
// hold): a byte it shows as an escape is no character of the code page here, but for a lone CR
// or LF, which the codec keeps apart from a line break of the document and a message shows as one.
QString FromCodePage(std::string_view bytes, const plenmor::CodePage& codePage)
{
    QString text = ByteTextCodec(codePage).Decode(bytes);
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (!ByteTextCodec::IsEscape(text, index))
            continue;
        const unsigned char byte = ByteTextCodec::EscapedByte(text[index]);
        text[index] = byte == '\r' || byte == '\n' ? QChar(u'\n') : QChar::ReplacementCharacter;
    }
    return text;
}

std::string ToCodePage(QStringView text, const plenmor::CodePage& codePage)
{
    return ByteTextCodec(codePage).Encode(text);
}
