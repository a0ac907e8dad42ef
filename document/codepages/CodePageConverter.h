// Converting a text from one code page to another a piece at a time, with ICU's converters:
// characters the target cannot hold, and bytes the source cannot read, become "?" and are counted.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct UConverter; // ICU's converter, as unicode/ucnv.h declares it

namespace plenmor {

// What a conversion met that it could not carry over, each written as one "?".
struct ConversionCounts {
    std::size_t unheld = 0; // characters the target code page cannot hold
    std::size_t invalid = 0; // byte sequences that are no character in the source code page
    // A UTF-16 or UTF-32 text was cut at a NUL character before its end, by the NUL rule that
    // cuts any text at its first NUL: what followed was neither converted nor counted.
    bool cutAtNul = false;

    bool operator==(const ConversionCounts&) const = default;
};

// The name ICU knows a code page by, for a name as --code-page takes it ("GBK", "936", "UHC",
// "C", ...) or a Unicode form's ("UTF-16LE"). GB2312 is read and written as GBK, which is what
// files labelled GB2312 hold in practice. Names ICU knows as they are pass through unchanged.
std::string ConverterName(std::string_view codePageName);

// ICU's converter of a code page, opened by the naming rule of ConverterName, with ICU's own
// handling of what cannot be converted; closed when the handle goes.
struct IcuConverterClose {
    void operator()(UConverter* converter) const noexcept;
};
using IcuConverter = std::unique_ptr<UConverter, IcuConverterClose>;

// Opens ICU's converter for the code page of that name, or the one the program brings along where
// the system's ICU has none (BuiltInConverters); an empty handle when neither has one.
IcuConverter OpenIcuConverter(std::string_view codePageName);

// Whether a text told in code page `told` reads as the same text in code page `other`: they are
// the same code page under two names, or they are of one double-byte family (GB2312, GBK and
// GB18030; Big5 and its extensions; EUC-KR and windows-949; Shift_JIS and windows-31j), whose
// members read the characters of the smaller one alike and share the rule of which bytes lead.
bool ReadsAlike(std::string_view told, std::string_view other);

// Converts a text given piece by piece; a character cut between two pieces is carried over.
// Every character the target cannot hold and every byte sequence the source cannot read becomes
// one "?". Double-byte and single-byte sources go through a table of the characters met so far,
// each converted once by ICU, which is several times faster than ICU's own conversion through
// UTF-16; anything the table cannot say (an invalid sequence, a character longer than two bytes)
// is left to ICU, so the result is ICU's to the byte.
class CodePageConverter {
public:
    // Throws std::invalid_argument ("cannot convert from NAME" or "cannot convert to NAME") when
    // ICU has no converter for a code page.
    CodePageConverter(std::string_view sourceCodePage, std::string_view targetCodePage);
    ~CodePageConverter();
    CodePageConverter(const CodePageConverter&) = delete;
    CodePageConverter& operator=(const CodePageConverter&) = delete;

    // The least room Convert needs to go on.
    static constexpr std::size_t kLeastRoom = 64;

    struct Step {
        std::size_t read; // bytes of the source taken
        std::size_t written; // bytes written to the target
        bool finished; // all of the source was taken (and, when it was the last, all written out)
    };

    // Converts the next piece of the text into `target`, which has `room` bytes (at least
    // kLeastRoom). `last` says that no piece follows, so that a character cut at the end is
    // converted as invalid. When the room runs out before the piece is converted, the step is
    // not finished: call again with the rest of the piece (and the same `last`). Every step
    // reads, writes or finishes; std::logic_error says a step would not, rather than letting a
    // caller's loop run forever.
    Step Convert(std::string_view piece, char* target, std::size_t room, bool last);

    // Converts the next piece and appends the result to `converted`.
    void Append(std::string_view piece, bool last, std::string& converted);

    // Whether the source is UTF-16 or UTF-32, whose characters are never single bytes.
    bool WideSource() const noexcept;
    // The bytes of the source's smallest character: 2 for UTF-16, 4 for UTF-32, 1 for most.
    std::size_t SourceUnitSize() const noexcept;

    // What the conversion met since it started.
    const ConversionCounts& Counts() const noexcept { return counts; }

private:
    struct Icu;
    class Table;

    Step ConvertThroughIcu(std::string_view piece, char* target, std::size_t room, bool last);
    Step ConvertByTable(std::string_view piece, char* target, std::size_t room, bool last);
    std::size_t IcuStep(std::string_view bytes, bool last, char* target, std::size_t room);

    ConversionCounts counts; // invariant: declared before icu, whose callbacks count into it
    std::unique_ptr<Icu> icu;
    std::unique_ptr<Table> table; // none when the source is converted through ICU alone
};

} // namespace plenmor
