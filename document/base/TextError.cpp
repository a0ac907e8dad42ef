// The user-facing failure messages and the full-stop rule of the error box.
#include "TextError.h"

#include "CodePage.h"

#include <algorithm>

namespace plenmor {

namespace {

    std::string WithFileName(std::string_view message, std::string_view fileName)
    {
        std::string text(message);
        text.append(fileName);
        return text;
    }

    // The view points into the exception's own message, so what FileName() and
    // MessageBeforeFileName() return must not outlive the error.
    std::string_view Message(const std::exception& failure) noexcept { return failure.what(); }

} // namespace

// The name starts where the message ends: 17 for "Cannot open file ", whose trailing space is the
// only separator.
TextError::TextError(std::string_view message, std::string_view fileName)
    : std::runtime_error(WithFileName(message, fileName))
    , fileNameStart(message.size())
{
}

std::string_view TextError::FileName() const noexcept
{
    const std::string_view message = Message(*this);
    // An offset at or past the end, npos included, gives an empty view; substr would throw past
    // the end, which noexcept turns into termination.
    return fileNameStart < message.size() ? message.substr(fileNameStart) : std::string_view();
}

std::string_view TextError::MessageBeforeFileName() const noexcept
{
    const std::string_view message = Message(*this);
    return message.substr(0, std::min(fileNameStart, message.size()));
}

TextError TextError::CannotOpenFile(std::string_view fileName)
{
    return TextError("Cannot open file ", fileName);
}

TextError TextError::CannotCreateFile(std::string_view fileName)
{
    return TextError("Cannot create file ", fileName);
}

// The inherited constructor leaves fileNameStart at npos, marking a message without a name.
TextError TextError::TextExceedsCapacity() { return TextError("Text exceeds memo capacity"); }

TextError TextError::StreamWriteError() { return TextError("Stream write error"); }

TextError TextError::OutOfMemory() { return TextError("Out of memory"); }

std::string WithFullStop(std::string_view message, const CodePage& codePage)
{
    std::string shown(message);
    if (message.empty())
        return shown;
    // Unsigned, so that bytes from 0x80 up compare above "." (0x2E) even where char is signed. "y"
    // (0x79) gains a stop; ")" (0x29) and "." itself do not.
    const auto first = static_cast<unsigned char>(message[codePage.LastCharacterStart(message)]);
    if (first > static_cast<unsigned char>('.'))
        shown.push_back('.');
    return shown;
}

} // namespace plenmor
