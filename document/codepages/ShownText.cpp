// What a code page's bytes show as text (UTF-16), and that text turned back into the very same
// bytes.
#include "ShownText.h"

#include "CodePageConverter.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace plenmor {

namespace {

    constexpr char16_t kLineSeparator = 0x2028;
    constexpr char16_t kParagraphSeparator = 0x2029;
    // Frame markers: a rich text document (Qt's among them) turns them into block breaks.
    constexpr char16_t kFrameStart = 0xFDD0;
    constexpr char16_t kFrameEnd = 0xFDD1;
    constexpr char16_t kEscapeBase = ShownText::kEscapeBase;

    // Bytes are decoded in pieces of at most this many bytes, and text encoded in pieces of at
    // most this many units, so that the scratch space stays small however long a line is.
    constexpr std::size_t kLargestPiece = 64 * 1024;
    constexpr std::size_t kLargestRun = 64 * 1024;
    // A piece that does not decode exactly is halved until it is this small; below that the
    // bytes are taken one character at a time.
    constexpr std::size_t kSmallestPiece = 8;
    // No code page we meet has longer characters (UTF-8 and GB18030 go up to four bytes).
    constexpr std::size_t kLongestCharacter = 4;

    bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
    bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

    bool IsEscapeCode(char16_t unit) { return unit >= kEscapeBase && unit <= kEscapeBase + 0xFF; }

    // An escape is a low surrogate in the escape range that is not the second half of a pair.
    bool IsEscapeAt(std::u16string_view text, std::size_t index)
    {
        return IsEscapeCode(text[index]) && (index == 0 || !IsHighSurrogate(text[index - 1]));
    }

    bool IsBreakCharacter(char16_t unit)
    {
        return unit == u'\n' || unit == kParagraphSeparator || unit == kLineSeparator;
    }

    // The escape of a lone CR or LF: the clipboard holds it as that character, so that pasting it
    // back gives the same byte.
    bool IsCopiedAsCharacter(std::u16string_view text, std::size_t index)
    {
        const char16_t unit = text[index];
        return (unit == kEscapeBase + u'\r' || unit == kEscapeBase + u'\n')
            && IsEscapeAt(text, index);
    }

    char16_t EscapeOf(unsigned char byte) { return static_cast<char16_t>(kEscapeBase + byte); }

    void AppendUnit(ShownTextSink& shown, char16_t unit)
    {
        shown.Append(std::u16string_view(&unit, 1));
    }

    // Characters that decoded text may not hold, because a text view would not keep them as they
    // are or would read them as escapes.
    bool HasReservedCharacter(std::u16string_view text)
    {
        for (std::size_t index = 0; index < text.size(); ++index) {
            const char16_t unit = text[index];
            if (unit == u'\r' || unit == u'\n' || unit == kLineSeparator
                || unit == kParagraphSeparator || unit == kFrameStart || unit == kFrameEnd
                || IsEscapeAt(text, index))
                return true;
        }
        return false;
    }

    // A character the code page holds but a text view cannot (the frame markers) is shown as the
    // escapes of its bytes; one the code page cannot hold either is "?".
    void AppendHeldAsEscapes(ShownTextSink& shown, const std::string& bytes)
    {
        if (bytes == "?") {
            AppendUnit(shown, u'?');
            return;
        }
        for (const char byte : bytes)
            AppendUnit(shown, EscapeOf(static_cast<unsigned char>(byte)));
    }

    std::size_t CharacterLength(std::u16string_view text, std::size_t index)
    {
        const bool pair = IsHighSurrogate(text[index]) && index + 1 < text.size()
            && IsLowSurrogate(text[index + 1]);
        return pair ? 2 : 1;
    }

    std::string NameOf(const IcuConverter& converter)
    {
        UErrorCode error = U_ZERO_ERROR;
        const char* const name = ucnv_getName(converter.get(), &error);
        return U_SUCCESS(error) && name != nullptr ? name : "";
    }

    bool SameNameIgnoringCase(std::string_view first, std::string_view second)
    {
        return std::equal(
            first.begin(), first.end(), second.begin(), second.end(), [](char one, char other) {
                return std::toupper(static_cast<unsigned char>(one))
                    == std::toupper(static_cast<unsigned char>(other));
            });
    }

    // The converter a code page is shown with: its own, or Latin-1, which maps every byte to a
    // character and back, when ICU has none.
    IcuConverter OpenShowingConverter(const CodePage& codePage)
    {
        IcuConverter converter = OpenIcuConverter(codePage.Name());
        if (!converter)
            converter = OpenIcuConverter("ISO-8859-1");
        if (!converter)
            throw std::runtime_error("ICU has no converter for ISO-8859-1");
        return converter;
    }

