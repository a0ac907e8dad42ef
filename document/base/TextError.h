// The failures the user can meet, each carrying the exact message the error box shows.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace plenmor {

class CodePage;

// A failure of a text operation. what() is the user-facing message, before the full-stop rule.
class TextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    static TextError CannotOpenFile(std::string_view fileName); // "Cannot open file %s"
    static TextError CannotCreateFile(std::string_view fileName); // "Cannot create file %s"
    static TextError TextExceedsCapacity(); // "Text exceeds memo capacity"
    static TextError StreamWriteError(); // "Stream write error"
    static TextError OutOfMemory(); // "Out of memory"

    // The file name the message ends with, as passed; empty for messages without one. A window
    // that shows names in another encoding than the file system's can convert this part alone.
    std::string_view FileName() const noexcept;

    // The message before the file name: all of it for messages without one.
    std::string_view MessageBeforeFileName() const noexcept;

private:
    TextError(std::string_view message, std::string_view fileName);

    // invariant: what() ends with the file name from here on (what() stops at a NUL, which may
    // cut a name short; the offset is then clamped to the message's end).
    std::size_t fileNameStart = std::string::npos;
};

// The message as the error box shows it: a full stop is appended when the message is not empty
// and the first byte of its last character (a double-byte character counting as one) is greater
// than that of ".".
std::string WithFullStop(std::string_view message, const CodePage& codePage);

} // namespace plenmor
