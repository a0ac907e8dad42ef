// Reading a text file into a text area and saving a text area's bytes to a file.
#include "FileHandle.h"
#include "LineBreaksInternal.h"
#include "OutOfMemory.h"
#include "TextBuffer.h"
#include "TextError.h"
#include "TextOperations.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace plenmor {

namespace detail {

    bool FileHandle::Close() noexcept
    {
        if (descriptor < 0)
            return true;
        // The descriptor is gone after close() whatever it reports, also after EINTR on Linux.
        const int result = ::close(std::exchange(descriptor, -1));
        return result == 0;
    }

    namespace {

        // A name no other save is likely to pick at the same moment; O_EXCL settles the rest.
        std::string RandomSuffix()
        {
            static std::uint64_t counter = 0;
            timespec now {};
            ::clock_gettime(CLOCK_REALTIME, &now);
            std::uint64_t value = (static_cast<std::uint64_t>(now.tv_nsec) << 20)
                ^ static_cast<std::uint64_t>(now.tv_sec)
                ^ (static_cast<std::uint64_t>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15);
            value ^= value >> 31;
            value *= 0xBF58476D1CE4E5B9;
            value ^= value >> 29;
            static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
            std::string suffix;
            for (int i = 0; i < 8; ++i) {
                suffix.push_back(digits[value % 36]);
                value /= 36;
            }
            return suffix;
        }

    } // namespace

    TemporaryFile::TemporaryFile(FileHandle file, std::string path) noexcept
        : file(std::move(file))
        , path(std::move(path))
    {
    }

    TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
        : file(std::move(other.file))
        , path(std::exchange(other.path, std::string()))
    {
    }

    TemporaryFile::~TemporaryFile()
    {
        file.Close();
        if (!path.empty())
            ::unlink(path.c_str());
    }

    TemporaryFile TemporaryFile::CreateBeside(
        const std::string& folder, const std::string& name, unsigned mode)
    {
        // Long names are shortened so that the temporary name stays within the length a
        // folder entry may have.
        constexpr std::size_t kNameRoom = 200;
        const std::string prefix = folder + "/." + name.substr(0, kNameRoom) + ".";
        constexpr int kAttempts = 64;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::string path = prefix + RandomSuffix();
            const int descriptor = ::open(path.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode));
            if (descriptor >= 0)
                return TemporaryFile(FileHandle(descriptor), std::move(path));
            if (errno != EEXIST)
                break;
        }
        return TemporaryFile(FileHandle(), std::string());
    }

    bool TemporaryFile::RenameOver(const std::string& target) noexcept
    {
        if (::rename(path.c_str(), target.c_str()) != 0)
            return false;
        path.clear();
        return true;
    }

} // namespace detail

namespace {

    using detail::FileHandle;
    using detail::TemporaryFile;

    // Files are read and written in pieces of at most 1 GiB, below what one call moves on Linux.
    constexpr std::size_t kMaxTransfer = std::size_t { 1 } << 30;

    bool IsValidName(const std::string& fileName)
    {
        return !fileName.empty() && fileName.find('\0') == std::string::npos;
    }

    // ---- Loading ----