    // Every failure stops a conversion, so that a text either converts exactly or not at all.
    void StopOnEveryFailure(UConverter* converter)
    {
        UErrorCode error = U_ZERO_ERROR;
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
        ucnv_setFromUCallBack(
            converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    }

    // UTF-16 units in room that only grows, so that decoding a piece does not clear its room
    // first.
    class Units {
    public:
        std::u16string_view View() const noexcept { return { room.data(), length }; }
        char16_t* Room(std::size_t size)
        {
            if (room.size() < size)
                room.resize(size);
            return room.data();
        }
        void SetLength(std::size_t units) noexcept { length = units; }

    private:
        std::u16string room;
        std::size_t length = 0; // invariant: length <= room.size()
    };

    // Whether `bytes` (not empty) are ASCII but NUL, CR and LF: in a code page where each of
    // them decodes to itself and back (ShownText's asciiIsItself), so do they all together, and
    // no converter need be asked.
    bool IsPlainAscii(std::string_view bytes)
    {
        return !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](char byte) {
            const auto code = static_cast<unsigned char>(byte);
            return code >= 1 && code < 0x80 && code != '\r' && code != '\n';
        });
    }

    void WidenInto(std::string_view bytes, Units& text)
    {
        char16_t* const units = text.Room(bytes.size());
        std::copy(bytes.begin(), bytes.end(), units);
        text.SetLength(bytes.size());
    }

    // Decodes `bytes` whole into `text` with `converter`, which starts and is left without state
    // from earlier texts; false when a failure stopped it. Without `flush`, a character cut at
    // the end is dropped. A conversion flushed to its end leaves the converter reset, so it is
    // reset only where one did not (some tenth of the time taken where characters are looked at
    // one by one).
    bool DecodeWhole(UConverter* converter, std::string_view bytes, Units& text, bool flush)
    {
        // Legacy code pages give at most two units a byte; more only for a rare character of
        // several code points, for which the room is made larger.
        std::size_t room = 2 * bytes.size() + 8;
        for (;;) {
            char16_t* const begin = text.Room(room);
            UChar* target = begin;
            const char* source = bytes.data();
            UErrorCode error = U_ZERO_ERROR;
            ucnv_toUnicode(converter, &target, begin + room, &source, bytes.data() + bytes.size(),
                nullptr, flush, &error);
            if (U_FAILURE(error) || !flush)
                ucnv_resetToUnicode(converter);
            if (error == U_BUFFER_OVERFLOW_ERROR) {
                room *= 2;
                continue;
            }
            text.SetLength(U_SUCCESS(error) ? static_cast<std::size_t>(target - begin) : 0);
            return U_SUCCESS(error);
        }
    }

    // Appends the bytes of `text` to `bytes` with `converter`, which starts and is left without
    // state from earlier texts; false, and `bytes` as it was, when a failure stopped it.
    bool AppendEncodedWhole(UConverter* converter, std::u16string_view text, std::string& bytes)
    {
        const std::size_t start = bytes.size();
        std::size_t room = static_cast<std::size_t>(
            UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(converter)));
        for (;;) {
            bytes.resize(start + room);
            char* target = bytes.data() + start;
            const UChar* source = text.data();
            UErrorCode error = U_ZERO_ERROR;
            ucnv_fromUnicode(converter, &target, bytes.data() + bytes.size(), &source,
                text.data() + text.size(), nullptr, true, &error);
            if (U_FAILURE(error))
                ucnv_resetFromUnicode(converter);
            if (error == U_BUFFER_OVERFLOW_ERROR) {
                room *= 2;
                continue;
            }
            if (U_FAILURE(error)) {
                bytes.resize(start);
                return false;
            }
            bytes.resize(static_cast<std::size_t>(target - bytes.data()));
            return true;
        }
    }

    // What a code page's converter does with every byte and pair of bytes, held against the code
    // page's structure.
    struct ConverterFacts {
        bool structureAgrees = false;
        // Bytes the converter takes for a character of their own and never for the second byte
        // of one, so that a character begins after them whatever came before.
        std::bitset<256> endsCharacter;
    };

    // Asks a converter about one or two bytes at a time, in buffers of its own: it is asked some
    // 30,000 times. Decoding substitutes what it cannot read and drops a character cut at the
    // end, so that the code points counted are those a reader of the bytes would see.
    class ConverterQuestions {
    public:
        explicit ConverterQuestions(const CodePage& codePage)
            : converter(OpenShowingConverter(codePage))
        {
            UErrorCode error = U_ZERO_ERROR;
            ucnv_setFromUCallBack(
                converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
        }

        // The number of code points `bytes` decode to, whatever they encode back to.
        int CodePoints(std::string_view bytes)
        {
            UChar* target = text.data();
            const char* source = bytes.data();
            UErrorCode error = U_ZERO_ERROR;
            ucnv_toUnicode(converter.get(), &target, text.data() + text.size(), &source,
                bytes.data() + bytes.size(), nullptr, false, &error);
            // What a character cut at the end left in the converter is dropped.
            ucnv_resetToUnicode(converter.get());
            units = U_SUCCESS(error) ? static_cast<std::size_t>(target - text.data()) : 0;
            const std::u16string_view decoded(text.data(), units);
            int codePoints = 0;
            for (std::size_t index = 0; index < units; index += CharacterLength(decoded, index))
                ++codePoints;
            return codePoints;
        }

        // Whether what CodePoints() last decoded encodes back to `bytes`.
        bool EncodesBack(std::string_view bytes)
        {
            if (units == 0)
                return false;
            back.clear();
            return AppendEncodedWhole(
                       converter.get(), std::u16string_view(text.data(), units), back)
                && back == bytes;
        }

    private:
        IcuConverter converter;
        std::array<char16_t, 16> text;
        std::size_t units = 0;
        std::string back;
    };

    // Asks the converter about every byte alone and every pair of bytes that begins with a byte
    // that is not a character of its own. This relies on what holds for the table-driven
    // converters of the code pages we meet: a byte that decodes by itself never leads a longer
    // character. The structure agrees when every ASCII byte is a character of its own, the
    // converter takes no lead byte for a character of its own, no other byte for the start of a
    // longer one, and every pair that begins with a lead byte (not followed by NUL, nor in GB18030
    // by a digit, which begins four bytes) for one code point. Characters of three bytes, which no
    // code page of a known structure has, are not looked for: the offsets of a piece are checked
    // against its length where the structure is used. Only where the structure does not agree are
    // all pairs encoded back, to find the bytes that end a character.
    ConverterFacts AskConverter(const CodePage& codePage, bool fourByteForms, bool asciiIsItself)
    {
        ConverterQuestions converter(codePage);
        std::bitset<256> single;
        for (int byte = 0; byte < 256; ++byte) {
            const char bytes[] = { static_cast<char>(byte) };
            const std::string_view view(bytes, 1);
            single[static_cast<std::size_t>(byte)] = (byte < 0x80 && asciiIsItself)
                || (converter.CodePoints(view) == 1 && converter.EncodesBack(view));
        }
        const auto askPairs = [&](bool everyPair, std::bitset<256>& trails) {
            bool agrees = true;
            for (int first = 0; first < 0x100; ++first) {
                const bool lead = codePage.IsLeadByte(static_cast<unsigned char>(first));
                if (single[static_cast<std::size_t>(first)]) {
                    agrees = agrees && !lead;
                    continue;
                }
                agrees = agrees && first >= 0x80;
                for (int second = 0; second < 0x100; ++second) {
                    const bool digit = second >= '0' && second <= '9';
                    if (fourByteForms && lead && digit)
                        continue;
                    const char bytes[] = { static_cast<char>(first), static_cast<char>(second) };
                    const std::string_view view(bytes, 2);
                    const int codePoints = converter.CodePoints(view);
                    // One code point after a lead byte is what the structure says, exact or not.
                    const bool asStructured = lead && codePoints == 1 && second != 0;
                    if (codePoints == 0 || (asStructured && !everyPair)
                        || !converter.EncodesBack(view))
                        continue;
                    trails.set(static_cast<std::size_t>(second));
                    agrees = agrees && asStructured;
                }
            }
            return agrees;
        };
        ConverterFacts facts;
        std::bitset<256> trails;
        facts.structureAgrees = askPairs(false, trails);
        if (!facts.structureAgrees) {
            askPairs(true, trails);
            facts.endsCharacter = single & ~trails;
        }
        return facts;
    }

    // The facts of a converter and structure, asked for once in a process (some milliseconds).
    ConverterFacts FactsOf(const std::string& converterName, const CodePage& codePage,
        bool fourByteForms, bool asciiIsItself)
    {
        std::string key = converterName;
        for (int index = 0; index < codePage.LeadRangeCount(); ++index) {
            key += ' ';
            key += std::to_string(codePage.LeadRange(index).first) + '-'
                + std::to_string(codePage.LeadRange(index).last);
        }
        static std::mutex mutex;
        static std::map<std::string, ConverterFacts> known;
        const std::lock_guard lock(mutex);
        const auto found = known.find(key);
        if (found != known.end())
            return found->second;
        return known.emplace(key, AskConverter(codePage, fourByteForms, asciiIsItself))
            .first->second;
    }

    // Passes shown text on with the escapes of a lone CR or LF turned into that character, as the
    // clipboard holds them. Units come in whole characters, so a pair never spans two calls.
    class ClipboardSink final : public ShownTextSink {
    public:
        explicit ClipboardSink(ShownTextSink& text)
            : text(text)
        {
        }

        void Append(std::u16string_view units) override
        {
            std::size_t runStart = 0;
            for (std::size_t index = 0; index < units.size(); ++index) {
                if (!IsCopiedAsCharacter(units, index))
                    continue;
                text.Append(units.substr(runStart, index - runStart));
                AppendUnit(text, static_cast<char16_t>(units[index] - kEscapeBase));
                runStart = index + 1;
            }
            if (runStart < units.size())
                text.Append(units.substr(runStart));
        }

    private:
        ShownTextSink& text;
    };

} // namespace

