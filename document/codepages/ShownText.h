// What a code page's bytes show as text (UTF-16), and that text turned back into the very same
// bytes.
#pragma once

#include "document/base/CodePage.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plenmor {

// Where shown text is written: the caller's own string, of whatever type, so that the text is
// written once, into the place it is wanted. Units come in whole characters: a surrogate pair is
// never split between two calls.
class ShownTextSink {
public:
    virtual void Append(std::u16string_view units) = 0;
    // About `units` more units are coming; a string may make room for them at once.
    virtual void Reserve(std::size_t /*units*/) { }

protected:
    ~ShownTextSink() = default;
};

// A sink that appends to a std::u16string.
class U16StringSink final : public ShownTextSink {
public:
    explicit U16StringSink(std::u16string& text)
        : text(text)
    {
    }
    void Append(std::u16string_view units) override { text.append(units); }
    void Reserve(std::size_t units) override { text.reserve(text.size() + units); }

private:
    std::u16string& text;
};

// The shown form of a text, as a text view holds it:
// - a CR LF pair (found byte by byte, left to right) is a paragraph break, '\n';
// - every byte that cannot be shown as itself is an escape: the lone low surrogate U+DC00 + byte;
// - everything else is the code page's own decoding of the bytes, by ICU's converter of the code
//   page (named as CodePageConverter names it).
// Encode(Decode(bytes)) == bytes for every byte sequence.
//
// A byte cannot be shown as itself when it is a CR or LF outside a CR LF pair, when it belongs
// to no sequence that decodes and encodes back to the same bytes, and when its sequence decodes
// to something a text view would take for a line break (U+2028, U+2029, U+FDD0, U+FDD1) or an
// escape. A code page without a converter is read byte for byte as Latin-1.
//
// Shown text is UTF-16, and its lengths and indexes count UTF-16 units. One object is used by one
// thread at a time (it keeps its converter and scratch space).
class ShownText {
public:
    explicit ShownText(const CodePage& codePage);
    ~ShownText();
    ShownText(const ShownText&) = delete;
    ShownText& operator=(const ShownText&) = delete;
    ShownText(ShownText&&) noexcept;
    ShownText& operator=(ShownText&&) noexcept;

    // ICU's own name of the converter in use ("windows-936-2000" for GBK); "ISO-8859-1" for a
    // code page without one.
    const std::string& ConverterName() const noexcept { return converterName; }

    // ICU's own name of the converter a code page is shown with, as ConverterName() gives it:
    // two code pages with one converter read every byte alike, whatever names they go by.
    static std::string ConverterNameFor(const CodePage& codePage);

    // The shown form of `bytes`.
    std::u16string Decode(std::string_view bytes) const;
    void AppendDecoded(ShownTextSink& shown, std::string_view bytes) const;
    // The shown form of the parts written one after the other, copying no more of them than the
    // lines that span from one part into the next.
    void AppendDecoded(ShownTextSink& shown, std::initializer_list<std::string_view> parts) const;

    // The shown form of the bytes of one line (no CR LF pair among them), and for every UTF-16
    // unit appended the offset in `line` of the first byte of the character it belongs to;
    // `offsets` gets one more entry at the end, line.size(). Both halves of a surrogate pair get
    // the offset of their character, an escape that of its byte.
    void AppendDecodedLine(
        ShownTextSink& shown, std::vector<std::int32_t>& offsets, std::string_view line) const;

    // Every byte of a line as its escape, with offsets as AppendDecodedLine gives them: what a
    // line shows when decoding it failed, which still shows and keeps every byte.
    static void AppendEscapedLine(
        ShownTextSink& shown, std::vector<std::int32_t>& offsets, std::string_view line);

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

    // Whether the unit at `index` is an escape (a low surrogate of the escape range that is not
    // the second half of a pair), and the byte it stands for.
    static bool IsEscape(std::u16string_view shown, std::size_t index);
    static unsigned char EscapedByte(char16_t escape)
    {
        return static_cast<unsigned char>(escape - kEscapeBase);
    }

