// Shows a code page's bytes as Qt text and turns that text back into the very same bytes.
#pragma once

#include "document/base/CodePage.h"

#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The shown form of a text, as a Qt text view holds it:
// - a CR LF pair (found byte by byte, left to right) is a paragraph break, '\n';
// - every byte that cannot be shown as itself is an escape: the lone low surrogate U+DC00 + byte;
// - everything else is the code page's own decoding of the bytes.
// Encode(Decode(bytes)) == bytes for every byte sequence.
//
// A byte cannot be shown as itself when it is a CR or LF outside a CR LF pair, when it belongs
// to no sequence that decodes and encodes back to the same bytes, and when its sequence decodes
// to something a text view would take for a line break (U+2028, U+2029, U+FDD0, U+FDD1) or an
// escape. A code page without a converter is read byte for byte as Latin-1.
//
// One codec is used by one thread at a time (it keeps its converters and scratch space).
class ByteTextCodec {
public:
    explicit ByteTextCodec(const plenmor::CodePage& codePage);
    ByteTextCodec(const ByteTextCodec&) = delete;
    ByteTextCodec& operator=(const ByteTextCodec&) = delete;
    // A text area that changes its code page gives its codec a new one in place, so that what
    // refers to the codec keeps doing so.
    ByteTextCodec(ByteTextCodec&&) = default;
    ByteTextCodec& operator=(ByteTextCodec&&) = default;

    // The name of the converter in use, e.g. "GBK"; "ISO-8859-1" for a code page without one.
    QString ConverterName() const;

    // The name Qt's converters know the code page by: its own name, or for a bare Windows number
    // "cp" or "windows-" before it; Latin-1, which maps every byte to a character and back, when
    // Qt knows none of these.
    static QByteArray ConverterNameFor(const plenmor::CodePage& codePage);

    // The shown form of `bytes`.
    QString Decode(std::string_view bytes) const;
    void AppendDecoded(QString& shown, std::string_view bytes) const;
    // The shown form of the parts written one after the other, copying no more of them than the
    // lines that span from one part into the next.
    void AppendDecoded(QString& shown, std::initializer_list<std::string_view> parts) const;

    // The shown form of the bytes of one line (no CR LF pair among them), and for every UTF-16
    // unit appended the offset in `line` of the first byte of the character it belongs to;
    // `offsets` gets one more entry at the end, line.size(). Both halves of a surrogate pair get
    // the offset of their character, an escape that of its byte.
    void AppendDecodedLine(
        QString& shown, std::vector<std::int32_t>& offsets, std::string_view line) const;

    // Every byte of a line as its escape, with offsets as AppendDecodedLine gives them: what a
    // line shows when decoding it failed, which still shows and keeps every byte.
    static void AppendEscapedLine(
        QString& shown, std::vector<std::int32_t>& offsets, std::string_view line);

    // The length of the character that begins `rest` (not empty), at least 1. Where the code
    // page's structure agrees with the converter (see StructureAgrees), by that structure: a lead
    // byte with the byte after it, a UTF-8 sequence by its first byte, else one byte; the bytes
    // may still decode otherwise (an invalid pair is two escapes), this only says where
    // characters of valid text begin, so a text can be cut between them. Elsewhere the shortest
    // run of bytes that the converter decodes exactly, as a character is taken when looked at
    // on its own.
    std::size_t CharacterLengthAt(std::string_view rest) const;

    // The first position in [from, limit) (from >= 1) that begins a character whatever bytes come
    // before it, as the byte just before it tells: one that cannot lead a longer character (nor,
    // in GB18030, be the second byte of a four-byte one), or in UTF-8 a byte that is not a
    // continuation; where the structure does not agree with the converter, a byte the converter
    // takes for a character of its own and never for the second byte of one.
    // std::string_view::npos when no byte there tells.
    std::size_t SureCharacterStart(
        std::string_view bytes, std::size_t from, std::size_t limit) const;

