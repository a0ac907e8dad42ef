// Reading files: opening a file to load it, and reading its bytes a piece at a time.
#include "FileReading.h"

#include "document/base/TextError.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace plenmor::detail {

// O_NONBLOCK keeps the open of a FIFO without a writer from waiting; once the file is known to
// be regular, reads block as usual.
FileHandle OpenForLoading(const std::string& fileName)
{
    if (fileName.empty() || fileName.find('\0') != std::string::npos)
        throw TextError::CannotOpenFile(fileName);
    FileHandle file(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status { };
    if (!file.IsOpen() || ::fstat(file.Descriptor(), &status) != 0 || !S_ISREG(status.st_mode))
        throw TextError::CannotOpenFile(fileName);
    const int flags = ::fcntl(file.Descriptor(), F_GETFL);
    if (flags == -1 || ::fcntl(file.Descriptor(), F_SETFL, flags & ~O_NONBLOCK) == -1)
        throw TextError::CannotOpenFile(fileName);
    // Others may read the file while it is loaded but should not write it. Linux knows no such
    // sharing of its own; a shared advisory lock tells programs that ask. When another program
    // holds the lock exclusively the file is read all the same: the lock is a courtesy, and
    // failing or waiting on it would be a failure the user never had before.
    ::flock(file.Descriptor(), LOCK_SH | LOCK_NB);
    return file;
}

FileHandle OpenStandardInput(const std::string& name)
{
    FileHandle input(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
    if (!input.IsOpen())
        throw TextError::CannotOpenFile(name);
    return input;
}

std::size_t FileSize(const FileHandle& file)
{
    struct stat status { };
    if (::fstat(file.Descriptor(), &status) != 0 || status.st_size < 0)
        return 0;
    return static_cast<std::size_t>(status.st_size);
}

void ReadPieces(const std::string& fileName, std::size_t pieceSize,
    const std::function<bool(std::string_view piece)>& take)
{
    const FileHandle file = OpenForLoading(fileName);
    std::string piece(pieceSize, '\0');
    for (;;) {
        const std::size_t count = ReadSome(file, piece.data(), piece.size(), fileName);
        if (count == 0 || !take(std::string_view(piece.data(), count)))
            return;
    }
}

std::size_t ReadSome(
    const FileHandle& file, char* destination, std::size_t size, const std::string& fileName)
{
    for (;;) {
        const ssize_t got
            = ::read(file.Descriptor(), destination, std::min(size, kLargestTransfer));
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw TextError::CannotOpenFile(fileName);
    }
}

std::size_t ReadSomeAt(const FileHandle& file, char* destination, std::size_t size,
    std::size_t offset, const std::string& fileName)
{
    for (;;) {
        const ssize_t got = ::pread(file.Descriptor(), destination,
            std::min(size, kLargestTransfer), static_cast<off_t>(offset));
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw TextError::CannotOpenFile(fileName);
    }
}

} // namespace plenmor::detail
