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

    std::string_view Message(const std::exception& failure) noexcept { return failure.what(); }

    // Where the last character of the text starts, reading from the front: a lead byte and the
    // byte after it are one character, so the second byte of a double-byte character, which may
    // look like any single-byte character, is never taken for a character of its own.
    std::size_t LastCharacterStart(std::string_view text, const CodePage& codePage)
    {
        std::size_t start = 0;
        std::size_t position = 0;
        while (position < text.size()) {
            start = position;
            const bool pair = codePage.IsLeadByte(static_cast<unsigned char>(text[position]))
                && position + 1 < text.size();
            position += pair ? 2 : 1;
        }
        return start;
    }

} // namespace

TextError::TextError(std::string_view message, std::string_view fileName)
    : std::runtime_error(WithFileName(message, fileName))
    , fileNameStart(message.size())
{
}

std::string_view TextError::FileName() const noexcept
{
    const std::string_view message = Message(*this);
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

TextError TextError::TextExceedsCapacity() { return TextError("Text exceeds memo capacity"); }

TextError TextError::StreamWriteError() { return TextError("Stream write error"); }

TextError TextError::OutOfMemory() { return TextError("Out of memory"); }

std::string WithFullStop(std::string_view message, const CodePage& codePage)
{
    std::string shown(message);
    if (message.empty())
        return shown;
    const auto first = static_cast<unsigned char>(message[LastCharacterStart(message, codePage)]);
    if (first > static_cast<unsigned char>('.'))
        shown.push_back('.');
    return shown;
}

} // namespace plenmor