// ICU's converter of the code page, asked one text at a time with nothing carried from one to the
// next, and the scratch space of the questions. Every failure (bytes that are no character, a
// character cut at the end, a character the code page cannot hold) stops a conversion, so a text
// converts either exactly or not at all.
class ShownText::Converter {
public:
    explicit Converter(IcuConverter icu)
        : icu(std::move(icu))
    {
        StopOnEveryFailure(this->icu.get());
    }

    // Decodes `bytes` whole into `text`; false when any of them cannot be decoded.
    bool Decode(std::string_view bytes, Units& text)
    {
        return DecodeWhole(icu.get(), bytes, text, true);
    }

    // Appends the bytes of `text` to `bytes`; false, and `bytes` as it was, when the code page
    // cannot hold all of it.
    bool AppendEncoded(std::u16string_view text, std::string& bytes)
    {
        return AppendEncodedWhole(icu.get(), text, bytes);
    }

    const IcuConverter& Icu() const noexcept { return icu; }

    Units pieceText; // what DecodesExactly decoded
    Units backText; // AppendRunIfExact's decoding of what it wrote
    std::string backBytes; // DecodesExactly's encoding of what it decoded
    std::string groupBytes; // AppendEncodedOffsets' bytes of a group of characters

private:
    IcuConverter icu;
};

