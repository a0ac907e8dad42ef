// Owners of open files and of a temporary file that must not outlive a failed save.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace plenmor::detail {

// Files are read and written in pieces of at most 1 GiB, below what one call moves on Linux.
constexpr std::size_t kLargestTransfer = std::size_t { 1 } << 30;

// An open file descriptor, closed when its owner goes.
class FileHandle {
public:
    FileHandle() noexcept = default;
    explicit FileHandle(int descriptor) noexcept
        : descriptor(descriptor)
    {
    }
    ~FileHandle() { Close(); }

    FileHandle(FileHandle&& other) noexcept
        : descriptor(std::exchange(other.descriptor, -1))
    {
    }
    FileHandle& operator=(FileHandle&& other) noexcept
    {
        if (this != &other) {
            Close();
            descriptor = std::exchange(other.descriptor, -1);
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool IsOpen() const noexcept { return descriptor >= 0; }
    int Descriptor() const noexcept { return descriptor; }

    // Closes the file now; false when closing reported an error (data may not have been
    // written). Closing a handle that is not open succeeds.
    bool Close() noexcept;

    // Gives up the descriptor without closing it: the caller closes it from now on.
    int Release() noexcept { return std::exchange(descriptor, -1); }

private:
    int descriptor = -1; // invariant: -1 or a descriptor this object alone closes
};

// A new file beside a target, removed again unless it has been renamed over the target. Where
// the file system allows, it has no name while it is written (O_TMPFILE) and gets one only once
// it is complete, just before the rename, so that a crash never leaves a part of a file behind;
// elsewhere it is named ".<name>.<random>" from the start.
class TemporaryFile {
public:
    // Creates the file in `folder` for writing, with the given mode (the process's umask
    // applies): unnamed when `unnamed` is asked for and the file system and /proc allow it,
    // else named. Returns a file that is not open when that fails.
    static TemporaryFile CreateBeside(
        const std::string& folder, const std::string& name, unsigned mode, bool unnamed);

    ~TemporaryFile();
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    TemporaryFile& operator=(TemporaryFile&&) = delete;

    bool IsOpen() const noexcept { return file.IsOpen(); }
    int Descriptor() const noexcept { return file.Descriptor(); }

    // Gives an unnamed file its temporary name; a named one keeps the name it has. False when no
    // name could be given.
    bool GiveName() noexcept;

    // Closes the file with `close` (the system's close, or a test's stand-in); false when that
    // reported an error.
    bool Close(int (*close)(int)) noexcept;

    // Renames the named file over `target`; afterwards it is the target's and is no longer
    // removed.
    bool RenameOver(const std::string& target) noexcept;

private:
    TemporaryFile(FileHandle file, std::string prefix, std::string path) noexcept;

    FileHandle file;
    std::string prefix; // the temporary names' start: "<folder>/.<name>."
    std::string path; // empty while unnamed, once renamed, or when nothing was created
};

} // namespace plenmor::detail
