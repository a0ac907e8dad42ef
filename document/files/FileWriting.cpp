// Writing files: the write-all loop, and replacing a file through a temporary file beside it.
#include "FileWriting.h"

#include "document/base/TextError.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace plenmor::detail {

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

    // A SIGPIPE raised while writing to a pipe or FIFO whose reader has gone would end the
    // program; while this object lives the signal is held back, and the write fails with EPIPE
    // instead.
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

    bool IsValidName(const std::string& fileName)
    {
        return !fileName.empty() && fileName.find('\0') == std::string::npos;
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

    // The path through which the kernel links an open file by its descriptor.
    std::string DescriptorPath(const int descriptor)
    {
        return "/proc/self/fd/" + std::to_string(descriptor);
    }

    // A new file in the folder that no name leads to, or none when the file system does not
    // allow it or the file could not be named later: linking it by its descriptor takes /proc
    // (or, failing that, a privilege an ordinary user lacks).
    FileHandle OpenUnnamed(const std::string& folder, const unsigned mode)
    {
        FileHandle file(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY,
            static_cast<mode_t>(mode)));
        if (file.IsOpen()
            && ::faccessat(
                   AT_FDCWD, DescriptorPath(file.Descriptor()).c_str(), F_OK, AT_SYMLINK_NOFOLLOW)
                != 0)
            file.Close();
        return file;
    }

    // A new file under a name starting with `prefix`, made exclusively; the handle is not open
    // when that fails.
    std::pair<FileHandle, std::string> CreateNamed(const std::string& prefix, const unsigned mode)
    {
        constexpr int kAttempts = 64;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::string path = prefix + RandomSuffix();
            FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                static_cast<mode_t>(mode)));
            if (file.IsOpen())
                return { std::move(file), std::move(path) };
            if (errno != EEXIST)
                break;
        }
        return { FileHandle(), std::string() };
    }

    // Gives the unnamed open file the name `path`; errno says why when it fails (EEXIST: the
    // name is taken).
    bool LinkUnnamed(const int descriptor, const std::string& path)
    {
        if (::linkat(AT_FDCWD, DescriptorPath(descriptor).c_str(), AT_FDCWD, path.c_str(),
                AT_SYMLINK_FOLLOW)
            == 0)
            return true;
        if (errno == EEXIST)
            return false;
        return ::linkat(descriptor, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
    }

} // namespace

TemporaryFile::TemporaryFile(FileHandle file, std::string prefix, std::string path) noexcept
    : file(std::move(file))
    , prefix(std::move(prefix))
    , path(std::move(path))
{
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : file(std::move(other.file))
    , prefix(std::move(other.prefix))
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
    const std::string& folder, const std::string& name, const unsigned mode, const bool unnamed)
{
    // Long names are shortened so that the temporary name stays within the length a folder
    // entry may have.
    constexpr std::size_t kNameRoom = 200;
    std::string prefix = folder + "/." + name.substr(0, kNameRoom) + ".";
    if (unnamed) {
        // Any failure (EOPNOTSUPP, EISDIR or EINVAL where the file system or the kernel knows no
        // unnamed files, but also EACCES) leaves it to the named file, which fails as it fails.
        FileHandle file = OpenUnnamed(folder, mode);
        if (file.IsOpen())
            return TemporaryFile(std::move(file), std::move(prefix), std::string());
    }
    auto [file, path] = CreateNamed(prefix, mode);
    return TemporaryFile(std::move(file), std::move(prefix), std::move(path));
}