std::string ShownText::ConverterNameFor(const CodePage& codePage)
{
    return NameOf(OpenShowingConverter(codePage));
}

ShownText::ShownText(const CodePage& codePage)
    : codePage(codePage)
    , converter(std::make_unique<Converter>(OpenShowingConverter(codePage)))
    , converterName(NameOf(converter->Icu()))
    , fourByteForms(SameNameIgnoringCase(converterName, "GB18030"))
    , utf8(ucnv_getType(converter->Icu().get()) == UCNV_UTF8)
    , asciiIsItself(false)
    , structureAgrees(false)
{
    asciiIsItself = AsciiDecodesToItself();
    if (utf8) {
        // ICU's UTF-8 converter takes exactly the well-formed sequences.
        structureAgrees = true;
    } else {
        const ConverterFacts facts = FactsOf(converterName, codePage, fourByteForms, asciiIsItself);
        structureAgrees = facts.structureAgrees;
        endsCharacter = facts.endsCharacter;
    }
}

ShownText::~ShownText() = default;
ShownText::ShownText(ShownText&&) noexcept = default;
ShownText& ShownText::operator=(ShownText&&) noexcept = default;

// Whether every ASCII byte but CR and LF decodes on its own to the same character and back, so
// that such a byte needs no converter call where bytes are looked at one by one.
bool ShownText::AsciiDecodesToItself() const
{
    for (int code = 1; code < 0x80; ++code) {
        if (code == '\r' || code == '\n')
            continue;
        const char byte = static_cast<char>(code);
        const char16_t character = static_cast<char16_t>(code);
        if (!DecodesExactly(std::string_view(&byte, 1))
            || converter->pieceText.View() != std::u16string_view(&character, 1))
            return false;
    }
    return true;
}

std::u16string ShownText::Decode(std::string_view bytes) const
{
    std::u16string shown;
    // Decoded text never has more UTF-16 units than bytes in the code pages we meet.
    shown.reserve(bytes.size());
    U16StringSink sink(shown);
    AppendDecoded(sink, bytes);
    return shown;
}

void ShownText::AppendDecoded(ShownTextSink& shown, std::string_view bytes) const
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t lineBreak = bytes.find("\r\n", start);
        if (lineBreak == std::string_view::npos) {
            AppendLine(shown, bytes.substr(start));
            return;
        }
        AppendLine(shown, bytes.substr(start, lineBreak - start));
        AppendUnit(shown, u'\n');
        start = lineBreak + 2;
    }
}

// A CR LF is a break wherever it stands (two pairs cannot overlap), so the text may be cut after
// any CR LF and the pieces decoded on their own.
void ShownText::AppendDecoded(
    ShownTextSink& shown, std::initializer_list<std::string_view> parts) const
{
    constexpr auto npos = std::string_view::npos;
    std::string spanning; // the start of a line that goes on in a later part
    std::size_t remaining = parts.size();
    for (std::string_view part : parts) {
        const bool last = --remaining == 0;
        if (!spanning.empty()) {
            std::size_t lineEnd = part.size();
            if (spanning.back() == '\r' && part.starts_with('\n'))
                lineEnd = 1;
            else if (const std::size_t lineBreak = part.find("\r\n"); lineBreak != npos)
                lineEnd = lineBreak + 2;
            spanning.append(part.substr(0, lineEnd));
            part.remove_prefix(lineEnd);
            if (part.empty() && !last)
                continue;
            AppendDecoded(shown, spanning);
            spanning.clear();
        }
        std::size_t cut = part.size();
        if (!last) {
            const std::size_t lastBreak = part.rfind("\r\n");
            cut = lastBreak == npos ? 0 : lastBreak + 2;
        }
        AppendDecoded(shown, part.substr(0, cut));
        spanning.assign(part.substr(cut));
    }
}