    // The bytes of a shown text: '\n', U+2029 and U+2028 give CR LF, an escape gives its byte,
    // every other character its bytes in the code page, or "?" when the code page cannot hold it.
    std::string Encode(std::u16string_view shown) const;
    void AppendEncoded(std::string& bytes, std::u16string_view shown) const;

    // Typed text with "?" for every character the code page cannot hold; escapes, line and
    // paragraph separators are kept.
    std::u16string ReplaceUnmappable(std::u16string_view typed) const;
    void AppendReplacingUnmappable(ShownTextSink& shown, std::u16string_view typed) const;

    // Pasted text in shown form: CR LF, U+2028 and U+2029 become paragraph breaks, a lone CR or
    // LF its escape, and a character the code page cannot hold "?".
    std::u16string FromClipboard(std::u16string_view pasted) const;
    void AppendFromClipboard(ShownTextSink& shown, std::u16string_view pasted) const;

    // A shown text for the clipboard: paragraph breaks as CR LF, and the escapes of a lone CR or
    // LF as that character, so that pasting it back gives the same bytes.
    static std::u16string ToClipboard(std::u16string_view shown);
    static void AppendToClipboard(ShownTextSink& text, std::u16string_view shown);

    // ToClipboard(Decode(bytes)) in one pass, without the shown form of the whole in between.
    std::u16string DecodeForClipboard(std::string_view bytes) const;
    void AppendDecodedForClipboard(ShownTextSink& text, std::string_view bytes) const;

    // Whether `bytes` ends with a whole character, so that bytes written after it decode the same
    // on their own as together with it. False for a text that ends with CR (an LF after it makes
    // a line break) or with a byte that may begin a longer character.
    bool EndsWithWholeCharacter(std::string_view bytes) const;

    static constexpr char16_t kEscapeBase = 0xDC00;

private:
    class Converter;
    // What AppendCharacterOrEscape took from the bytes and gave to the shown text.
    struct Taken {
        std::size_t bytes;
        std::size_t units;
    };

    void AppendLine(ShownTextSink& shown, std::string_view line,
        std::vector<std::int32_t>* offsets = nullptr) const;
    bool DecodesExactly(std::string_view piece) const;
    std::size_t StructuralLength(std::string_view rest) const;
    std::size_t ShortestExactLength(std::string_view rest) const;
    Taken AppendCharacterOrEscape(ShownTextSink& shown, std::string_view rest) const;
    void AppendExactOffsets(std::vector<std::int32_t>& offsets, std::u16string_view decoded,
        std::string_view piece, std::size_t base) const;
    bool AppendStructuralOffsets(std::vector<std::int32_t>& offsets, std::u16string_view decoded,
        std::string_view piece, std::size_t base) const;
    void AppendEncodedOffsets(std::vector<std::int32_t>& offsets, std::u16string_view decoded,
        std::string_view piece, std::size_t base) const;
    std::size_t PieceEnd(std::string_view line, std::size_t start, std::size_t limit) const;
    void AppendRun(std::string& bytes, std::u16string_view run) const;
    bool AppendRunIfExact(std::string& bytes, std::u16string_view run) const;
    bool IsExact(std::u16string_view text) const;
    bool AsciiDecodesToItself() const;

    CodePage codePage;
    std::unique_ptr<Converter> converter; // invariant: never empty but after a move
    std::string converterName;
    bool fourByteForms; // GB18030: a lead byte followed by a digit begins a four-byte character
    bool utf8;
    bool asciiIsItself; // every ASCII byte but CR and LF decodes to the same character and back
    bool structureAgrees; // see StructureAgrees()
    // Where the structure does not agree: the bytes after which a character surely begins.
    std::bitset<256> endsCharacter;
};

} // namespace plenmor