bool TemporaryFile::GiveName() noexcept
{
    if (!path.empty())
        return true;
    constexpr int kAttempts = 64;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string candidate = prefix + RandomSuffix();
        if (LinkUnnamed(file.Descriptor(), candidate)) {
            path = std::move(candidate);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return false;
}

bool TemporaryFile::Close(int (*const close)(int)) noexcept
{
    if (!file.IsOpen())
        return true;
    // The descriptor is gone after close() whatever it reports, also after EINTR on Linux.
    return close(file.Release()) == 0;
}

bool TemporaryFile::RenameOver(const std::string& target) noexcept
{
    if (path.empty() || ::rename(path.c_str(), target.c_str()) != 0)
        return false;
    path.clear();
    return true;
}

bool WriteAll(const int descriptor, std::string_view bytes)
{
    const BrokenPipeSignalHold pipeSignalHold;
    while (!bytes.empty()) {
        const ssize_t written
            = ::write(descriptor, bytes.data(), std::min(bytes.size(), kLargestTransfer));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void WriteAllOrFail(const int descriptor, std::string_view bytes)
{
    if (!WriteAll(descriptor, bytes))
        throw TextError::StreamWriteError();
}

FileReplacement::FileReplacement(const std::string& fileName, const ReplacementCalls& calls)
    : fileName(fileName)
    , calls(calls)
{
    if (!IsValidName(fileName))
        throw TextError::CannotCreateFile(fileName);
    struct stat status { };
    if (::stat(fileName.c_str(), &status) == 0) {
        if (!MayWrite(fileName, status))
            throw TextError::CannotCreateFile(fileName);
        if (!S_ISREG(status.st_mode)) {
            OpenInPlace();
            return;
        }
        const std::string canonical = CanonicalPath(fileName);
        if (canonical.empty())
            throw TextError::CannotCreateFile(fileName);
        OpenBeside(canonical, &status);
        return;
    }
    if (errno != ENOENT)
        throw TextError::CannotCreateFile(fileName);
    const std::string target = FinalLinkTarget(fileName);
    if (target.empty())
        throw TextError::CannotCreateFile(fileName);
    OpenBeside(target, nullptr);
}

// Writes to an existing file that is not a regular file, such as a device or a FIFO, in place.
// O_NONBLOCK makes opening a FIFO without a reader fail at once instead of waiting for one; the
// writes themselves then block as usual.
void FileReplacement::OpenInPlace()
{
    inPlace = FileHandle(
        ::open(fileName.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!inPlace.IsOpen())
        throw TextError::CannotCreateFile(fileName);
    const int flags = ::fcntl(inPlace.Descriptor(), F_GETFL);
    if (flags == -1 || ::fcntl(inPlace.Descriptor(), F_SETFL, flags & ~O_NONBLOCK) == -1)
        throw TextError::CannotCreateFile(fileName);
}

// Starts a regular file (existing or new) as a new file beside it, to be renamed over it once it
// is complete and on disk, so that a failure leaves the old file as it was.
void FileReplacement::OpenBeside(const std::string& target, const struct stat* old)
{
    const auto [folder, name] = SplitPath(target);
    if (name.empty())
        throw TextError::CannotCreateFile(fileName);
    path = target;
    if (old != nullptr)
        existing = *old;

    // No other program should open the file while it is saved; as with loading, the exclusive
    // advisory lock is a courtesy to programs that ask and is never waited for.
    if (existing) {
        lock = FileHandle(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (lock.IsOpen())
            ::flock(lock.Descriptor(), LOCK_EX | LOCK_NB);
    }

    // A file that replaces another starts readable by its owner alone and takes the old file's
    // bits once written; a new one is created with the usual 0666 less the umask.
    temporary.emplace(
        TemporaryFile::CreateBeside(folder, name, existing ? 0600 : 0666, calls.unnamed));
    if (!temporary->IsOpen())
        throw TextError::CannotCreateFile(fileName);
}

int FileReplacement::Descriptor() const
{
    return temporary ? temporary->Descriptor() : inPlace.Descriptor();
}

void FileReplacement::Write(std::string_view bytes)
{
    WriteAllOrFail(Descriptor(), bytes);
    if (!temporary)
        return;
    // Starts writing what is written so far to the disk while the writer goes on, so that the
    // flush at the end has little left to wait for. Joining 500 MB with -o (bench/run.sh's data,
    // median of 7 runs) took 712 ms without this and 540 ms with it, against 325 and 291 ms for
    // cat into a file in the same runs. A failure here shows again in that flush. Steps of 1, 2,
    // 4 and 16 MiB did no better than 8 (medians of 9 interleaved runs: 916, 804, 761, 844 ms
    // against 674 ms). The -o join then takes as long as cat into a file followed by fsync
    // (bench/run.sh: 0.584 s and 0.588 s): what is left is the disk's own time.
    constexpr std::uint64_t kWriteBackStep = std::uint64_t { 8 } << 20;
    written += bytes.size();
    if (written - startedWriteBack >= kWriteBackStep) {
        ::sync_file_range(temporary->Descriptor(), static_cast<off_t>(startedWriteBack),
            static_cast<off_t>(written - startedWriteBack), SYNC_FILE_RANGE_WRITE);
        startedWriteBack = written;
    }
}

// The order keeps the old file as it was until the new one is complete and on disk: flushed
// (a full disk or a failing device shows here at the latest), given the old file's attributes,
// named, and closed (a file system that writes on close shows its failure there) before it takes
// the old one's place. A crash after the naming leaves the complete file under its temporary
// name.
void FileReplacement::Finish()
{
    if (!temporary) {
        if (!inPlace.Close())
            throw TextError::StreamWriteError();
        return;
    }
    if (calls.flush(temporary->Descriptor()) != 0)
        throw TextError::StreamWriteError();
    if (existing && !TakeOverAttributes(temporary->Descriptor(), *existing))
        throw TextError::CannotCreateFile(fileName);
    if (!temporary->GiveName())
        throw TextError::CannotCreateFile(fileName);
    if (!temporary->Close(calls.close))
        throw TextError::StreamWriteError();
    if (!temporary->RenameOver(path))
        throw TextError::CannotCreateFile(fileName);
    FlushFolder(SplitPath(path).first);
}

} // namespace plenmor::detail
