// The code page of the texts: which bytes lead a double-byte character, and where characters
// start and end.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace plenmor {

// A code page as far as the text operations care: its name and the ranges of lead bytes of
// double-byte characters. GBK and its aliases lead with 0x81-0xFE, as do Big5 and EUC-KR;
// Shift_JIS with 0x81-0x9F and 0xE0-0xFC. UTF-8, EUC-JP and single-byte code pages have no lead
// bytes: no byte of their multi-byte characters is below 0x80, so none is ever CR, LF or NUL.
class CodePage {
public:
    struct ByteRange {
        unsigned char first;
        unsigned char last;
    };

    // A code page by its name or Windows number, any case, '-' and '_' ignored: "GBK", "cp936",
    // "936", "GB2312", "GB18030", "Big5", "cp950", "Shift_JIS", "cp932", "EUC-KR", "cp949",
    // "EUC-JP", "UTF-8", "ISO-8859-1", "cp1252", "KOI8-R", "IBM866", "ASCII", ... Throws
    // std::invalid_argument for a name it does not know, whose message is the one a command line
    // reports: "unknown code page 'NAME'".
    static CodePage FromName(std::string_view name);

    // The code page of the current locale's character set (LC_CTYPE, as set by setlocale);
    // a character set it does not know counts as single-byte.
    static CodePage FromLocale();

    // A code page without lead bytes.
    static CodePage SingleByte(std::string name = "single-byte");

    const std::string& Name() const noexcept { return name; }
    bool HasLeadBytes() const noexcept { return rangeCount > 0; }
    // Whether this is UTF-8, by any of its names ("UTF-8", "utf8", ...).
    bool IsUtf8() const;
    int LeadRangeCount() const noexcept { return rangeCount; }
    // The double-byte family the code page belongs to, by its first name ("GBK" for GB2312, GBK
    // and GB18030; "BIG5", "EUCKR", "SHIFTJIS"); empty for a code page without lead bytes.
    std::string_view FamilyName() const noexcept { return family; }
    const ByteRange& LeadRange(int index) const noexcept { return ranges[index]; }

    bool IsLeadByte(unsigned char byte) const noexcept
    {
        for (int i = 0; i < rangeCount; ++i) {
            if (byte >= ranges[i].first && byte <= ranges[i].last)
                return true;
        }
        return false;
    }

    // The characters of a text are read from its front: a lead byte and the byte after it are
    // one character, whatever that byte is (so the second byte of a double-byte character, which
    // may look like any single-byte character, is never a character of its own), unless the
    // lead byte is the last byte or followed by NUL: it then stands alone. Every other byte is a
    // character.

    // The length, 1 or 2, of the character that starts at `position` (< bytes.size()).
    std::size_t CharacterLength(std::string_view bytes, std::size_t position) const noexcept;

    // Whether a character starts at `position` (<= bytes.size(); the end counts as a start).
    // Looks back no further than the run of lead-range bytes before `position`: a byte outside
    // the lead ranges always ends a character, and such a run from a character's start is whole
    // characters, plus a lead byte that takes the byte after the run when its length is odd.
    bool StartsCharacter(std::string_view bytes, std::size_t position) const noexcept;

    // Where the last character of `bytes` starts; 0 for the empty text.
    std::size_t LastCharacterStart(std::string_view bytes) const noexcept;

private:
    CodePage(
        std::string name, std::array<ByteRange, 2> ranges, int rangeCount, std::string_view family);

    std::string name;
    std::string_view family; // static text
    std::array<ByteRange, 2> ranges;
    int rangeCount; // invariant: 0 <= rangeCount <= 2; ranges[0..rangeCount) are in use
};

} // namespace plenmor
