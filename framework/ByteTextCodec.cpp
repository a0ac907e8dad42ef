// Shows a code page's bytes as Qt text and turns that text back into the very same bytes.
#include "ByteTextCodec.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;
// Qt's frame markers: a text document turns them into block breaks.
constexpr char16_t kFrameStart = 0xFDD0;
constexpr char16_t kFrameEnd = 0xFDD1;

// Bytes are decoded in pieces of at most this many bytes, and text encoded in pieces of at most
// this many characters, so that the scratch space stays small however long a line is.
constexpr std::size_t kLargestPiece = 64 * 1024;
constexpr qsizetype kLargestRun = 64 * 1024;
// A piece that does not decode exactly is halved until it is this small; below that the bytes
// are taken one character at a time.
constexpr std::size_t kSmallestPiece = 8;
// No code page we meet has longer characters (UTF-8 and GB18030 go up to four bytes).
constexpr std::size_t kLongestCharacter = 4;

const QStringConverter::Flags kDecoderFlags
    = QStringConverter::Flags(QStringConverter::Flag::Stateless)
    | QStringConverter::Flag::ConvertInitialBom; // a leading BOM is a character like any other
const QStringConverter::Flags kEncoderFlags = QStringConverter::Flag::Stateless;

QByteArrayView ViewOf(std::string_view bytes)
{
    return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool IsEscapeCode(char16_t character)
{
    return character >= ByteTextCodec::kEscapeBase
        && character <= ByteTextCodec::kEscapeBase + 0xFF;
}

// An escape is a low surrogate in the escape range that is not the second half of a pair.
bool IsEscapeAt(QStringView text, qsizetype index)
{
    return IsEscapeCode(text[index].unicode())
        && (index == 0 || !text[index - 1].isHighSurrogate());
}

bool IsBreakCharacter(char16_t character)
{
    return character == u'\n' || character == kParagraphSeparator || character == kLineSeparator;
}

// The escape of a lone CR or LF: the clipboard holds it as that character, so that pasting it
// back gives the same byte.
bool IsCopiedAsCharacter(QStringView text, qsizetype index)
{
    const char16_t character = text[index].unicode();
    return (character == ByteTextCodec::kEscapeBase + u'\r'
               || character == ByteTextCodec::kEscapeBase + u'\n')
        && IsEscapeAt(text, index);
}

QChar EscapeOf(unsigned char byte)
{
    return QChar(static_cast<char16_t>(ByteTextCodec::kEscapeBase + byte));
}

// Characters that decoded text may not hold, because a text document would not keep them as
// they are or would read them as escapes.
bool HasReservedCharacter(QStringView text)
{
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t character = text[index].unicode();
        if (character == u'\r' || character == u'\n' || character == kLineSeparator
            || character == kParagraphSeparator || character == kFrameStart
            || character == kFrameEnd || IsEscapeAt(text, index))
            return true;
    }
    return false;
}

// A character the code page holds but a text document cannot (Qt's frame markers) is shown as
// the escapes of its bytes; one the code page cannot hold either is "?".
void AppendHeldAsEscapes(QString& shown, const std::string& bytes)
{
    if (bytes == "?") {
        shown.append(u'?');
        return;
    }
    for (const char byte : bytes)
        shown.append(EscapeOf(static_cast<unsigned char>(byte)));
}

qsizetype CharacterLength(QStringView text, qsizetype index)
{
    const bool pair = text[index].isHighSurrogate() && index + 1 < text.size()
        && text[index + 1].isLowSurrogate();
    return pair ? 2 : 1;
}

