// A file's start read to judge its text before a join, the file kept open for the join to read
// it from there.
#pragma once

#include "FileConversion.h"
#include "document/codepages/TextJudging.h"
#include "document/files/FileHandle.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plenmor {

// An open file and the bytes read from its start.
class FileStart {
public:
    // Opens the file and reads no more than `judging` needs of its start: pieces of it go to
    // `judging` until it answers false or kJudgedSize bytes are read (nor fewer than a
    // byte-order mark needs). Fails with "Cannot open file %s" when the file is not a readable
    // regular file.
    FileStart(const std::string& fileName, TextJudging& judging);

    // Opens the file and reads nothing yet.
    explicit FileStart(const std::string& fileName);

    FileStart(FileStart&&) noexcept = default;
    FileStart& operator=(FileStart&&) noexcept = default;

    const std::string& FileName() const noexcept { return fileName; }

    // The start as it was judged: the bytes read, less a UTF-8 character cut short where a start
    // of kJudgedSize ends inside one (text cut there is not invalid UTF-8).
    std::string_view Judged() const noexcept { return std::string_view(bytes).substr(0, judged); }

    // Lets go of the bytes read, to hold no memory while the file waits to be joined: Read
    // reads them from the file again.
    void LetGoOfStart() noexcept;

    // Fills up to `size` bytes at `destination` with the file's next bytes, from its start: first
    // those read already, then the rest, no further than the size the file had when it was
    // opened. Gives how many; 0 at the end. Fails with "Cannot open file %s" when reading fails.
    std::size_t Read(char* destination, std::size_t size);

private:
    std::string fileName;
    detail::FileHandle file;
    std::size_t size; // the file's size when it was opened: no more of it is read
    std::string bytes; // read from the file's start, unless let go of
    std::size_t judged = 0; // invariant: judged <= bytes.size()
    std::size_t position = 0; // of the next byte Read gives; invariant: position <= size
};

// The one rule of which files are foreign to text in `codePage` (ForeignTextOf) on a file's
// start, as `judging` took it.
std::optional<ForeignText> ForeignTextOfStart(
    const FileStart& start, const CodePage& codePage, const TextJudging& judging);

} // namespace plenmor
