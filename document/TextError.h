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
};

// The message as the error box shows it: a full stop is appended when the message is not empty
// and the first byte of its last character (a double-byte character counting as one) is greater
// than that of ".".
std::string WithFullStop(std::string_view message, const CodePage& codePage);

} // namespace plenmor
