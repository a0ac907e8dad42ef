// Fuzz target of line-break normalisation. For any bytes, in a code page with one range of lead
// bytes (GBK's, which Big5 and EUC-KR share), one with two (Shift_JIS) and one with none:
// - the whole-buffer normaliser, with each of its scanners, gives the reference model's bytes;
// - the streaming normaliser, fed the text in pieces of sizes the input chooses, gives the same
//   bytes, up to the first NUL;
// - appending the normalised lines to a document gives the reference model's document.
// Input: 4 bytes seed the piece sizes, 1 byte the read size, the rest is the text.
#include "FuzzInput.h"
#include "ReferenceModel.h"
#include "document/buffer/ByteTextArea.h"
#include "document/buffer/TextOperations.h"
#include "document/lines/LineBreaks.h"
#include "document/lines/LineBreaksInternal.h"
#include "document/lines/StreamingNormalizer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using plenmor::fuzz::Require;

void CheckWhole(std::string_view bytes, const plenmor::CodePage& codePage)
{
    using namespace plenmor;
    const std::string expected = reference::NormalizeLineBreaks(bytes, codePage);
    for (const auto scanner : detail::AvailableLineBreakScanners()) {
        Require(detail::NormalizedLengthWith(scanner, bytes, codePage) == expected.size());
        Require(detail::NormalizeLineBreaksWith(scanner, bytes, codePage) == expected);
    }
}

void CheckStreaming(std::string_view bytes, const plenmor::CodePage& codePage, std::uint32_t seed,
    std::size_t readSize)
{
    using namespace plenmor;
    plenmor::fuzz::PieceSizes sizes(seed);
    std::string_view rest = bytes;
    std::string streamed;
    StreamingNormalizer normalizer(codePage, readSize);
    normalizer.Normalize(
        [&](char* destination, std::size_t size) {
            const std::size_t given = rest.empty() ? 0 : std::min(rest.size(), sizes.Next(size));
            std::memcpy(destination, rest.data(), given);
            rest.remove_prefix(given);
            return given;
        },
        [&](const char* piece, std::size_t size) { streamed.append(piece, size); });
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    Require(streamed == reference::NormalizeLineBreaks(text, codePage));
}

// The first bytes up to a NUL are a document, the normalised rest the buffer's lines.
void CheckAppend(std::string_view bytes, const plenmor::CodePage& codePage)
{
    using namespace plenmor;
    const std::size_t split = bytes.find('\0');
    if (split == std::string_view::npos)
        return;
    ByteTextArea document;
    document.ReplaceText(std::string(bytes.substr(0, split)));
    ByteTextArea buffer;
    buffer.ReplaceText(NormalizeLineBreaks(bytes.substr(split + 1), codePage));
    AppendLines(document, buffer);
    Require(ReadText(document) == reference::AppendLines(bytes.substr(0, split), ReadText(buffer)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const plenmor::CodePage gbk = plenmor::CodePage::FromName("GBK");
    static const plenmor::CodePage shiftJis = plenmor::CodePage::FromName("Shift_JIS");
    static const plenmor::CodePage singleByte = plenmor::CodePage::SingleByte();
    plenmor::fuzz::FuzzInput input(data, size);
    std::uint32_t seed = 0;
    for (int i = 0; i < 4; ++i)
        seed = seed << 8 | input.Byte();
    const std::size_t readSize = 1 + input.Byte();
    const std::string_view bytes = input.Rest();
    for (const auto* codePage : { &gbk, &shiftJis, &singleByte }) {
        CheckWhole(bytes, *codePage);
        CheckStreaming(bytes, *codePage, seed, readSize);
        CheckAppend(bytes, *codePage);
    }
    return 0;
}
