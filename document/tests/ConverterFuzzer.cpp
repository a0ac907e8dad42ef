// Fuzz target of code page conversion, from a code page the input chooses (legacy single- and
// double-byte pages, UTF-8, UTF-16 and UTF-32 in both byte orders and with a mark) to a
// document's (legacy or UTF-8):
// - the converter, given the text in pieces of sizes the input chooses and writing into rooms of
//   sizes it chooses, writes the bytes and counts of converting the text whole;
// - a file converted as it is read, in small blocks and small reads, gives the bytes and counts
//   of the file converted whole;
// - with no "?" in the text, every "?" written is one counted: a character the target cannot
//   hold or a sequence the source cannot read.
// Every step either reads, writes or finishes (the converter fails at once otherwise), so a
// fault at a piece's edge ends the run instead of hanging it.
// Input: a byte each chooses source and target, 4 bytes seed the piece sizes, 1 byte the
// file's block size; the rest is the text.
#include "FuzzInput.h"
#include "TestSupport.h"
#include "document/codepages/CodePageConverter.h"
#include "document/joining/FileConversion.h"
#include "document/joining/FileStart.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using plenmor::fuzz::Require;

// Texts are converted to a document's code page, which is never a wide one, from any of these.
constexpr std::array kDocumentCodePages = { "GBK", "GB18030", "Big5", "Shift_JIS", "EUC-JP",
    "EUC-KR", "windows-1252", "windows-1251", "KOI8-R", "ISO-8859-2", "IBM866", "UTF-8" };
constexpr std::array kWideCodePages = { "UTF-16LE", "UTF-16BE", "UTF-16", "UTF-32LE", "UTF-32BE" };

std::string_view SourceCodePage(unsigned choice)
{
    return choice < kDocumentCodePages.size()
        ? kDocumentCodePages[choice]
        : kWideCodePages[(choice - kDocumentCodePages.size()) % kWideCodePages.size()];
}

struct Converted {
    std::string bytes;
    plenmor::ConversionCounts counts;
};

Converted ConvertWhole(std::string_view text, std::string_view source, std::string_view target)
{
    plenmor::CodePageConverter converter(source, target);
    Converted converted;
    converter.Append(text, true, converted.bytes);
    converted.counts = converter.Counts();
    return converted;
}

Converted ConvertInPieces(std::string_view text, std::string_view source, std::string_view target,
    plenmor::fuzz::PieceSizes& sizes)
{
    plenmor::CodePageConverter converter(source, target);
    Converted converted;
    std::vector<char> room(plenmor::CodePageConverter::kLeastRoom + 256);
    std::string_view rest = text;
    for (;;) {
        const std::string_view piece = rest.substr(0, sizes.Next(16));
        const bool last = piece.size() == rest.size();
        std::string_view unread = piece;
        for (;;) {
            const std::size_t size = plenmor::CodePageConverter::kLeastRoom + sizes.Next(256) - 1;
            const auto step = converter.Convert(unread, room.data(), size, last);
            converted.bytes.append(room.data(), step.written);
            unread.remove_prefix(step.read);
            if (step.finished)
                break;
        }
        rest.remove_prefix(piece.size());
        if (last)
            break;
    }
    converted.counts = converter.Counts();
    return converted;
}

// The file converted as the joiner reads it: blocks of `readSize` bytes, handed on in reads of
// sizes the input chooses, some smaller than the converter's least room.
Converted ReadConverted(const std::string& fileName, std::string_view source,
    std::string_view target, std::size_t readSize, plenmor::fuzz::PieceSizes& sizes)
{
    plenmor::FileStart file(fileName);
    plenmor::detail::ConvertingReader reader(file, source, target, readSize);
    Converted converted;
    std::array<char, 200> destination;
    while (const std::size_t got = reader.Read(destination.data(), sizes.Next(destination.size())))
        converted.bytes.append(destination.data(), got);
    converted.counts = reader.Counts();
    return converted;
}

std::size_t Questions(std::string_view bytes)
{
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '?'));
}

// None of the chosen code pages reads a character "?" from anything but the byte 0x3F, as ASCII
// does, or as the low byte of a UTF-16 or UTF-32 unit: a text without it holds no "?".
bool HoldsNoQuestionMark(std::string_view text) { return text.find('?') == std::string_view::npos; }

const plenmor::testing::ScratchFolder& Folder()
{
    static const plenmor::testing::ScratchFolder folder;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    plenmor::fuzz::FuzzInput input(data, size);
    const std::string_view source
        = SourceCodePage(input.Byte() % (kDocumentCodePages.size() + kWideCodePages.size()));
    const std::string_view target = kDocumentCodePages[input.Byte() % kDocumentCodePages.size()];
    std::uint32_t seed = 0;
    for (int i = 0; i < 4; ++i)
        seed = seed << 8 | input.Byte();
    const std::size_t readSize = 1 + input.Byte();
    const std::string_view text = input.Rest();

    const Converted whole = ConvertWhole(text, source, target);
    plenmor::fuzz::PieceSizes sizes(seed);
    const Converted pieces = ConvertInPieces(text, source, target, sizes);
    Require(pieces.bytes == whole.bytes);
    Require(pieces.counts == whole.counts);
    if (HoldsNoQuestionMark(text))
        Require(Questions(whole.bytes) == whole.counts.unheld + whole.counts.invalid);

    const std::string fileName = Folder().PathOf("text");
    plenmor::testing::WriteNewFile(fileName, text);
    const plenmor::ConvertedText file
        = plenmor::ConvertTextFile(fileName, source, target, SIZE_MAX);
    const Converted read = ReadConverted(fileName, source, target, readSize, sizes);
    Require(read.bytes.substr(0, read.bytes.find('\0')) == file.bytes);
    Require(read.counts == file.counts);
    if (HoldsNoQuestionMark(text))
        Require(Questions(file.bytes) == file.counts.unheld + file.counts.invalid);
    return 0;
}