// Decodes a line (bytes without CR LF) in pieces. A piece that decodes and encodes back to the
// same bytes is taken whole; one that does not is halved until the bad bytes are found one
// character at a time. The piece size grows again after each piece taken whole, so a line with
// a few bad bytes costs little more than a clean one.
// With `offsets`, each unit appended gets the offset in `line` of the first byte of its
// character, as the converter took them.
void ShownText::AppendLine(
    ShownTextSink& shown, std::string_view line, std::vector<std::int32_t>* offsets) const
{
    std::size_t size = kLargestPiece;
    std::size_t position = 0;
    while (position < line.size()) {
        const std::size_t limit = position + std::min(size, line.size() - position);
        const std::size_t end = PieceEnd(line, position, limit);
        const std::string_view piece = line.substr(position, end - position);
        if (DecodesExactly(piece)) {
            const std::u16string_view decoded = converter->pieceText.View();
            shown.Append(decoded);
            if (offsets != nullptr)
                AppendExactOffsets(*offsets, decoded, piece, position);
            position = end;
            size = std::min(size * 2, kLargestPiece);
        } else if (end - position > kSmallestPiece) {
            size = (end - position) / 2;
        } else {
            // Every character of a small piece that does not decode is looked at on its own.
            while (position < end) {
                const Taken taken = AppendCharacterOrEscape(shown, line.substr(position));
                if (offsets != nullptr)
                    offsets->insert(
                        offsets->end(), taken.units, static_cast<std::int32_t>(position));
                position += taken.bytes;
            }
        }
    }
}

// Where a piece from `start` (a character boundary) to at most `limit` should end so that it
// does not cut a character in two. Only a guess for bytes that are not valid text, which is
// harmless: a cut character merely fails to decode and is looked at again more closely.
std::size_t ShownText::PieceEnd(std::string_view line, std::size_t start, std::size_t limit) const
{
    if (limit >= line.size())
        return line.size();
    const auto byteAt
        = [line](std::size_t index) { return static_cast<unsigned char>(line[index]); };
    std::size_t end = limit;
    if (utf8) {
        // Back off continuation bytes onto the start of a character.
        while (
            end > start + 1 && limit - end < kLongestCharacter - 1 && (byteAt(end) & 0xC0) == 0x80)
            --end;
    } else if (fourByteForms) {
        // Walk characters from the start, as four-byte characters end in a digit.
        std::size_t index = start;
        while (index + StructuralLength(line.substr(index)) <= limit)
            index += StructuralLength(line.substr(index));
        end = index;
    } else if (!codePage.StartsCharacter(line.substr(start), limit - start)) {
        end = limit - 1;
    }
    return end > start ? end : limit;
}

// Whether `piece` decodes to characters that encode back to the same bytes and that the text may
// hold; if so, the converter's pieceText holds them.
bool ShownText::DecodesExactly(std::string_view piece) const
{
    Converter& scratch = *converter;
    if (asciiIsItself && IsPlainAscii(piece)) {
        WidenInto(piece, scratch.pieceText);
        return true;
    }
    if (!scratch.Decode(piece, scratch.pieceText))
        return false;
    const std::u16string_view text = scratch.pieceText.View();
    if (text.empty() || HasReservedCharacter(text))
        return false;
    // Well-formed UTF-8, which alone its converter decodes, encodes back to the very same bytes:
    // the way back needs no check (UTF-8 pieces of a long Chinese line: 18 % fewer instructions).
    if (utf8)
        return true;
    scratch.backBytes.clear();
    return scratch.AppendEncoded(text, scratch.backBytes) && scratch.backBytes == piece;
}

// The length of the character that begins `rest` by the code page's structure: a lead byte and
// the byte after it, a lead byte and a digit beginning four bytes in GB18030, a UTF-8 sequence
// by its first byte. 0 for a code page whose structure only its converter knows.
std::size_t ShownText::StructuralLength(std::string_view rest) const
{
    const auto first = static_cast<unsigned char>(rest.front());
    if (utf8) {
        if (first >= 0xC2 && first <= 0xDF)
            return 2;
        if (first >= 0xE0 && first <= 0xEF)
            return 3;
        return first >= 0xF0 && first <= 0xF4 ? 4 : 1;
    }
    if (!codePage.HasLeadBytes())
        return 0;
    const std::size_t length = codePage.CharacterLength(rest, 0);
    const bool digitNext = length == 2 && rest[1] >= '0' && rest[1] <= '9';
    return fourByteForms && digitNext ? 4 : length;
}