    // Whether the code page's structure (its lead bytes, UTF-8's sequences, one byte a character
    // in a code page without lead bytes) tells where the converter's characters begin in every
    // text it decodes exactly. Found once per converter by asking it about every byte and pair
    // of bytes. EUC-KR is one where it does not: the text model gives it windows-949's lead
    // bytes, while its converter takes 0x81-0xA0 for characters of their own.
    bool StructureAgrees() const noexcept { return structureAgrees; }

    // Whether the unit at `index` is an escape, and the byte it stands for.
    static bool IsEscape(QStringView shown, qsizetype index);
    static unsigned char EscapedByte(QChar escape)
    {
        return static_cast<unsigned char>(escape.unicode() - kEscapeBase);
    }

    // The bytes of a shown text: '\n', U+2029 and U+2028 give CR LF, an escape gives its byte,
    // every other character its bytes in the code page, or "?" when the code page cannot hold it.
    std::string Encode(QStringView shown) const;
    void AppendEncoded(std::string& bytes, QStringView shown) const;

    // Typed text with "?" for every character the code page cannot hold; escapes, line and
    // paragraph separators are kept.
    QString ReplaceUnmappable(QStringView typed) const;

    // Pasted text in shown form: CR LF, U+2028 and U+2029 become paragraph breaks, a lone CR or
    // LF its escape, and a character the code page cannot hold "?".
    QString FromClipboard(QStringView pasted) const;

    // A shown text for the clipboard: paragraph breaks as CR LF, and the escapes of a lone CR or
    // LF as that character, so that pasting it back gives the same bytes.
    static QString ToClipboard(QStringView shown);

    // ToClipboard(Decode(bytes)) in one pass, without the shown form of the whole in between.
    QString DecodeForClipboard(std::string_view bytes) const;

    // Whether `bytes` ends with a whole character, so that bytes written after it decode the same
    // on their own as together with it. False for a text that ends with CR (an LF after it makes
    // a line break) or with a byte that may begin a longer character.
    bool EndsWithWholeCharacter(std::string_view bytes) const;

    static constexpr char16_t kEscapeBase = 0xDC00;

private:
    void AppendLine(
        QString& shown, std::string_view line, std::vector<std::int32_t>* offsets = nullptr) const;
    bool DecodesExactly(std::string_view piece) const;
    bool AppendIfExact(QString& shown, std::string_view piece) const;
    std::size_t StructuralLength(std::string_view rest) const;
    std::size_t ShortestExactLength(std::string_view rest) const;
    std::size_t AppendCharacterOrEscape(QString& shown, std::string_view rest) const;
    void AppendExactOffsets(std::vector<std::int32_t>& offsets, QStringView decoded,
        std::string_view piece, std::size_t base) const;
    bool AppendStructuralOffsets(std::vector<std::int32_t>& offsets, QStringView decoded,
        std::string_view piece, std::size_t base) const;
    void AppendEncodedOffsets(std::vector<std::int32_t>& offsets, QStringView decoded,
        std::string_view piece, std::size_t base) const;
    std::size_t PieceEnd(std::string_view line, std::size_t start, std::size_t limit) const;
    void AppendRun(std::string& bytes, QStringView run) const;
    bool AppendRunIfExact(std::string& bytes, QStringView run) const;
    bool IsExact(QStringView text) const;
    bool AsciiDecodesToItself() const;

    plenmor::CodePage codePage;
    QByteArray converterName;
    bool fourByteForms; // GB18030: a lead byte followed by a digit begins a four-byte character
    bool utf8;
    bool asciiIsItself; // every ASCII byte but CR and LF decodes to the same character and back
    bool structureAgrees; // see StructureAgrees()
    // Where the structure does not agree: the bytes after which a character surely begins.
    std::bitset<256> endsCharacter;
    mutable QStringDecoder decoder;
    mutable QStringEncoder encoder;
    mutable QString scratchText;
    mutable std::string scratchBytes;
};
