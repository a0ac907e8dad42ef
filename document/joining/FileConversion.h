// A file's text converted to another code page as it is read: for the joiner, a block at a time;
// for the window, counted beforehand and then added whole by the add command's rule.
#pragma once

#include "document/base/CodePage.h"
#include "document/buffer/TextArea.h"
#include "document/codepages/CodePageConverter.h"
#include "document/files/FileHandle.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plenmor {

class FileStart;

// The text of a file in the source code page, up to its first NUL byte, converted to the target
// code page; its line breaks are left to the add rule. A byte-order mark of the source's form at
// the start is dropped (the target has no use for it). A UTF-16 or UTF-32 source is read whole,
// as its NUL bytes are halves of characters: the NUL rule then applies to the converted text.
namespace detail {

    class ConvertingReader {
    public:
        // Reads `file` from where it stands (its start, for a file just opened). Throws
        // std::invalid_argument when ICU cannot convert between the code pages.
        ConvertingReader(FileStart& file, std::string_view sourceCodePage,
            std::string_view targetCodePage, std::size_t readSize);

        // Fills up to `size` bytes with the next converted bytes; 0 at the text's end. Fails with
        // "Cannot open file %s" when reading fails.
        std::size_t Read(char* destination, std::size_t size);

        ConversionCounts Counts() const noexcept;

    private:
        void Refill();
        void CutAtNul();
        std::size_t ConvertInto(char* destination, std::size_t size);

        FileStart& file;
        CodePageConverter converter;
        bool cutAtNul; // false for a UTF-16 or UTF-32 source
        // The size of a UTF-16 or UTF-32 source's code units, whose NUL character ends its text;
        // 0 for any other source.
        std::size_t wideUnit;
        bool cutWide = false; // a UTF-16 or UTF-32 text ended at a NUL character
        // A byte-order mark at the start is dropped where it is the source's own: the mark of
        // another form (UTF-16LE's FF FE before a UTF-32LE text's other bytes) is text to convert,
        // and so is any mark before a source whose byte order ICU tells from its mark ("UTF-16").
        std::string sourceCodePage;
        std::size_t readSize;
        std::unique_ptr<char[]> input;
        std::size_t begin = 0; // invariant: begin <= end <= readSize; input[begin, end) unread
        std::size_t end = 0;
        bool started = false;
        bool sourceEnded = false;
        bool finished = false;
        // For reads smaller than the converter's least room: converted bytes not yet handed on.
        std::unique_ptr<char[]> spare;
        std::size_t spareBegin = 0;
        std::size_t spareEnd = 0;
    };

} // namespace detail

// Judges a text by the start of a file (up to kJudgedSize bytes, cut at its first NUL byte) against
// a code page: the code page that reads it plainly better, by its name as --code-page takes it;
// none for text that `codePage` reads as well as any other, and where the evidence is thin.
using TextJudge
    = std::function<std::optional<std::string>(std::string_view start, const CodePage& codePage)>;

// How much of a file's start is judged at most: the first block loading reads.
constexpr std::size_t kJudgedSize = 64 * 1024;

// The start of a file that is judged: its first kJudgedSize bytes, less a UTF-8 character they
// cut short where the file goes on. Fails with "Cannot open file %s" when the file is not a
// readable regular file.
std::string ReadJudgedStart(const std::string& fileName);

// A file's text that text in another code page cannot take as its bytes stand.
struct ForeignText {
    std::string codePage; // the file's, as the converter takes it
    bool wide = false; // UTF-16 or UTF-32, told by its byte-order mark: only converting takes it

    bool operator==(const ForeignText&) const = default;
};

// The one rule of which files are foreign to text in `codePage`, for the joiner and the window,
// on the start of the file (ReadJudgedStart): a UTF-16 or UTF-32 text, told by its byte-order
// mark before the NUL rule could cut it; a UTF-8 text that starts with UTF-8's byte-order mark,
// unless `codePage` is UTF-8; and a text that another code page reads plainly better than
// `codePage` does, as `judge` finds. None for any other text: its bytes are added as they are.
// `judge` is not asked about a text with a byte-order mark.
std::optional<ForeignText> ForeignTextOf(
    std::string_view start, const CodePage& codePage, const TextJudge& judge);

// A file's text converted to a code page, whole in memory, and what the conversion met.
struct ConvertedText {
    std::string bytes; // up to the text's first NUL, line breaks as in the file
    ConversionCounts counts; // of the text up to that NUL only
    std::size_t characters = 0; // of `bytes`, each "?" written for what was not carried over among
                                // them
};

// The characters of `text`, in the code page named `codePage`: where each begins by the code
// page's structure (ShownText::CharacterLengthAt), so a character of several bytes counts once.
std::size_t CharacterCount(std::string_view text, std::string_view codePage);

// Whether a conversion turned most of a text into "?": more than half of the `characters` it met
// (those of the converted text, counted by CharacterCount) are characters the target cannot hold
// or sequences the source cannot read. Such a conversion is never offered: it shows a wrong guess
// of the text's code page, or a text the document's code page cannot hold (Chinese in a
// windows-1251 document); either way the user is told, and may add the bytes as they are.
bool LosesMostOfText(const ConversionCounts& counts, std::size_t characters);

// Converts the file's text from `sourceCodePage` to `targetCodePage`: what AddConvertedText adds.
// Fails with "Text exceeds memo capacity" as soon as the converted text outgrows `capacity`,
// with "Cannot open file %s", and with std::invalid_argument when ICU cannot convert between the
// code pages.
ConvertedText ConvertTextFile(const std::string& fileName, std::string_view sourceCodePage,
    std::string_view targetCodePage, std::size_t capacity);

// The add command's rule (AddTextFile) for a converted text: it is added as a file holding it
// would be, its line breaks normalised. Fails as AddTextFile fails ("Text exceeds memo capacity",
// the document then unchanged).
void AddConvertedText(
    TextArea& document, TextArea& buffer, ConvertedText&& text, const CodePage& codePage);

// ConvertTextFile and AddConvertedText in one: gives what the conversion met.
ConversionCounts AddConvertedTextFile(TextArea& document, TextArea& buffer,
    const std::string& fileName, std::string_view sourceCodePage, const CodePage& codePage);

} // namespace plenmor