// Takes the character that begins `rest` when it decodes exactly, or else escapes the first byte.
// Where the code page's structure is not known, the character is the shortest run of bytes that
// decodes exactly.
ShownText::Taken ShownText::AppendCharacterOrEscape(
    ShownTextSink& shown, std::string_view rest) const
{
    const auto first = static_cast<unsigned char>(rest.front());
    if (asciiIsItself && first < 0x80 && first != '\r' && first != '\n') {
        AppendUnit(shown, static_cast<char16_t>(first));
        return { 1, 1 };
    }
    const std::size_t structural
        = structureAgrees ? std::min(StructuralLength(rest), rest.size()) : 0;
    std::size_t length = 0;
    if (structural > 0)
        length = DecodesExactly(rest.substr(0, structural)) ? structural : 0;
    else
        length = ShortestExactLength(rest);
    if (length > 0) {
        const std::u16string_view decoded = converter->pieceText.View();
        shown.Append(decoded);
        return { length, decoded.size() };
    }
    AppendUnit(shown, EscapeOf(first));
    return { 1, 1 };
}

// The length of the shortest run of bytes at the start of `rest` (not empty) that decodes
// exactly, which the converter's pieceText then holds; 0 when none does.
std::size_t ShownText::ShortestExactLength(std::string_view rest) const
{
    const std::size_t longest = std::min(kLongestCharacter, rest.size());
    for (std::size_t length = 1; length <= longest; ++length) {
        if (DecodesExactly(rest.substr(0, length)))
            return length;
    }
    return 0;
}

std::size_t ShownText::CharacterLengthAt(std::string_view rest) const
{
    const std::size_t length = structureAgrees ? StructuralLength(rest) : ShortestExactLength(rest);
    return std::max<std::size_t>(1, std::min(length, rest.size()));
}

void ShownText::AppendDecodedLine(
    ShownTextSink& shown, std::vector<std::int32_t>& offsets, std::string_view line) const
{
    AppendLine(shown, line, &offsets);
    offsets.push_back(static_cast<std::int32_t>(line.size()));
}

void ShownText::AppendEscapedLine(
    ShownTextSink& shown, std::vector<std::int32_t>& offsets, std::string_view line)
{
    shown.Reserve(line.size());
    offsets.reserve(offsets.size() + line.size() + 1);
    for (std::size_t offset = 0; offset < line.size(); ++offset) {
        AppendUnit(shown, EscapeOf(static_cast<unsigned char>(line[offset])));
        offsets.push_back(static_cast<std::int32_t>(offset));
    }
    offsets.push_back(static_cast<std::int32_t>(line.size()));
}

// The offsets of the units of `decoded`, which `piece` (at `base` in its line) decodes to
// exactly: by the structure where it agrees with the converter and adds up to the piece, else
// from what each character encodes to.
void ShownText::AppendExactOffsets(std::vector<std::int32_t>& offsets, std::u16string_view decoded,
    std::string_view piece, std::size_t base) const
{
    const std::size_t first = offsets.size();
    offsets.reserve(first + decoded.size() + 1);
    if (structureAgrees && AppendStructuralOffsets(offsets, decoded, piece, base))
        return;
    offsets.resize(first);
    AppendEncodedOffsets(offsets, decoded, piece, base);
}

// One character a code point: ASCII one byte, checked against the byte itself; others as long as
// the structure says (one byte in a code page without lead bytes). False when that does not end
// exactly at the piece's end.
bool ShownText::AppendStructuralOffsets(std::vector<std::int32_t>& offsets,
    std::u16string_view decoded, std::string_view piece, std::size_t base) const
{
    const bool oneByteEach = !utf8 && !codePage.HasLeadBytes();
    std::size_t at = 0;
    for (std::size_t index = 0; index < decoded.size(); ++index) {
        if (at >= piece.size())
            return false;
        const char16_t unit = decoded[index];
        std::size_t length = 1;
        if (unit < 0x80 && asciiIsItself) {
            if (static_cast<unsigned char>(piece[at]) != unit)
                return false;
        } else if (!oneByteEach) {
            length = StructuralLength(piece.substr(at));
        }
        offsets.push_back(static_cast<std::int32_t>(base + at));
        if (CharacterLength(decoded, index) == 2) {
            offsets.push_back(static_cast<std::int32_t>(base + at));
            ++index;
        }
        at += length;
    }
    return at == piece.size();
}

