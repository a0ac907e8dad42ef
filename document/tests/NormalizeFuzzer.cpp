// A libFuzzer target: the fast normalisation and appending against the plain reference, for any
// bytes, in a code page with one lead range, one with two, and one with none.
#include "ReferenceModel.h"
#include "document/ByteTextArea.h"
#include "document/LineBreaks.h"
#include "document/LineBreaksInternal.h"
#include "document/TextOperations.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool holds)
{
    if (!holds)
        std::abort();
}

void Check(std::string_view bytes, const plenmor::CodePage& codePage)
{
    using namespace plenmor;
    const std::string expected = reference::NormalizeLineBreaks(bytes, codePage);
    for (const auto scanner : detail::AvailableLineBreakScanners()) {
        Require(detail::NormalizedLengthWith(scanner, bytes, codePage) == expected.size());
        Require(detail::NormalizeLineBreaksWith(scanner, bytes, codePage) == expected);
    }
    // The first bytes up to a NUL are a document, the normalised rest the buffer's lines.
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
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes, gbk);
    Check(bytes, shiftJis);
    Check(bytes, singleByte);
    return 0;
}
