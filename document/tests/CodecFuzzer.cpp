// Fuzz target of what a code page's bytes show (ShownText). For any bytes, in a code page the
// document's 编码 menu may offer (the input chooses which):
// - decoding never throws (nothing is caught), and encoding the shown text gives the bytes back;
// - the text decoded in three parts, cut where the input chooses, shows as the whole does;
// - where the bytes before a cut end with a whole character, the bytes after it show the same on
//   their own;
// - the text for the clipboard is ToClipboard of the shown text, and pasting it gives the bytes
//   back;
// - each line's offsets give one per unit and the line's length last; the units of a character
//   share an offset, which rises from one character to the next, and they encode to the bytes
//   from their offset to the next; a byte after which a character surely begins is such an
//   offset; in a line shown without escapes, steps of CharacterLengthAt land on every character;
// - a line decoded from a byte the input chooses shows, from the first sure character start
//   there is on, the same characters at the same offsets as the whole line.
// Input: 1 byte chooses the code page, 2 bytes where lines are decoded from, 2 and 2 bytes the
// cuts, the rest is the text.
#include "FuzzInput.h"
#include "MenuCodePages.h"

#include "document/codepages/ShownText.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using plenmor::ShownText;
using plenmor::fuzz::Require;

// A line's shown form with the offset of each unit's character, and the line's length last.
struct DecodedLine {
    std::u16string shown;
    std::vector<std::int32_t> offsets;
};

DecodedLine DecodeLine(const ShownText& rule, std::string_view line)
{
    DecodedLine decoded;
    plenmor::U16StringSink sink(decoded.shown);
    rule.AppendDecodedLine(sink, decoded.offsets, line);
    return decoded;
}

// One rule for each code page of the menu, made once: making one asks its converter about every
// pair of bytes.
const std::vector<ShownText>& MenuRules()
{
    static const std::vector<ShownText> rules = [] {
        std::vector<ShownText> made;
        for (const plenmor::CodePage& codePage : plenmor::testing::MenuCodePages())
            made.emplace_back(codePage);
        return made;
    }();
    return rules;
}

// The lines of a text, as they are decoded: the bytes between CR LF pairs, found left to right.
std::vector<std::string_view> LinesOf(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    for (;;) {
        const std::size_t lineBreak = bytes.find("\r\n");
        lines.push_back(bytes.substr(0, lineBreak));
        if (lineBreak == std::string_view::npos)
            return lines;
        bytes.remove_prefix(lineBreak + 2);
    }
}

bool HasEscape(std::u16string_view shown)
{
    for (std::size_t index = 0; index < shown.size(); ++index) {
        if (ShownText::IsEscape(shown, index))
            return true;
    }
    return false;
}

void CheckParts(const ShownText& rule, std::string_view bytes, const std::u16string& shown,
    std::size_t firstCut, std::size_t secondCut)
{
    std::u16string inParts;
    plenmor::U16StringSink sink(inParts);
    rule.AppendDecoded(sink,
        { bytes.substr(0, firstCut), bytes.substr(firstCut, secondCut - firstCut),
            bytes.substr(secondCut) });
    Require(inParts == shown);
}

void CheckCutAfterWholeCharacter(
    const ShownText& rule, std::string_view bytes, const std::u16string& shown, std::size_t cut)
{
    const std::string_view before = bytes.substr(0, cut);
    if (rule.EndsWithWholeCharacter(before))
        Require(rule.Decode(before) + rule.Decode(bytes.substr(cut)) == shown);
}

void CheckClipboard(const ShownText& rule, std::string_view bytes, const std::u16string& shown)
{
    const std::u16string copied = ShownText::ToClipboard(shown);
    Require(rule.DecodeForClipboard(bytes) == copied);
    Require(rule.Encode(rule.FromClipboard(copied)) == bytes);
}

// The index of the first unit after the character whose first unit is at `unit`.
std::size_t NextCharacter(const std::vector<std::int32_t>& offsets, std::size_t unit)
{
    std::size_t next = unit + 1;
    while (offsets[next] == offsets[unit] && next + 1 < offsets.size())
        ++next;
    return next;
}

