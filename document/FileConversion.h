// A file's text converted to another code page as it is read: for the joiner, a block at a time;
// for the window, counted beforehand and then added whole by the add command's rule.
#pragma once

#include "CodePage.h"
#include "CodePageConverter.h"
#include "FileHandle.h"
#include "TextArea.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plenmor {

// The text of a file in the source code page, up to its first NUL byte, converted to the target
// code page; its line breaks are left to the add rule. A byte-order mark of the source's form at
// the start is dropped (the target has no use for it). A UTF-16 or UTF-32 source is read whole,
// as its NUL bytes are halves of characters: the NUL rule then applies to the converted text.
namespace detail {

    class ConvertingReader {
    public:
        // Throws std::invalid_argument when ICU cannot convert between the code pages.
        ConvertingReader(const FileHandle& file, const std::string& fileName,
            std::string_view sourceCodePage, std::string_view targetCodePage, std::size_t readSize);

        // Fills up to `size` bytes with the next converted bytes; 0 at the text's end. Fails with
        // "Cannot open file %s" when reading fails.
        std::size_t Read(char* destination, std::size_t size);

        const ConversionCounts& Counts() const noexcept { return converter.Counts(); }

    private:
        void Refill();
        std::size_t ConvertInto(char* destination, std::size_t size);

        const FileHandle& file;
        const std::string& fileName;
        CodePageConverter converter;
        bool cutAtNul; // false for a UTF-16 or UTF-32 source
        bool dropsUtf8Mark; // the source is UTF-8
        std::size_t readSize;
        std::unique_ptr<char[]> input;
        std::size_t begin = 0; // invariant: begin <= end <= readSize; input[begin, end) unread
        std::size_t end = 0;
        std::size_t remaining; // what the file may still give: no more than its size at the start
        bool started = false;
        bool sourceEnded = false;
        bool finished = false;
        // For reads smaller than the converter's least room: converted bytes not yet handed on.
        std::unique_ptr<char[]> spare;
        std::size_t spareBegin = 0;
        std::size_t spareEnd = 0;
    };

} // namespace detail

// Tells the code page of a file's text, by its name as --code-page takes it; none for plain ASCII
// text, which every code page reads alike.
using TextTeller = std::function<std::optional<std::string>(const std::string& fileName)>;

// A file's text that text in another code page cannot take as its bytes stand.
struct ForeignText {
    std::string codePage; // the file's, as the converter takes it
    bool wide = false; // UTF-16 or UTF-32, told by its byte-order mark: only converting takes it

    bool operator==(const ForeignText&) const = default;
};

// The one rule of which files are foreign to text in `codePage`, for the joiner and the window: a
// UTF-16 or UTF-32 file, told by its byte-order mark before the NUL rule could cut it, and a file
// whose text `tell` names in a code page that does not read it as `codePage` does (ReadsAlike).
// None for any other file; `tell` is not asked about a UTF-16 or UTF-32 file. Fails with "Cannot
// open file %s" when the file is not a readable regular file.
std::optional<ForeignText> ForeignTextOfFile(
    const std::string& fileName, const CodePage& codePage, const TextTeller& tell);

// What converting the file's text from `sourceCodePage` to `targetCodePage` would meet: the
// characters the target cannot hold and the invalid bytes of the source, each to become "?". The
// file is read a block at a time and nothing is kept. Fails with "Cannot open file %s";
// std::invalid_argument when ICU cannot convert between the code pages.
ConversionCounts CountConversion(
    const std::string& fileName, std::string_view sourceCodePage, std::string_view targetCodePage);

// The add command's rule (AddTextFile) for the file's text converted from `sourceCodePage` to the
// document's code page: what would be added is the converted text, up to its first NUL byte,
// with its line breaks normalised. Gives what the conversion met. Fails as AddTextFile fails
// ("Text exceeds memo capacity" as soon as the converted text outgrows the area, which is then
// unchanged), and with std::invalid_argument when ICU cannot convert between the code pages.
ConversionCounts AddConvertedTextFile(TextArea& document, TextArea& buffer,
    const std::string& fileName, std::string_view sourceCodePage, const CodePage& codePage);

} // namespace plenmor
