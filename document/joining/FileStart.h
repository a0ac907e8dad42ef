// A file's start read to judge its text before a join, the file kept open for the join to read
// it from there.
#pragma once

#include "FileConversion.h"
#include "document/codepages/TextJudging.h"
#include "document/files/FileHandle.h"

#include <cstddef>
#include <functional>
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

    // Standard input, named `name`: read as it arrives, once, from where it stands. Its start,
    // once read, is kept (it cannot be read again), and it has no size to stop at: it ends where
    // a read gives nothing (a closed pipe, Ctrl+D on a terminal). Fails with "Cannot open file
    // %s" when the program has no standard input.
    static FileStart StandardInput(const std::string& name);

    // Reads of the start no more than `take` needs, as the constructor does for a judging, to
    // judge it again against another code page: what was read already is taken first, then the
    // pieces read after it.
    void ReadStart(const std::function<bool(std::string_view piece)>& take);

    FileStart(FileStart&&) noexcept = default;
    FileStart& operator=(FileStart&&) noexcept = default;

    const std::string& FileName() const noexcept { return fileName; }

    // The start as it was judged: the bytes read, less a UTF-8 character cut short where a start
    // of kJudgedSize ends inside one (text cut there is not invalid UTF-8).
    std::string_view Judged() const noexcept { return std::string_view(bytes).substr(0, judged); }

    // Lets go of the bytes read, to hold no memory while the file waits to be joined: Read
    // reads them from the file again. Standard input keeps them, as it cannot read them again.
    void LetGoOfStart() noexcept;

    // Fills up to `size` bytes at `destination` with the file's next bytes, from its start: first
    // those read already, then the rest, no further than the size the file had when it was
    // opened. Gives how many; 0 at the end. Fails with "Cannot open file %s" when reading fails.
    std::size_t Read(char* destination, std::size_t size);

private:
    FileStart(std::string fileName, detail::FileHandle file, std::size_t size, bool stream);

    // Reads the bytes at `offset` of the file: at that place of a file, as they come of a stream
    // (whose reads always go on from `bytes`' end or from `position`). Remembers the end of a
    // stream, which is never read again once it gave nothing.
    std::size_t ReadAt(char* destination, std::size_t size, std::size_t offset);
    // Reads as ReadAt does until `size` bytes are read or the file ends.
    std::size_t ReadWhole(char* destination, std::size_t size, std::size_t offset);

    std::string fileName;
    detail::FileHandle file;
    std::size_t size; // the file's size when it was opened: no more of it is read
    bool stream = false; // standard input: read in order, its start kept
    bool ended = false; // a stream gave nothing: it is at its end
    std::string bytes; // read from the file's start, unless let go of
    std::size_t judged = 0; // invariant: judged <= bytes.size()
    std::size_t position = 0; // of the next byte Read gives; invariant: position <= size
};

// The one rule of which files are foreign to text in `codePage` (ForeignTextOf) on a file's
// start, as `judging` took it.
std::optional<ForeignText> ForeignTextOfStart(
    const FileStart& start, const CodePage& codePage, const TextJudging& judging);

} // namespace plenmor
