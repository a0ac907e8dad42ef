// What a text's bytes say about UTF-8: plain ASCII, valid UTF-8, or neither; in memory, or given
// piece by piece as a file is read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plenmor {

// What a text's bytes, up to its first NUL byte (which loading drops), say about UTF-8.
enum class TextKind {
    Ascii, // no byte above 0x7F: every candidate reads it alike
    Utf8, // valid UTF-8 with at least one multi-byte character
    NotUtf8, // not valid UTF-8
};

// The kind of the text in memory.
TextKind KindOfText(std::string_view bytes);

// Tells the kind of a text given a piece at a time, without holding the pieces. Valid UTF-8 is
// the well-formed UTF-8 of the Unicode standard: no overlong forms, no surrogates, nothing above
// U+10FFFF; a sequence may be cut between pieces.
class Utf8Check {
public:
    // Takes the next piece of the text; false once the kind is known whatever follows (a NUL
    // ended the text, or bytes were found that are not UTF-8).
    bool Take(std::string_view piece) noexcept;

    // The kind of the text taken so far, as if it ended here.
    TextKind Kind() const noexcept;

    // Whether a NUL byte ended the text.
    bool SawNul() const noexcept { return nulSeen; }

private:
    bool beyondAscii = false;
    bool invalid = false;
    bool nulSeen = false;
    // The bytes still expected to complete the current sequence, and the range the next one must
    // fall in (narrower than 0x80-0xBF right after some lead bytes).
    int pending = 0; // invariant: 0 <= pending <= 3
    unsigned char nextLow = 0x80;
    unsigned char nextHigh = 0xBF;
};

// The number of bytes at the end of `bytes` that begin a UTF-8 sequence and do not complete it
// (0 to 3): where a text is cut inside a character, as a block read from a longer file may be.
std::size_t IncompleteUtf8Tail(std::string_view bytes) noexcept;

// The number of bytes before the first one above 0x7F in `bytes`, or its size.
std::size_t AsciiLength(std::string_view bytes) noexcept;

} // namespace plenmor
