// Helpers for the text model's tests: a scratch folder, files in it, an unprivileged run, and a
// text area that records what is done to it.
#pragma once

#include "document/buffer/TextArea.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plenmor::testing {

// A new empty folder, removed with everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path; }
    std::string PathOf(std::string_view name) const { return path + "/" + std::string(name); }

    // The names in the folder, sorted, "." and ".." left out.
    std::vector<std::string> Names() const;

private:
    std::string path;
};

void WriteFile(const std::string& path, std::string_view bytes);
// WriteFile to a file made anew: one that is there is removed first rather than cut short, for
// on ext4 a file cut short and written again is flushed to disk when closed, and a fuzz target
// that writes a file for every input would wait for the disk each time.
void WriteNewFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
unsigned PermissionBits(const std::string& path);

// Runs `work` in a child process and gives what it returns: for the cases that need the
// process changed (its user, its limits) without changing the test process.
std::string RunInChild(const std::function<std::string()>& work);

// In a child process: goes on as the unprivileged user "nobody" when running as root (CI does);
// as any other user there is nothing to drop.
void DropPrivileges();

// A case's description as a test name: every character but letters and digits becomes '_'.
std::string CaseName(std::string_view what);

// `piece` written `times` times.
std::string Repeated(std::string_view piece, std::size_t times);

// The message of the TextError that `work` throws, or "no failure".
std::string FailureOf(const std::function<void()>& work);

// Whether two byte strings are the same. When they differ it says their sizes, the first offset
// where they differ and a few bytes from there, instead of the diff of the whole strings, which
// GoogleTest takes minutes to build for texts of some hundred kilobytes.
::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected);

// Work on a thread of its own, waited for with a deadline: a guard against a hang that fails the
// test instead of blocking the run. A thread that hangs is left behind, so the work must own
// everything it uses (captured by value or through a shared pointer, never a reference to the
// test's locals).
class BackgroundWork {
public:
    explicit BackgroundWork(std::function<std::string()> work);

    // What the work gave (an exception's message after "exception: "), or nothing when it has
    // not come back within `deadline`.
    std::optional<std::string> ResultWithin(std::chrono::seconds deadline) const;

private:
    struct Outcome;
    std::shared_ptr<Outcome> outcome;
};

inline std::optional<std::string> ReturnsWithin(
    std::chrono::seconds deadline, std::function<std::string()> work)
{
    return BackgroundWork(std::move(work)).ResultWithin(deadline);
}

// A text area in memory that counts its mutations and its suspended redraws.
class RecordingArea final : public TextArea {
public:
    explicit RecordingArea(std::string text = {}, std::size_t capacity = kDefaultTextCapacity)
        : text(std::move(text))
        , capacity(capacity)
    {
    }

    std::string_view Text() const override { return text; }
    std::size_t Capacity() const override { return capacity; }
    void ReplaceText(std::string newText) override
    {
        ++changes;
        replacedWhileSuspended = suspended > 0;
        text = std::move(newText);
    }
    void AppendText(std::string_view bytes) override
    {
        ++changes;
        text.append(bytes);
    }
    void Clear() override
    {
        ++changes;
        text.clear();
    }
    void BeginUpdate() override { ++suspended; }
    void EndUpdate() override { --suspended; }

    int changes = 0;
    int suspended = 0;
    bool replacedWhileSuspended = false;

private:
    std::string text;
    std::size_t capacity;
};

} // namespace plenmor::testing