    // Opens an existing regular file for reading. O_NONBLOCK keeps the open of a FIFO without
    // a writer from waiting; once the file is known to be regular, reads block as usual.
    FileHandle OpenForLoading(const std::string& fileName)
    {
        if (!IsValidName(fileName))
            throw TextError::CannotOpenFile(fileName);
        FileHandle file(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat status { };
        if (!file.IsOpen() || ::fstat(file.Descriptor(), &status) != 0 || !S_ISREG(status.st_mode))
            throw TextError::CannotOpenFile(fileName);
        const int flags = ::fcntl(file.Descriptor(), F_GETFL);
        if (flags == -1 || ::fcntl(file.Descriptor(), F_SETFL, flags & ~O_NONBLOCK) == -1)
            throw TextError::CannotOpenFile(fileName);
        // Others may read the file while it is loaded but should not write it. Linux knows no
        // such sharing of its own; a shared advisory lock tells programs that ask. When another
        // program holds the lock exclusively the file is read all the same: the lock is a
        // courtesy, and failing or waiting on it would be a failure the user never had before.
        ::flock(file.Descriptor(), LOCK_SH | LOCK_NB);
        return file;
    }

    std::size_t FileSize(const FileHandle& file)
    {
        struct stat status { };
        if (::fstat(file.Descriptor(), &status) != 0 || status.st_size < 0)
            return 0;
        return static_cast<std::size_t>(status.st_size);
    }

    // The file's bytes before its first NUL, reading at most `limit` bytes and no more than the
    // size the file had when it was opened: a file that grows meanwhile is read to that size, one
    // that shrinks to its new end, and only bytes actually read are kept. A read error fails as
    // the open would have: the text would otherwise be silently cut short.
    std::string ReadUpToNul(const FileHandle& file, std::size_t limit, const std::string& fileName)
    {
        std::string bytes = detail::StringForText(std::min(FileSize(file), limit));
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            const std::size_t wanted = std::min(bytes.size() - filled, kMaxTransfer);
            const ssize_t got = ::read(file.Descriptor(), bytes.data() + filled, wanted);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw TextError::CannotOpenFile(fileName);
            if (got == 0)
                break;
            filled += static_cast<std::size_t>(got);
        }
        const void* nul = std::memchr(bytes.data(), '\0', filled);
        const std::size_t kept = nul != nullptr
            ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data())
            : filled;
        if (kept < bytes.size()) {
            // The text may go into the area as it is; it should not keep the room of the rest.
            bytes.resize(kept);
            bytes.shrink_to_fit();
        }
        return bytes;
    }

    // Normalising never shortens a text, so a text that fits comes from at most `capacity`
    // bytes before the first NUL. Reading one byte more shows whether the file goes on without
    // a NUL; a file as large as 2 GiB or more is then never read whole.
    std::size_t ReadLimit(const TextArea& area)
    {
        const std::size_t capacity = area.Capacity();
        return capacity == SIZE_MAX ? capacity : capacity + 1;
    }

    // ---- Saving ----

    // A SIGPIPE raised while writing to a FIFO whose reader has gone would end the program;
    // while this object lives the signal is held back, and the write fails with EPIPE instead.
    class BrokenPipeSignalHold {
    public:
        BrokenPipeSignalHold() noexcept
        {
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            sigset_t pending;
            sigemptyset(&pending);
            sigpending(&pending);
            wasPending = sigismember(&pending, SIGPIPE) == 1;
            pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
        }

        ~BrokenPipeSignalHold()
        {
            if (!wasPending) {
                sigset_t pending;
                sigemptyset(&pending);
                sigpending(&pending);
                if (sigismember(&pending, SIGPIPE) == 1) {
                    const timespec noWait {};
                    sigtimedwait(&pipeSignal, nullptr, &noWait);
                }
            }
            pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        }

        BrokenPipeSignalHold(const BrokenPipeSignalHold&) = delete;
        BrokenPipeSignalHold& operator=(const BrokenPipeSignalHold&) = delete;

    private:
        sigset_t pipeSignal;
        sigset_t previousMask;
        bool wasPending = false;
    };

    // Writes every byte, over as many calls as the file takes; false when a write fails or
    // writes nothing.
    bool WriteAll(const int descriptor, std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t written
                = ::write(descriptor, bytes.data(), std::min(bytes.size(), kMaxTransfer));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    // An existing file we may write. Renaming a new file over it would bypass a file's own
    // permission, so a file without any write permission bit counts as read-only also for a
    // process that could write it anyway (root).
    bool MayWrite(const std::string& fileName, const struct stat& status)
    {
        return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0
            && ::faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS) == 0;
    }

    // The folder of a path and the name in it; the name is empty for a path that names no file
    // ("dir/", "..").
    std::pair<std::string, std::string> SplitPath(const std::string& path)
    {
        const std::size_t slash = path.rfind('/');
        std::string folder = slash == std::string::npos ? "."
            : slash == 0                                ? "/"
                                                        : path.substr(0, slash);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name == "." || name == "..")
            name.clear();
        return { std::move(folder), std::move(name) };
    }

    // The path of the file a symbolic link ends at, also when that file does not exist yet
    // (saving through a dangling link creates the file it points to). A path that is no link
    // is itself. Empty for a loop of links.
    std::string FinalLinkTarget(const std::string& path)
    {
        constexpr int kMaxLinks = 40;
        std::string current = path;
        for (int link = 0; link < kMaxLinks; ++link) {
            struct stat status { };
            if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
                return current;
            std::string target(PATH_MAX, '\0');
            const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
            if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
                return std::string();
            target.resize(static_cast<std::size_t>(length));
            if (target.front() == '/')
                current = target;
            else
                current = SplitPath(current).first + "/" + target;
        }
        return std::string();
    }

    std::string CanonicalPath(const std::string& path)
    {
        const std::unique_ptr<char, decltype(&std::free)> resolved(
            ::realpath(path.c_str(), nullptr), &std::free);
        return resolved ? std::string(resolved.get()) : std::string();
    }

    // Flushes a folder's entries, so that a rename in it survives a crash. The file itself is
    // already in place by then, so a failure here is no failure of the save.
    void FlushFolder(const std::string& folder)
    {
        const FileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (handle.IsOpen())
            ::fsync(handle.Descriptor());
    }

    // Gives the new file the old one's owner, where the process may, and its permission bits.
    // Keeping the owner is best effort: an ordinary user cannot give a file away, and the save
    // should not fail for that.
    bool TakeOverAttributes(const int descriptor, const struct stat& old)
    {
        struct stat created { };
        if (::fstat(descriptor, &created) == 0
            && (created.st_uid != old.st_uid || created.st_gid != old.st_gid)) {
            [[maybe_unused]] const int ignored = ::fchown(descriptor, old.st_uid, old.st_gid);
        }
        return ::fchmod(descriptor, old.st_mode & 07777) == 0;
    }

    // Writes a regular file (existing or new) through a new file beside it that is renamed over
    // it once it is complete and on disk, so that a failure leaves the old file as it was.
    void ReplaceRegularFile(const std::string& path, const struct stat* existing,
        std::string_view text, const std::string& fileName)
    {
        const auto [folder, name] = SplitPath(path);
        if (name.empty())
            throw TextError::CannotCreateFile(fileName);

        // No other program should open the file while it is saved; as with loading, the
        // exclusive advisory lock is a courtesy to programs that ask and is never waited for.
        FileHandle lock;
        if (existing != nullptr) {
            lock = FileHandle(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
            if (lock.IsOpen())
                ::flock(lock.Descriptor(), LOCK_EX | LOCK_NB);
        }

        // A file that replaces another starts readable by its owner alone and takes the old
        // file's bits once written; a new one is created with the usual 0666 less the umask.
        TemporaryFile temporary
            = TemporaryFile::CreateBeside(folder, name, existing != nullptr ? 0600 : 0666);
        if (!temporary.IsOpen())
            throw TextError::CannotCreateFile(fileName);
        if (!WriteAll(temporary.Descriptor(), text) || ::fsync(temporary.Descriptor()) != 0)
            throw TextError::StreamWriteError();
        if (existing != nullptr && !TakeOverAttributes(temporary.Descriptor(), *existing))
            throw TextError::CannotCreateFile(fileName);
        if (!temporary.Close())
            throw TextError::StreamWriteError();
        if (!temporary.RenameOver(path))
            throw TextError::CannotCreateFile(fileName);
        FlushFolder(folder);
    }

    // Writes to an existing file that is not a regular file, such as a device or a FIFO, in
    // place. O_NONBLOCK makes opening a FIFO without a reader fail at once instead of waiting for
    // one; the writes themselves then block as usual.
    void WriteInPlace(const std::string& fileName, std::string_view text)
    {
        FileHandle file(
            ::open(fileName.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!file.IsOpen())
            throw TextError::CannotCreateFile(fileName);
        const int flags = ::fcntl(file.Descriptor(), F_GETFL);
        if (flags == -1 || ::fcntl(file.Descriptor(), F_SETFL, flags & ~O_NONBLOCK) == -1)
            throw TextError::CannotCreateFile(fileName);
        const BrokenPipeSignalHold pipeSignalHold;
        if (!WriteAll(file.Descriptor(), text) || !file.Close())
            throw TextError::StreamWriteError();
    }

} // namespace

void LoadTextFile(TextArea& area, const std::string& fileName, const CodePage& codePage)
{
    detail::ReportingOutOfMemory([&] {
        const FileHandle file = OpenForLoading(fileName);
        const UpdateSuspension suspension(area);
        detail::ReplaceWithNormalized(area, ReadUpToNul(file, ReadLimit(area), fileName), codePage);
    });
}

void SaveTextFile(const TextArea& area, const std::string& fileName)
{
    detail::ReportingOutOfMemory([&] {
        if (!IsValidName(fileName))
            throw TextError::CannotCreateFile(fileName);
        const std::string_view text = ReadText(area);
        struct stat status { };
        if (::stat(fileName.c_str(), &status) == 0) {
            if (!MayWrite(fileName, status))
                throw TextError::CannotCreateFile(fileName);
            if (!S_ISREG(status.st_mode))
                return WriteInPlace(fileName, text);
            const std::string path = CanonicalPath(fileName);
            if (path.empty())
                throw TextError::CannotCreateFile(fileName);
            return ReplaceRegularFile(path, &status, text, fileName);
        }
        if (errno != ENOENT)
            throw TextError::CannotCreateFile(fileName);
        const std::string path = FinalLinkTarget(fileName);
        if (path.empty())
            throw TextError::CannotCreateFile(fileName);
        ReplaceRegularFile(path, nullptr, text, fileName);
    });
}

} // namespace plenmor