// Each character's units encode to the bytes from its offset to the next one, which lies further
// on: an escape stands for the byte at its offset, a surrogate pair shares one offset.
void CheckCharacterBytes(const ShownText& rule, std::string_view line, const DecodedLine& decoded)
{
    for (std::size_t unit = 0; unit < decoded.shown.size();) {
        const std::size_t next = NextCharacter(decoded.offsets, unit);
        const std::int32_t start = decoded.offsets[unit];
        const std::int32_t end = decoded.offsets[next];
        Require(start < end);
        Require(rule.Encode(std::u16string_view(decoded.shown).substr(unit, next - unit))
            == line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
        unit = next;
    }
}

bool IsCharacterStart(const DecodedLine& decoded, std::size_t position)
{
    return std::binary_search(
        decoded.offsets.begin(), decoded.offsets.end(), static_cast<std::int32_t>(position));
}

// A position the byte before tells a character begins at is one where the line's decoding
// begins one.
void CheckSureStarts(const ShownText& rule, std::string_view line, const DecodedLine& decoded)
{
    for (std::size_t position = 1; position < line.size(); ++position) {
        if (rule.SureCharacterStart(line, position, position + 1) == position)
            Require(IsCharacterStart(decoded, position));
    }
}

// In a line of characters alone, stepping from one character to the next by CharacterLengthAt,
// from the start, gives every offset and then the line's end.
void CheckSteps(const ShownText& rule, std::string_view line, const DecodedLine& decoded)
{
    if (HasEscape(decoded.shown))
        return;
    std::size_t at = 0;
    for (std::size_t index = 0; index < decoded.offsets.size(); ++index) {
        if (index > 0 && decoded.offsets[index] == decoded.offsets[index - 1])
            continue;
        Require(static_cast<std::size_t>(decoded.offsets[index]) == at);
        if (at < line.size())
            at += rule.CharacterLengthAt(line.substr(at));
    }
}

// The index of the first unit of the character at `position`, which must be a character start.
std::size_t UnitAt(const DecodedLine& decoded, std::size_t position)
{
    const auto found = std::lower_bound(
        decoded.offsets.begin(), decoded.offsets.end(), static_cast<std::int32_t>(position));
    Require(found != decoded.offsets.end() && *found == static_cast<std::int32_t>(position));
    return static_cast<std::size_t>(found - decoded.offsets.begin());
}

// Decoding the line from `from` (at least 1) shows, from the first sure character start on, what
// the whole line shows from there, with the same offsets; before it the bytes may be read
// otherwise.
void CheckResynchronisation(
    const ShownText& rule, std::string_view line, const DecodedLine& decoded, std::size_t from)
{
    const std::size_t sure = rule.SureCharacterStart(line, from, line.size());
    if (sure == std::string_view::npos)
        return;
    Require(sure >= from && sure < line.size());
    const DecodedLine tail = DecodeLine(rule, line.substr(from));
    const std::size_t wholeUnit = UnitAt(decoded, sure);
    const std::size_t tailUnit = UnitAt(tail, sure - from);
    Require(std::u16string_view(decoded.shown).substr(wholeUnit)
        == std::u16string_view(tail.shown).substr(tailUnit));
    const auto shift = static_cast<std::int32_t>(from);
    Require(std::equal(decoded.offsets.begin() + static_cast<std::ptrdiff_t>(wholeUnit),
        decoded.offsets.end(), tail.offsets.begin() + static_cast<std::ptrdiff_t>(tailUnit),
        tail.offsets.end(), [shift](std::int32_t whole, std::int32_t fromStart) {
            return whole == fromStart + shift;
        }));
}

void CheckLine(const ShownText& rule, std::string_view line, unsigned fromChoice)
{
    const DecodedLine decoded = DecodeLine(rule, line);
    Require(decoded.shown == rule.Decode(line));
    Require(decoded.offsets.size() == decoded.shown.size() + 1);
    Require(decoded.offsets.front() == 0);
    Require(decoded.offsets.back() == static_cast<std::int32_t>(line.size()));
    CheckCharacterBytes(rule, line, decoded);
    CheckSureStarts(rule, line, decoded);
    CheckSteps(rule, line, decoded);
    if (line.size() >= 2)
        CheckResynchronisation(rule, line, decoded, 1 + fromChoice % (line.size() - 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<ShownText>& rules = MenuRules();
    plenmor::fuzz::FuzzInput input(data, size);
    const ShownText& rule = rules[input.Byte() % rules.size()];
    const auto fromChoice = static_cast<unsigned>(input.Below(1u << 16));
    std::size_t firstCut = input.Below(1u << 16);
    std::size_t secondCut = input.Below(1u << 16);
    const std::string_view bytes = input.Rest();
    firstCut %= bytes.size() + 1;
    secondCut %= bytes.size() + 1;
    if (firstCut > secondCut)
        std::swap(firstCut, secondCut);

    const std::u16string shown = rule.Decode(bytes);
    Require(rule.Encode(shown) == bytes);
    CheckParts(rule, bytes, shown, firstCut, secondCut);
    CheckCutAfterWholeCharacter(rule, bytes, shown, firstCut);
    CheckClipboard(rule, bytes, shown);
    for (const std::string_view line : LinesOf(bytes))
        CheckLine(rule, line, fromChoice);
    return 0;
}
