// Code pages by name and from the locale: which bytes lead a double-byte character.
#include "CodePage.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <utility>

namespace plenmor {

namespace {

    using Ranges = std::array<CodePage::ByteRange, 2>;

    struct Family {
        Ranges ranges;
        int rangeCount;
        std::array<std::string_view, 8> names; // in the folded form of FoldName; unused ones empty
    };

    constexpr CodePage::ByteRange kHighRange { 0x81, 0xFE };
    constexpr CodePage::ByteRange kNoRange { 0, 0 };

    // Names are compared folded: upper case, with '-', '_' and spaces dropped, so that
    // "Shift_JIS", "shift-jis" and "SHIFTJIS" are one name.
    std::string FoldName(std::string_view name)
    {
        std::string folded;
        folded.reserve(name.size());
        for (const char byte : name) {
            if (byte == '-' || byte == '_' || byte == ' ')
                continue;
            folded.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(byte))));
        }
        return folded;
    }

    const std::array<Family, 4>& DoubleByteFamilies()
    {
        static const std::array<Family, 4> families { {
            { { kHighRange, kNoRange }, 1,
                { "GBK", "CP936", "936", "WINDOWS936", "MS936", "GB2312", "EUCCN", "GB18030" } },
            { { kHighRange, kNoRange }, 1, { "BIG5", "BIG5HKSCS", "CP950", "950", "WINDOWS950" } },
            { { kHighRange, kNoRange }, 1,
                { "EUCKR", "CP949", "949", "WINDOWS949", "UHC", "KSC5601" } },
            { { CodePage::ByteRange { 0x81, 0x9F }, CodePage::ByteRange { 0xE0, 0xFC } }, 2,
                { "SHIFTJIS", "SJIS", "CP932", "932", "WINDOWS31J", "MSKANJI" } },
        } };
        return families;
    }

    bool IsDigits(std::string_view text)
    {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char byte) {
            return std::isdigit(static_cast<unsigned char>(byte));
        });
    }

    // The single-byte character sets (and UTF-8, whose multi-byte sequences never contain CR,
    // LF or NUL, so it needs no lead-byte rule either).
    bool IsSingleByteName(std::string_view folded)
    {
        static constexpr std::string_view fixedNames[] = { "UTF8", "ASCII", "USASCII",
            "ANSIX3.41968", "C", "POSIX", "KOI8R", "KOI8U", "LATIN1", "CP437", "CP850", "CP866",
            "IBM866", "TIS620", "CP874", "874", "WINDOWS874" };
        if (std::find(std::begin(fixedNames), std::end(fixedNames), folded) != std::end(fixedNames))
            return true;
        // EUC-JP leads with 0x8E and 0xA1-0xFE for two bytes and with 0x8F for three, which two
        // lead ranges cannot say: under them the third byte would lead a pair and take the CR or
        // LF after the character. Every byte of its multi-byte characters is 0x8E or above, so,
        // as in UTF-8, a CR, LF or NUL is never part of one, and no lead bytes is exact for text
        // that is EUC-JP.
        if (folded == "EUCJP" || folded == "EUCJPMS" || folded == "UJIS")
            return true;
        // ISO-8859-1 to ISO-8859-16.
        if (folded.starts_with("ISO8859")) {
            const std::string_view part = folded.substr(7);
            return IsDigits(part) && part.size() <= 2 && std::stoi(std::string(part)) >= 1
                && std::stoi(std::string(part)) <= 16;
        }
        // The Windows code pages 1250 to 1258, as "cp1252", "windows-1252" or "1252".
        for (const std::string_view prefix : { "CP", "WINDOWS", "" }) {
            if (!folded.starts_with(prefix))
                continue;
            const std::string_view number = folded.substr(prefix.size());
            if (number.size() == 4 && number.starts_with("125") && number[3] >= '0'
                && number[3] <= '8')
                return true;
        }
        return false;
    }

    struct Lookup {
        Ranges ranges;
        int rangeCount;
        std::string_view family;
    };

    std::optional<Lookup> LookUp(std::string_view name)
    {
        const std::string folded = FoldName(name);
        for (const Family& family : DoubleByteFamilies()) {
            if (!folded.empty()
                && std::find(family.names.begin(), family.names.end(), folded)
                    != family.names.end())
                return Lookup { family.ranges, family.rangeCount, family.names[0] };
        }
        if (IsSingleByteName(folded))
            return Lookup { { kNoRange, kNoRange }, 0, {} };
        return std::nullopt;
    }

} // namespace

CodePage::CodePage(
    std::string name, std::array<ByteRange, 2> ranges, int rangeCount, std::string_view family)
    : name(std::move(name))
    , family(family)
    , ranges(ranges)
    , rangeCount(rangeCount)
{
}

CodePage CodePage::FromName(std::string_view name)
{
    const std::optional<Lookup> found = LookUp(name);
    if (!found)
        throw std::invalid_argument("unknown code page '" + std::string(name) + "'");
    return CodePage(std::string(name), found->ranges, found->rangeCount, found->family);
}

CodePage CodePage::FromLocale()
{
    const char* codeset = ::nl_langinfo(CODESET);
    const std::string name = codeset != nullptr ? codeset : "";
    const std::optional<Lookup> found = LookUp(name);
    if (!found)
        return SingleByte(name);
    return CodePage(name, found->ranges, found->rangeCount, found->family);
}

CodePage CodePage::SingleByte(std::string name)
{
    return CodePage(std::move(name), { kNoRange, kNoRange }, 0, {});
}

bool CodePage::IsUtf8() const { return FoldName(name) == "UTF8"; }

std::size_t CodePage::CharacterLength(std::string_view bytes, std::size_t position) const noexcept
{
    const bool pair = IsLeadByte(static_cast<unsigned char>(bytes[position]))
        && position + 1 < bytes.size() && bytes[position + 1] != '\0';
    return pair ? 2 : 1;
}

bool CodePage::StartsCharacter(std::string_view bytes, std::size_t position) const noexcept
{
    if (position == 0 || position >= bytes.size() || bytes[position] == '\0')
        return true;
    std::size_t runStart = position;
    while (runStart > 0 && IsLeadByte(static_cast<unsigned char>(bytes[runStart - 1])))
        --runStart;
    return (position - runStart) % 2 == 0;
}

std::size_t CodePage::LastCharacterStart(std::string_view bytes) const noexcept
{
    if (bytes.empty())
        return 0;
    const std::size_t last = bytes.size() - 1;
    return StartsCharacter(bytes, last) ? last : last - 1;
}

} // namespace plenmor