// Each character is as long as the bytes it encodes to, which are the next bytes of the piece
// (Encode(Decode(bytes)) == bytes). Characters that do not encode to the next bytes on their own
// (several code points from one byte sequence) are taken together with the next ones until they
// do, and share their first byte's offset; if a few do not, the rest of the piece shares it.
void ShownText::AppendEncodedOffsets(std::vector<std::int32_t>& offsets,
    std::u16string_view decoded, std::string_view piece, std::size_t base) const
{
    constexpr std::size_t kLongestGroup = 8;
    std::string& groupBytes = converter->groupBytes;
    std::size_t at = 0;
    for (std::size_t index = 0; index < decoded.size();) {
        std::size_t end = index + CharacterLength(decoded, index);
        std::size_t length = 0;
        const char16_t unit = decoded[index];
        if (unit < 0x80 && asciiIsItself && at < piece.size()
            && static_cast<unsigned char>(piece[at]) == unit) {
            length = 1;
        } else {
            for (;;) {
                groupBytes.clear();
                const bool exact = AppendRunIfExact(groupBytes, decoded.substr(index, end - index));
                if (exact && !groupBytes.empty() && piece.substr(at).starts_with(groupBytes)) {
                    length = groupBytes.size();
                    break;
                }
                if (end == decoded.size() || end - index >= kLongestGroup) {
                    end = decoded.size();
                    length = piece.size() - at;
                    break;
                }
                end += CharacterLength(decoded, end);
            }
        }
        offsets.insert(offsets.end(), end - index, static_cast<std::int32_t>(base + at));
        index = end;
        at += length;
    }
}

std::size_t ShownText::SureCharacterStart(
    std::string_view bytes, std::size_t from, std::size_t limit) const
{
    limit = std::min(limit, bytes.size());
    for (std::size_t position = std::max<std::size_t>(from, 1); position < limit; ++position) {
        const auto before = static_cast<unsigned char>(bytes[position - 1]);
        const auto at = static_cast<unsigned char>(bytes[position]);
        if (utf8) {
            if ((at & 0xC0) != 0x80)
                return position;
        } else if (!structureAgrees) {
            if (endsCharacter[before])
                return position;
        } else if (!codePage.HasLeadBytes()) {
            return position;
        } else if (!codePage.IsLeadByte(before)
            && !(fourByteForms && before >= '0' && before <= '9')) {
            return position;
        }
    }
    return std::string_view::npos;
}

bool ShownText::IsEscape(std::u16string_view shown, std::size_t index)
{
    return IsEscapeAt(shown, index);
}

std::string ShownText::Encode(std::u16string_view shown) const
{
    std::string bytes;
    bytes.reserve(shown.size());
    AppendEncoded(bytes, shown);
    return bytes;
}

void ShownText::AppendEncoded(std::string& bytes, std::u16string_view shown) const
{
    std::size_t runStart = 0;
    for (std::size_t index = 0; index < shown.size(); ++index) {
        const char16_t unit = shown[index];
        if (IsBreakCharacter(unit)) {
            AppendRun(bytes, shown.substr(runStart, index - runStart));
            bytes.append("\r\n");
            runStart = index + 1;
        } else if (IsEscapeAt(shown, index)) {
            AppendRun(bytes, shown.substr(runStart, index - runStart));
            bytes.push_back(static_cast<char>(EscapedByte(unit)));
            runStart = index + 1;
        }
    }
    AppendRun(bytes, shown.substr(runStart));
}

// Encodes text without breaks or escapes, in pieces; a piece that does not read back the same
// is encoded one character at a time with "?" for each character the code page cannot hold.
void ShownText::AppendRun(std::string& bytes, std::u16string_view run) const
{
    while (!run.empty()) {
        std::size_t length = std::min(run.size(), kLargestRun);
        if (length < run.size() && IsHighSurrogate(run[length - 1]))
            --length;
        const std::u16string_view piece = run.substr(0, length);
        if (!AppendRunIfExact(bytes, piece)) {
            for (std::size_t index = 0; index < piece.size();) {
                const std::size_t characterLength = CharacterLength(piece, index);
                if (!AppendRunIfExact(bytes, piece.substr(index, characterLength)))
                    bytes.push_back('?');
                index += characterLength;
            }
        }
        run.remove_prefix(length);
    }
}

// Appends the bytes of `run` when the code page holds all of it and they decode back to it.
bool ShownText::AppendRunIfExact(std::string& bytes, std::u16string_view run) const
{
    Converter& scratch = *converter;
    const std::size_t start = bytes.size();
    if (!scratch.AppendEncoded(run, bytes))
        return false;
    const std::string_view written(bytes.data() + start, bytes.size() - start);
    if (scratch.Decode(written, scratch.backText) && scratch.backText.View() == run)
        return true;
    bytes.resize(start);
    return false;
}

bool ShownText::IsExact(std::u16string_view text) const
{
    std::string bytes;
    return AppendRunIfExact(bytes, text);
}

std::u16string ShownText::ReplaceUnmappable(std::u16string_view typed) const
{
    std::u16string result;
    U16StringSink sink(result);
    AppendReplacingUnmappable(sink, typed);
    return result;
}