// The number of a code page named by it, bare or after "cp", "ms" or "windows" ("1252", "cp949",
// "MS936", "windows-874"); empty for any other name.
QByteArray CodePageNumberOf(const QByteArray& name)
{
    QByteArray folded = name.toLower();
    folded.replace('-', "").replace('_', "");
    for (const char* prefix : { "windows", "cp", "ms" }) {
        if (folded.startsWith(prefix)) {
            folded = folded.sliced(static_cast<qsizetype>(std::char_traits<char>::length(prefix)));
            break;
        }
    }
    const bool digits = !folded.isEmpty()
        && std::all_of(folded.begin(), folded.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? folded : QByteArray();
}

// What a code page's converter does with every byte and pair of bytes, held against the code
// page's structure.
struct ConverterFacts {
    bool structureAgrees = false;
    // Bytes the converter takes for a character of their own and never for the second byte of
    // one, so that a character begins after them whatever came before.
    std::bitset<256> endsCharacter;
};

// Asks a converter about one or two bytes at a time, in buffers of its own: it is asked some
// 30,000 times.
class ConverterQuestions {
public:
    explicit ConverterQuestions(const QByteArray& converterName)
        : decoder(converterName.constData(), kDecoderFlags)
        , encoder(converterName.constData(), kEncoderFlags)
    {
    }

    // The number of code points `bytes` decode to, whatever they encode back to.
    int CodePoints(QByteArrayView bytes)
    {
        units = 0;
        if (decoder.requiredSpace(bytes.size()) > static_cast<qsizetype>(text.size()))
            return 0;
        units = decoder.appendToBuffer(text.data(), bytes) - text.data();
        const QStringView decoded(text.data(), units);
        int codePoints = 0;
        for (qsizetype index = 0; index < units; index += CharacterLength(decoded, index))
            ++codePoints;
        return codePoints;
    }

    // Whether what CodePoints() last decoded encodes back to `bytes`.
    bool EncodesBack(QByteArrayView bytes)
    {
        if (units == 0 || encoder.requiredSpace(units) > static_cast<qsizetype>(back.size()))
            return false;
        const qsizetype length
            = encoder.appendToBuffer(back.data(), QStringView(text.data(), units)) - back.data();
        return QByteArrayView(back.data(), length) == bytes;
    }

private:
    QStringDecoder decoder;
    QStringEncoder encoder;
    std::array<QChar, 16> text;
    qsizetype units = 0;
    std::array<char, 64> back;
};

// Asks the converter about every byte alone and every pair of bytes that begins with a byte that
// is not a character of its own. This relies on what holds for the table-driven converters of
// the code pages we meet: a byte that decodes by itself never leads a longer character. The
// structure agrees when every ASCII byte is a character of its own, the converter takes no lead
// byte for a character of its own, no other byte for the start of a longer one, and every pair
// that begins with a lead byte (not followed by NUL, nor in GB18030 by a digit, which begins four
// bytes) for one code point. Characters of three bytes, which no code page of a known structure
// has, are not looked for: the offsets of a piece are checked against its length where the
// structure is used. Only where the structure does not agree are all pairs encoded back, to find
// the bytes that end a character.
ConverterFacts AskConverter(const QByteArray& converterName, const plenmor::CodePage& codePage,
    bool fourByteForms, bool asciiIsItself)
{
    ConverterQuestions converter(converterName);
    std::bitset<256> single;
    for (int byte = 0; byte < 256; ++byte) {
        const char bytes[] = { static_cast<char>(byte) };
        const QByteArrayView view(bytes, 1);
        single[byte] = (byte < 0x80 && asciiIsItself)
            || (converter.CodePoints(view) == 1 && converter.EncodesBack(view));
    }
    const auto askPairs = [&](bool everyPair, std::bitset<256>& trails) {
        bool agrees = true;
        for (int first = 0; first < 0x100; ++first) {
            const bool lead = codePage.IsLeadByte(static_cast<unsigned char>(first));
            if (single[first]) {
                agrees = agrees && !lead;
                continue;
            }
            agrees = agrees && first >= 0x80;
            for (int second = 0; second < 0x100; ++second) {
                const bool digit = second >= '0' && second <= '9';
                if (fourByteForms && lead && digit)
                    continue;
                const char bytes[] = { static_cast<char>(first), static_cast<char>(second) };
                const QByteArrayView view(bytes, 2);
                const int codePoints = converter.CodePoints(view);
                // One code point after a lead byte is what the structure says, exact or not.
                const bool asStructured = lead && codePoints == 1 && second != 0;
                if (codePoints == 0 || (asStructured && !everyPair) || !converter.EncodesBack(view))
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

// The facts of a converter and structure, asked for once in a process (some ten milliseconds).
ConverterFacts FactsOf(const QByteArray& converterName, const plenmor::CodePage& codePage,
    bool fourByteForms, bool asciiIsItself)
{
    std::string key = converterName.toStdString();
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
    return known.emplace(key, AskConverter(converterName, codePage, fourByteForms, asciiIsItself))
        .first->second;
}

} // namespace

// A code page named by its number is Windows' table of that number first: ICU takes "cp949" and
// "949" for IBM's Korean table and "cp874" for IBM's Thai one, which differ from Windows' tables
// the files were written with, while "windows-949" and "windows-874" are those tables (for the
// DOS code pages 437, 850, 866 both names give the same table).
QByteArray ByteTextCodec::ConverterNameFor(const plenmor::CodePage& codePage)
{
    const QByteArray name = QByteArray::fromStdString(codePage.Name());
    const QByteArray number = CodePageNumberOf(name);
    const std::array<QByteArray, 3> candidates { number.isEmpty() ? QByteArray()
                                                                  : "windows-" + number,
        name, number.isEmpty() ? QByteArray() : "cp" + number };
    for (const QByteArray& candidate : candidates) {
        if (!candidate.isEmpty() && QStringDecoder(candidate.constData()).isValid()
            && QStringEncoder(candidate.constData()).isValid())
            return candidate;
    }
    return "ISO-8859-1";
}

ByteTextCodec::ByteTextCodec(const plenmor::CodePage& codePage)
    : codePage(codePage)
    , converterName(ConverterNameFor(codePage))
    , fourByteForms(false)
    , utf8(false)
    , asciiIsItself(false)
    , structureAgrees(false)
    , decoder(converterName.constData(), kDecoderFlags)
    , encoder(converterName.constData(), kEncoderFlags)
{
    const QByteArrayView canonical(decoder.name());
    fourByteForms = canonical.compare("GB18030", Qt::CaseInsensitive) == 0;
    utf8 = canonical.compare("UTF-8", Qt::CaseInsensitive) == 0;
    asciiIsItself = AsciiDecodesToItself();
    if (utf8) {
        // Qt's own converter, which takes exactly the well-formed sequences.
        structureAgrees = true;
    } else {
        const ConverterFacts facts = FactsOf(converterName, codePage, fourByteForms, asciiIsItself);
        structureAgrees = facts.structureAgrees;
        endsCharacter = facts.endsCharacter;
    }
}

// Whether every ASCII byte but CR and LF decodes on its own to the same character and back, so
// that such a byte needs no converter call where bytes are looked at one by one.
bool ByteTextCodec::AsciiDecodesToItself() const
{
    QString ascii;
    for (char16_t character = 1; character < 0x80; ++character) {
        if (character != u'\r' && character != u'\n')
            ascii.append(QChar(character));
    }
    const QByteArray bytes = ascii.toLatin1();
    QString decoded;
    for (const char byte : bytes) {
        if (!AppendIfExact(decoded, std::string_view(&byte, 1)))
            return false;
    }
    return decoded == ascii;
}

QString ByteTextCodec::ConverterName() const
{
    // ICU knows some aliases (e.g. "cp950") without a name of their own to give back.
    const char* const canonical = decoder.name();
    return QString::fromLatin1(canonical != nullptr ? canonical : converterName.constData());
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
    std::size_t start = 0;
    for (;;) {
        const std::size_t lineBreak = bytes.find("\r\n", start);
        if (lineBreak == std::string_view::npos) {
            AppendLine(shown, bytes.substr(start));
            return;
        }
        AppendLine(shown, bytes.substr(start, lineBreak - start));
        shown.append(u'\n');
        start = lineBreak + 2;
    }
}

// A CR LF is a break wherever it stands (two pairs cannot overlap), so the text may be cut after
// any CR LF and the pieces decoded on their own.
void ByteTextCodec::AppendDecoded(
    QString& shown, std::initializer_list<std::string_view> parts) const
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
void ByteTextCodec::AppendLine(
    QString& shown, std::string_view line, std::vector<std::int32_t>* offsets) const
{
    std::size_t size = kLargestPiece;
    std::size_t position = 0;
    while (position < line.size()) {
        const std::size_t limit = position + std::min(size, line.size() - position);
        const std::size_t end = PieceEnd(line, position, limit);
        const qsizetype before = shown.size();
        const std::string_view piece = line.substr(position, end - position);
        if (AppendIfExact(shown, piece)) {
            if (offsets != nullptr)
                AppendExactOffsets(*offsets, QStringView(shown).sliced(before), piece, position);
            position = end;
            size = std::min(size * 2, kLargestPiece);
        } else if (end - position > kSmallestPiece) {
            size = (end - position) / 2;
        } else {
            // Every character of a small piece that does not decode is looked at on its own.
            while (position < end) {
                const qsizetype characterStart = shown.size();
                const std::size_t taken = AppendCharacterOrEscape(shown, line.substr(position));
                if (offsets != nullptr)
                    offsets->insert(offsets->end(),
                        static_cast<std::size_t>(shown.size() - characterStart),
                        static_cast<std::int32_t>(position));
                position += taken;
            }
        }
    }
}

// Where a piece from `start` (a character boundary) to at most `limit` should end so that it
// does not cut a character in two. Only a guess for bytes that are not valid text, which is
// harmless: a cut character merely fails to decode and is looked at again more closely.
std::size_t ByteTextCodec::PieceEnd(
    std::string_view line, std::size_t start, std::size_t limit) const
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

// Appends the decoded piece when it decodes to characters that encode back to the same bytes
// and that the text may hold.
bool ByteTextCodec::AppendIfExact(QString& shown, std::string_view piece) const
{
    if (piece.empty())
        return true;
    if (!DecodesExactly(piece))
        return false;
    shown.append(scratchText);
    return true;
}

// Whether `piece` (not empty) decodes to characters that encode back to the same bytes and that
// the text may hold; if so, scratchText holds them.
bool ByteTextCodec::DecodesExactly(std::string_view piece) const
{
    scratchText.resize(decoder.requiredSpace(static_cast<qsizetype>(piece.size())));
    QChar* const textBegin = scratchText.data();
    const QChar* const textEnd = decoder.appendToBuffer(textBegin, ViewOf(piece));
    scratchText.truncate(textEnd - textBegin);
    if (scratchText.isEmpty() || HasReservedCharacter(scratchText))
        return false;
    scratchBytes.resize(static_cast<std::size_t>(encoder.requiredSpace(scratchText.size())));
    const char* const bytesEnd = encoder.appendToBuffer(scratchBytes.data(), scratchText);
    return std::string_view(
               scratchBytes.data(), static_cast<std::size_t>(bytesEnd - scratchBytes.data()))
        == piece;
}

// The length of the character that begins `rest` by the code page's structure: a lead byte and
// the byte after it, a lead byte and a digit beginning four bytes in GB18030, a UTF-8 sequence
// by its first byte. 0 for a code page whose structure only its converter knows.
std::size_t ByteTextCodec::StructuralLength(std::string_view rest) const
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
// Returns the number of bytes taken. Where the code page's structure is not known, the character
// is the shortest run of bytes that decodes exactly.
std::size_t ByteTextCodec::AppendCharacterOrEscape(QString& shown, std::string_view rest) const
{
    const auto first = static_cast<unsigned char>(rest.front());
    if (asciiIsItself && first < 0x80 && first != '\r' && first != '\n') {
        shown.append(QChar(first));
        return 1;
    }
    const std::size_t structural
        = structureAgrees ? std::min(StructuralLength(rest), rest.size()) : 0;
    if (structural > 0) {
        if (AppendIfExact(shown, rest.substr(0, structural)))
            return structural;
    } else if (const std::size_t length = ShortestExactLength(rest); length > 0) {
        shown.append(scratchText);
        return length;
    }
    shown.append(EscapeOf(first));
    return 1;
}

// The length of the shortest run of bytes at the start of `rest` (not empty) that decodes
// exactly, which scratchText then holds; 0 when none does.
std::size_t ByteTextCodec::ShortestExactLength(std::string_view rest) const
{
    const std::size_t longest = std::min(kLongestCharacter, rest.size());
    for (std::size_t length = 1; length <= longest; ++length) {
        if (DecodesExactly(rest.substr(0, length)))
            return length;
    }
    return 0;
}

std::size_t ByteTextCodec::CharacterLengthAt(std::string_view rest) const
{
    const std::size_t length = structureAgrees ? StructuralLength(rest) : ShortestExactLength(rest);
    return std::max<std::size_t>(1, std::min(length, rest.size()));
}

void ByteTextCodec::AppendDecodedLine(
    QString& shown, std::vector<std::int32_t>& offsets, std::string_view line) const
{
    AppendLine(shown, line, &offsets);
    offsets.push_back(static_cast<std::int32_t>(line.size()));
}

void ByteTextCodec::AppendEscapedLine(
    QString& shown, std::vector<std::int32_t>& offsets, std::string_view line)
{
    shown.reserve(shown.size() + static_cast<qsizetype>(line.size()));
    offsets.reserve(offsets.size() + line.size() + 1);
    for (std::size_t offset = 0; offset < line.size(); ++offset) {
        shown.append(EscapeOf(static_cast<unsigned char>(line[offset])));
        offsets.push_back(static_cast<std::int32_t>(offset));
    }
    offsets.push_back(static_cast<std::int32_t>(line.size()));
}

// The offsets of the units of `decoded`, which `piece` (at `base` in its line) decodes to
// exactly: by the structure where it agrees with the converter and adds up to the piece, else
// from what each character encodes to.
void ByteTextCodec::AppendExactOffsets(std::vector<std::int32_t>& offsets, QStringView decoded,
    std::string_view piece, std::size_t base) const
{
    const std::size_t first = offsets.size();
    offsets.reserve(first + static_cast<std::size_t>(decoded.size()) + 1);
    if (structureAgrees && AppendStructuralOffsets(offsets, decoded, piece, base))
        return;
    offsets.resize(first);
    AppendEncodedOffsets(offsets, decoded, piece, base);
}

// One character a code point: ASCII one byte, checked against the byte itself; others as long as
// the structure says (one byte in a code page without lead bytes). False when that does not end
// exactly at the piece's end.
bool ByteTextCodec::AppendStructuralOffsets(std::vector<std::int32_t>& offsets, QStringView decoded,
    std::string_view piece, std::size_t base) const
{
    const bool oneByteEach = !utf8 && !codePage.HasLeadBytes();
    std::size_t at = 0;
    for (qsizetype index = 0; index < decoded.size(); ++index) {
        if (at >= piece.size())
            return false;
        const char16_t unit = decoded[index].unicode();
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
void ByteTextCodec::AppendEncodedOffsets(std::vector<std::int32_t>& offsets, QStringView decoded,
    std::string_view piece, std::size_t base) const
{
    constexpr qsizetype kLongestGroup = 8;
    std::size_t at = 0;
    for (qsizetype index = 0; index < decoded.size();) {
        qsizetype end = index + CharacterLength(decoded, index);
        std::size_t length = 0;
        const char16_t unit = decoded[index].unicode();
        if (unit < 0x80 && asciiIsItself && at < piece.size()
            && static_cast<unsigned char>(piece[at]) == unit) {
            length = 1;
        } else {
            for (;;) {
                scratchBytes.clear();
                const bool exact
                    = AppendRunIfExact(scratchBytes, decoded.sliced(index, end - index));
                if (exact && !scratchBytes.empty() && piece.substr(at).starts_with(scratchBytes)) {
                    length = scratchBytes.size();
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
        offsets.insert(offsets.end(), static_cast<std::size_t>(end - index),
            static_cast<std::int32_t>(base + at));
        index = end;
        at += length;
    }
}

std::size_t ByteTextCodec::SureCharacterStart(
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

bool ByteTextCodec::IsEscape(QStringView shown, qsizetype index)
{
    return IsEscapeAt(shown, index);
}

std::string ByteTextCodec::Encode(QStringView shown) const
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(shown.size()));
    AppendEncoded(bytes, shown);
    return bytes;
}

void ByteTextCodec::AppendEncoded(std::string& bytes, QStringView shown) const
{
    qsizetype runStart = 0;
    for (qsizetype index = 0; index < shown.size(); ++index) {
        const char16_t character = shown[index].unicode();
        if (IsBreakCharacter(character)) {
            AppendRun(bytes, shown.sliced(runStart, index - runStart));
            bytes.append("\r\n");
            runStart = index + 1;
        } else if (IsEscapeAt(shown, index)) {
            AppendRun(bytes, shown.sliced(runStart, index - runStart));
            bytes.push_back(static_cast<char>(character - kEscapeBase));
            runStart = index + 1;
        }
    }
    AppendRun(bytes, shown.sliced(runStart));
}

// Encodes text without breaks or escapes, in pieces; a piece that does not read back the same
// is encoded one character at a time with "?" for each character the code page cannot hold
// (converters substitute such characters with bytes of their own choice, or drop them).
void ByteTextCodec::AppendRun(std::string& bytes, QStringView run) const
{
    while (!run.isEmpty()) {
        qsizetype length = std::min(run.size(), kLargestRun);
        if (length < run.size() && run[length - 1].isHighSurrogate())
            --length;
        const QStringView piece = run.first(length);
        if (!AppendRunIfExact(bytes, piece)) {
            for (qsizetype index = 0; index < piece.size();) {
                const qsizetype characterLength = CharacterLength(piece, index);
                if (!AppendRunIfExact(bytes, piece.sliced(index, characterLength)))
                    bytes.push_back('?');
                index += characterLength;
            }
        }
        run = run.sliced(length);
    }
}

bool ByteTextCodec::AppendRunIfExact(std::string& bytes, QStringView run) const
{
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(encoder.requiredSpace(run.size())));
    const char* const end = encoder.appendToBuffer(bytes.data() + start, run);
    bytes.resize(static_cast<std::size_t>(end - bytes.data()));
    const std::string_view written(bytes.data() + start, bytes.size() - start);
    scratchText.resize(decoder.requiredSpace(static_cast<qsizetype>(written.size())));
    const QChar* const textEnd = decoder.appendToBuffer(scratchText.data(), ViewOf(written));
    if (QStringView(scratchText.constData(), textEnd - scratchText.constData()) == run)
        return true;
    bytes.resize(start);
    return false;
}

bool ByteTextCodec::IsExact(QStringView text) const
{
    std::string bytes;
    return AppendRunIfExact(bytes, text);
}

QString ByteTextCodec::ReplaceUnmappable(QStringView typed) const
{
    QString result;
    result.reserve(typed.size());
    const auto appendRun = [this, &result](QStringView run) {
        if (run.isEmpty() || (!HasReservedCharacter(run) && IsExact(run))) {
            result.append(run);
            return;
        }
        for (qsizetype index = 0; index < run.size();) {
            const qsizetype length = CharacterLength(run, index);
            const QStringView character = run.sliced(index, length);
            if (character.front() == kFrameStart || character.front() == kFrameEnd)
                AppendHeldAsEscapes(result, Encode(character));
            else
                result.append(IsExact(character) ? character : QStringView(u"?"));
            index += length;
        }
    };
    qsizetype runStart = 0;
    for (qsizetype index = 0; index < typed.size(); ++index) {
        const char16_t character = typed[index].unicode();
        if (IsBreakCharacter(character) || character == u'\r' || IsEscapeAt(typed, index)) {
            appendRun(typed.sliced(runStart, index - runStart));
            result.append(typed[index]);
            runStart = index + 1;
        }
    }
    appendRun(typed.sliced(runStart));
    return result;
}

QString ByteTextCodec::FromClipboard(QStringView pasted) const
{
    QString shown;
    shown.reserve(pasted.size());
    for (qsizetype index = 0; index < pasted.size(); ++index) {
        const char16_t character = pasted[index].unicode();
        if (character == u'\r' && index + 1 < pasted.size() && pasted[index + 1] == u'\n') {
            shown.append(u'\n');
            ++index;
        } else if (character == u'\r' || character == u'\n') {
            shown.append(EscapeOf(static_cast<unsigned char>(character)));
        } else if (character == kLineSeparator || character == kParagraphSeparator) {
            shown.append(u'\n');
        } else {
            shown.append(pasted[index]);
        }
    }
    return ReplaceUnmappable(shown);
}

// Runs between the characters that change are copied whole, so that copying a large text costs
// little more than the copy itself.
QString ByteTextCodec::ToClipboard(QStringView shown)
{
    const auto changes = [shown](qsizetype index) {
        return IsBreakCharacter(shown[index].unicode()) || IsCopiedAsCharacter(shown, index);
    };
    qsizetype breaks = 0;
    for (qsizetype index = 0; index < shown.size(); ++index)
        breaks += IsBreakCharacter(shown[index].unicode()) ? 1 : 0;
    QString text;
    text.reserve(shown.size() + breaks);
    qsizetype runStart = 0;
    for (qsizetype index = 0; index < shown.size(); ++index) {
        if (!changes(index))
            continue;
        text.append(shown.sliced(runStart, index - runStart));
        const char16_t character = shown[index].unicode();
        if (IsBreakCharacter(character))
            text.append(u"\r\n");
        else
            text.append(QChar(static_cast<char16_t>(character - kEscapeBase)));
        runStart = index + 1;
    }
    text.append(shown.sliced(runStart));
    return text;
}

// Line by line: each decoded line has the escapes of a lone CR or LF turned into that character,
// and its break is written as CR LF. Decoded text never has more units than bytes, nor does a
// CR LF, so the bytes' length is room enough. Select all + copy of 100 MB: 1.25-1.3 s, against
// 1.5-1.8 s for ToClipboard(Decode()) in the same runs on a busy two-core machine.
QString ByteTextCodec::DecodeForClipboard(std::string_view bytes) const
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t start = 0;
    for (;;) {
        const std::size_t lineBreak = bytes.find("\r\n", start);
        const qsizetype lineStart = text.size();
        AppendLine(text,
            bytes.substr(start,
                lineBreak == std::string_view::npos ? std::string_view::npos : lineBreak - start));
        for (qsizetype index = lineStart; index < text.size(); ++index) {
            if (IsCopiedAsCharacter(text, index))
                text[index] = QChar(static_cast<char16_t>(text[index].unicode() - kEscapeBase));
        }
        if (lineBreak == std::string_view::npos)
            return text;
        text.append(u"\r\n");
        start = lineBreak + 2;
    }
}

bool ByteTextCodec::EndsWithWholeCharacter(std::string_view bytes) const
{
    if (bytes.empty())
        return true;
    const auto last = static_cast<unsigned char>(bytes.back());
    if (last == '\r' || last >= 0x80)
        return false;
    // In GB18030 a digit may be the second byte of a four-byte character.
    return !(fourByteForms && last >= '0' && last <= '9');
}
