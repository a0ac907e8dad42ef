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

private:
    int descriptor = -1; // invariant: -1 or a descriptor this object alone closes
};

// A new file beside a target, removed again unless it has been renamed over the target.
class TemporaryFile {
public:
    // Creates ".<name>.<random>" exclusively in `folder`, for writing, with the given mode
    // (the process's umask applies). Returns a file that is not open when that fails.
    static TemporaryFile CreateBeside(
        const std::string& folder, const std::string& name, unsigned mode);

    ~TemporaryFile();
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    TemporaryFile& operator=(TemporaryFile&&) = delete;

    bool IsOpen() const noexcept { return file.IsOpen(); }
    int Descriptor() const noexcept { return file.Descriptor(); }
    bool Close() noexcept { return file.Close(); }

    // Renames the file over `target`; afterwards it is the target's and is no longer removed.
    bool RenameOver(const std::string& target) noexcept;

private:
    TemporaryFile(FileHandle file, std::string path) noexcept;

    FileHandle file;
    std::string path; // empty once renamed (or when nothing was created)
};

} // namespace plenmor::detail