void ShownText::AppendReplacingUnmappable(ShownTextSink& shown, std::u16string_view typed) const
{
    shown.Reserve(typed.size());
    const auto appendRun = [this, &shown](std::u16string_view run) {
        if (run.empty() || (!HasReservedCharacter(run) && IsExact(run))) {
            shown.Append(run);
            return;
        }
        for (std::size_t index = 0; index < run.size();) {
            const std::size_t length = CharacterLength(run, index);
            const std::u16string_view character = run.substr(index, length);
            if (character.front() == kFrameStart || character.front() == kFrameEnd)
                AppendHeldAsEscapes(shown, Encode(character));
            else
                shown.Append(IsExact(character) ? character : std::u16string_view(u"?"));
            index += length;
        }
    };
    std::size_t runStart = 0;
    for (std::size_t index = 0; index < typed.size(); ++index) {
        const char16_t unit = typed[index];
        if (IsBreakCharacter(unit) || unit == u'\r' || IsEscapeAt(typed, index)) {
            appendRun(typed.substr(runStart, index - runStart));
            shown.Append(typed.substr(index, 1));
            runStart = index + 1;
        }
    }
    appendRun(typed.substr(runStart));
}

std::u16string ShownText::FromClipboard(std::u16string_view pasted) const
{
    std::u16string result;
    U16StringSink sink(result);
    AppendFromClipboard(sink, pasted);
    return result;
}

void ShownText::AppendFromClipboard(ShownTextSink& shown, std::u16string_view pasted) const
{
    std::u16string breaksShown;
    breaksShown.reserve(pasted.size());
    for (std::size_t index = 0; index < pasted.size(); ++index) {
        const char16_t unit = pasted[index];
        if (unit == u'\r' && index + 1 < pasted.size() && pasted[index + 1] == u'\n') {
            breaksShown.push_back(u'\n');
            ++index;
        } else if (unit == u'\r' || unit == u'\n') {
            breaksShown.push_back(EscapeOf(static_cast<unsigned char>(unit)));
        } else if (unit == kLineSeparator || unit == kParagraphSeparator) {
            breaksShown.push_back(u'\n');
        } else {
            breaksShown.push_back(unit);
        }
    }
    AppendReplacingUnmappable(shown, breaksShown);
}

std::u16string ShownText::ToClipboard(std::u16string_view shown)
{
    std::u16string text;
    U16StringSink sink(text);
    AppendToClipboard(sink, shown);
    return text;
}

// Runs between the characters that change are copied whole, so that copying a large text costs
// little more than the copy itself.
void ShownText::AppendToClipboard(ShownTextSink& text, std::u16string_view shown)
{
    const auto changes = [shown](std::size_t index) {
        return IsBreakCharacter(shown[index]) || IsCopiedAsCharacter(shown, index);
    };
    const auto breaks
        = static_cast<std::size_t>(std::count_if(shown.begin(), shown.end(), IsBreakCharacter));
    text.Reserve(shown.size() + breaks);
    std::size_t runStart = 0;
    for (std::size_t index = 0; index < shown.size(); ++index) {
        if (!changes(index))
            continue;
        text.Append(shown.substr(runStart, index - runStart));
        const char16_t unit = shown[index];
        if (IsBreakCharacter(unit))
            text.Append(u"\r\n");
        else
            AppendUnit(text, static_cast<char16_t>(unit - kEscapeBase));
        runStart = index + 1;
    }
    text.Append(shown.substr(runStart));
}

std::u16string ShownText::DecodeForClipboard(std::string_view bytes) const
{
    std::u16string text;
    U16StringSink sink(text);
    AppendDecodedForClipboard(sink, bytes);
    return text;
}

// Line by line: each decoded line has the escapes of a lone CR or LF turned into that character,
// and its break is written as CR LF. Decoded text never has more units than bytes, nor does a
// CR LF, so the bytes' length is room enough. Select all + copy of 100 MB: 1.25-1.3 s, against
// 1.5-1.8 s for ToClipboard(Decode()) in the same runs on a busy two-core machine.
void ShownText::AppendDecodedForClipboard(ShownTextSink& text, std::string_view bytes) const
{
    text.Reserve(bytes.size());
    ClipboardSink line(text);
    std::size_t start = 0;
    for (;;) {
        const std::size_t lineBreak = bytes.find("\r\n", start);
        AppendLine(line,
            bytes.substr(start,
                lineBreak == std::string_view::npos ? std::string_view::npos : lineBreak - start));
        if (lineBreak == std::string_view::npos)
            return;
        text.Append(u"\r\n");
        start = lineBreak + 2;
    }
}

bool ShownText::EndsWithWholeCharacter(std::string_view bytes) const
{
    if (bytes.empty())
        return true;
    const auto last = static_cast<unsigned char>(bytes.back());
    if (last == '\r' || last >= 0x80)
        return false;
    // In GB18030 a digit may be the second byte of a four-byte character.
    return !(fourByteForms && last >= '0' && last <= '9');
}

} // namespace plenmor
