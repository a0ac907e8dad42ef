// Fuzz target of the streamed join. For any files, in a code page with one range of lead bytes
// (GBK's), one with two (Shift_JIS) and one with none, and for any read size, the bytes the
// join writes are the document the add rule builds: the first file with text up to its first
// NUL loaded with its line breaks normalised, each later one's lines appended in the form the
// document so far chooses (the reference model, one file at a time).
// Input: 1 byte the number of files (1..6), 1 byte the code page, 2 bytes the read size
// (1..300), 2 bytes the size of each file but the last, which takes the rest.
#include "FuzzInput.h"
#include "ReferenceModel.h"
#include "TestSupport.h"
#include "document/base/CodePage.h"
#include "document/joining/JoinStream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using plenmor::fuzz::Require;

constexpr std::size_t kMostFiles = 6;
constexpr std::size_t kLargestReadSize = 300;
constexpr std::size_t kLargestFile = 2048;

// The files' bytes as the input gives them: a count, then each one's size, then the bytes.
std::vector<std::string_view> FilesOf(plenmor::fuzz::FuzzInput& input, std::size_t count)
{
    std::vector<std::size_t> sizes(count - 1);
    for (std::size_t& size : sizes)
        size = input.Below(kLargestFile + 1);
    std::vector<std::string_view> files;
    for (const std::size_t size : sizes)
        files.push_back(input.Bytes(size));
    files.push_back(input.Rest());
    return files;
}

// The files written to the folder and added to a join, whose pieces are gathered.
std::string StreamedJoin(const plenmor::testing::ScratchFolder& folder,
    const std::vector<std::string_view>& files, const plenmor::CodePage& codePage,
    std::size_t readSize)
{
    std::string joined;
    plenmor::JoinStream join(
        codePage, [&joined](std::string_view piece) { joined.append(piece); }, readSize);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = folder.PathOf(std::to_string(i));
        plenmor::testing::WriteNewFile(path, files[i]);
        join.Add(path);
    }
    return joined;
}

std::string ReferenceJoin(
    const std::vector<std::string_view>& files, const plenmor::CodePage& codePage)
{
    std::string document;
    for (const std::string_view file : files)
        document = plenmor::reference::AddFile(document, file, codePage);
    return document;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const plenmor::testing::ScratchFolder folder;
    static const plenmor::CodePage codePages[] = { plenmor::CodePage::FromName("GBK"),
        plenmor::CodePage::FromName("Shift_JIS"), plenmor::CodePage::SingleByte() };
    plenmor::fuzz::FuzzInput input(data, size);
    const std::size_t count = 1 + input.Byte() % kMostFiles;
    const plenmor::CodePage& codePage = codePages[input.Byte() % std::size(codePages)];
    const std::size_t readSize = 1 + input.Below(kLargestReadSize);
    const std::vector<std::string_view> files = FilesOf(input, count);
    Require(StreamedJoin(folder, files, codePage, readSize) == ReferenceJoin(files, codePage));
    return 0;
}
