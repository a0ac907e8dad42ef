// Fuzz target of the streamed join. For any files, in a code page with one range of lead bytes
// (GBK's), one with two (Shift_JIS) and one with none, and for any read size, the bytes the
// join writes are the document the add rule builds: the first file with text up to its first
// NUL loaded with its line breaks normalised, each later one's lines appended in the form the
// document so far chooses (the reference model, one file at a time).
// Input: 1 byte the number of files (1..6), 1 byte the code page, 2 bytes the read size
// (1..300), 2 bytes the size of each file but the last, which takes the rest.
#include "FuzzInput.h"
#include "ReferenceModel.h"
#include "document/CodePage.h"
#include "document/JoinStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using plenmor::fuzz::Require;

constexpr std::size_t kMostFiles = 6;
constexpr std::size_t kLargestReadSize = 300;
constexpr std::size_t kLargestFile = 2048;

// A folder of its own for the files, made once and removed with what it holds when the
// process ends.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const char* const temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp")
            + "/plenmor-join-fuzz-XXXXXX";
        Require(::mkdtemp(pattern.data()) != nullptr);
        path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string PathOf(std::size_t file) const { return path + "/" + std::to_string(file); }

private:
    std::string path;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The last run's file is removed first rather than truncated: on ext4 a file truncated and
// written again is flushed to disk when closed, which would make each run wait for the disk.
void WriteFile(const std::string& path, std::string_view bytes)
{
    std::remove(path.c_str());
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    Require(file != nullptr);
    Require(std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size());
}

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
std::string StreamedJoin(const ScratchFolder& folder, const std::vector<std::string_view>& files,
    const plenmor::CodePage& codePage, std::size_t readSize)
{
    std::string joined;
    plenmor::JoinStream join(
        codePage, [&joined](std::string_view piece) { joined.append(piece); }, readSize);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = folder.PathOf(i);
        WriteFile(path, files[i]);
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
    static const ScratchFolder folder;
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
