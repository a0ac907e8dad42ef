// Writing files: the one loop that writes every byte, and the one way a file is replaced.
#pragma once

#include "FileHandle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plenmor::detail {

// Writes every byte to the descriptor, over as many calls as it takes, each of at most
// kLargestTransfer bytes. A reader of a pipe or FIFO that has gone makes the write fail instead
// of ending the program with SIGPIPE. False when a write fails or writes nothing.
bool WriteAll(int descriptor, std::string_view bytes);

// WriteAll, failing with "Stream write error".
void WriteAllOrFail(int descriptor, std::string_view bytes);

// The calls that end writing a replacement, and whether its file may start unnamed: saving uses
// the system's own; a test puts in calls that fail, or keeps the file named from the start.
struct ReplacementCalls {
    int (*flush)(int descriptor) = ::fsync;
    int (*close)(int descriptor) = ::close;
    bool unnamed = true; // see TemporaryFile
};

// A file being written as saving writes it, in as many pieces as the writer likes. A regular
// file (or a new one) is written into a temporary file beside it, which Finish() flushes, names
// when it was unnamed, closes and renames over it with the old file's owner and permission bits;
// until then the old file is as it was, and a replacement dropped without Finish() leaves no
// temporary file behind. A crash leaves at most a complete file under a temporary name, or,
// where a file cannot start unnamed, the part written so far. Anything else that exists (a
// device, a FIFO) is written in place. A symbolic link is followed, also a dangling one, and the
// file it ends at is the one replaced.
class FileReplacement {
public:
    // Fails with "Cannot create file %s" when the file cannot be created or replaced.
    explicit FileReplacement(const std::string& fileName, const ReplacementCalls& calls = {});

    // Fails with "Stream write error".
    void Write(std::string_view bytes);

    // Puts the written bytes in the file's place. Fails with "Stream write error" when the bytes
    // cannot be flushed, "Cannot create file %s" when they cannot take the file's place.
    void Finish();

private:
    void OpenInPlace();
    void OpenBeside(const std::string& path, const struct stat* existing);
    int Descriptor() const;

    std::string fileName; // as given, for the messages
    ReplacementCalls calls;
    std::string path; // the regular file replaced; empty when writing in place
    std::optional<struct stat> existing; // the regular file replaced, when there is one
    FileHandle lock;
    std::optional<TemporaryFile> temporary;
    FileHandle inPlace;
    std::uint64_t written = 0; // bytes written to the temporary file
    std::uint64_t startedWriteBack = 0; // of those, the ones already handed to the disk
};

} // namespace plenmor::detail
