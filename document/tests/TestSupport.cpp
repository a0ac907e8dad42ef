// Helpers for the text model's tests.
#include "TestSupport.h"

#include "document/base/TextError.h"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace plenmor::testing {

// mkdtemp fills in the six trailing X characters in place, so the pattern has to be a writable
// string and is copied to the path only once the call has succeeded. The folder it makes has mode
// 0700, which would keep the other user that DropPrivileges switches to from reaching anything
// inside.
ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "plenmor-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder");
    path = pattern;
    // Reachable by the unprivileged runs; what they may do inside is up to each file.
    ::chmod(path.c_str(), 0755);
}

ScratchFolder::~ScratchFolder()
{
    // A destructor must not throw, hence the overloads that report through an error code. The
    // owner's bits are added back first because a test may have taken them from the folder, and
    // then its entries could not be removed.
    std::error_code ignored;
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> ScratchFolder::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no particular order; sorting lets a test compare
    // the whole list with a literal one.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state as well, so this one check also covers a
    // file that could not be opened.
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

void WriteNewFile(const std::string& path, std::string_view bytes)
{
    std::remove(path.c_str());
    WriteFile(path, bytes);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string CaseName(std::string_view what)
{
    std::string name;
    // The cast keeps bytes from 0x80 up from reaching isalnum as negative numbers, which is
    // undefined. "no final break" becomes "no_final_break"; descriptions within one suite must
    // still differ after this, as GoogleTest refuses duplicate names.
    for (const char c : what)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::string Repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text.append(piece);
    return text;
}

unsigned PermissionBits(const std::string& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        throw std::runtime_error("cannot stat " + path);
    // The mask drops the file type and keeps the set-id and sticky bits: 0100644 gives 0644.
    return status.st_mode & 07777;
}

std::string RunInChild(const std::function<std::string()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("cannot make a pipe");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot fork");
    if (child == 0) {
        ::close(channel[0]);
        std::string result;
        try {
            // An exception becomes the result text, so that it reaches the parent's comparison and
            // does not unwind into the test code copied by the fork.
            result = work();
        } catch (const std::exception& error) {
            result = std::string("exception in the child: ") + error.what();
        }
        // _exit runs no destructors and no exit handlers, so the child does not remove the
        // parent's scratch folders or print buffered output a second time.
        const bool written = ::write(channel[1], result.data(), result.size())
            == static_cast<ssize_t>(result.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(channel[1]);
    std::string result;
    char piece[256];
    ssize_t got;
    // read gives 0 once no write end is open, which is why the parent closes its own first.
    // Reading comes before waitpid, since a child with more to say than the pipe holds would
    // otherwise wait for the parent for ever.
    while ((got = ::read(channel[0], piece, sizeof piece)) > 0)
        result.append(piece, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child process failed");
    return result;
}

void DropPrivileges()
{
    constexpr uid_t kNobody = 65534;
    if (::geteuid() != 0)
        return;
    // The order matters: once the user is changed, the process may no longer change its groups.
    // Setting the real, effective and saved ids together leaves no way back to root.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0
        || ::setresuid(kNobody, kNobody, kNobody) != 0)
        throw std::runtime_error("cannot drop privileges");
}

std::string FailureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const TextError& error) {
        return error.what();
    }
    return "no failure";
}

namespace {

    // The bytes around `offset`: printable ASCII as it is, CR and LF as \r and \n, the rest as
    // \xHH.
    std::string Excerpt(std::string_view bytes, std::size_t offset)
    {
        constexpr std::size_t kBefore = 8;
        constexpr std::size_t kAfter = 16;
        // Taking the smaller of the two keeps the subtraction from wrapping: offset 3 starts at 0,
        // offset 20 at 12.
        const std::size_t from = offset - std::min(offset, kBefore);
        std::string shown = from > 0 ? "...\"" : "\"";
        for (const char byte : bytes.substr(from, offset - from + kAfter)) {
            const auto code = static_cast<unsigned char>(byte);
            // A backslash is itself written as \x5C, so that a shown escape cannot be mistaken for
            // text.
            if (code >= 0x20 && code < 0x7F && code != '\\') {
                shown += byte;
            } else if (byte == '\r' || byte == '\n') {
                shown += byte == '\r' ? "\\r" : "\\n";
            } else {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
                shown += escaped;
            }
        }
        return shown + (offset + kAfter < bytes.size() ? "\"..." : "\"");
    }

} // namespace

::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // With both ends given, mismatch stops at the end of the shorter string: "ab" against "abc"
    // differs at offset 2, which Excerpt accepts for either.
    const auto differs
        = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first;
    const auto offset = static_cast<std::size_t>(differs - actual.begin());
    return ::testing::AssertionFailure()
        << actual.size() << " bytes where " << expected.size() << " were expected, first "
        << "different at offset " << offset << ": " << Excerpt(actual, offset) << " where "
        << Excerpt(expected, offset) << " was expected";
}

struct BackgroundWork::Outcome {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<std::string> result;
};

BackgroundWork::BackgroundWork(std::function<std::string()> work)
    : outcome(std::make_shared<Outcome>())
{
    // The thread holds its own share of the outcome, so it can still store a result after the
    // BackgroundWork object is gone.
    std::thread([outcome = outcome, work = std::move(work)] {
        std::string result;
        try {
            result = work();
        } catch (const std::exception& error) {
            result = std::string("exception: ") + error.what();
        }
        const std::lock_guard lock(outcome->mutex);
        outcome->result = std::move(result);
        outcome->done.notify_all();
    }).detach();
}

std::optional<std::string> BackgroundWork::ResultWithin(std::chrono::seconds deadline) const
{
    std::unique_lock lock(outcome->mutex);
    // The predicate covers a result stored before the wait began, as well as spurious wake-ups.
    outcome->done.wait_for(lock, deadline, [&] { return outcome->result.has_value(); });
    return outcome->result;
}

} // namespace plenmor::testing
