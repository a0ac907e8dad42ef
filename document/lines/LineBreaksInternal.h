// The line-break normalisation's inner parts: the copying pass alone, and its scanners.
#pragma once

#include "document/base/CodePage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plenmor::detail {

// The copying pass of NormalizeLineBreaks into a string of the given length, which must be what
// NormalizedLength gives for these bytes.
std::string NormalizeToLength(
    std::string_view bytes, std::size_t normalizedLength, const CodePage& codePage);

// The copying pass into `destination`, which has room for what NormalizedLength gives.
void NormalizeInto(std::string_view bytes, const CodePage& codePage, char* destination);

// The scan looks at the text in blocks of this many bytes.
constexpr std::size_t kLineBreakBlockSize = 64;

// What the scan carries from one block to the next, and so from one piece of a text to the next.
struct LineBreakCarry {
    // 1 when the text so far ends in a run of lead-range bytes of odd length
    std::uint64_t leadRunOdd = 0;
    std::uint64_t crBreak = 0; // 1 when the text so far ends with a CR that is a line break
};

// The copying pass over one piece of a text that is normalised piece by piece, going on from
// `carry` (a fresh one for the text's first piece). Every piece but the last (`atEnd`) is a
// whole number of kLineBreakBlockSize blocks long. Gives the number of bytes written; pieces
// written one after the other make NormalizeLineBreaks of the whole text. `destination` needs
// room for twice the piece and two blocks more.
std::size_t NormalizePieceInto(std::string_view bytes, bool atEnd, const CodePage& codePage,
    LineBreakCarry& carry, char* destination);

// The ways of finding line breaks: a byte at a time, and with the vector units of the processor.
// NormalizeLineBreaks uses the last of AvailableLineBreakScanners(); the tests check each one.
enum class LineBreakScanner { Scalar, Sse2, Avx2 };

// The scanners this build and this processor can run, narrowest first; Scalar always.
std::vector<LineBreakScanner> AvailableLineBreakScanners();

std::size_t NormalizedLengthWith(
    LineBreakScanner scanner, std::string_view bytes, const CodePage& codePage);
std::string NormalizeLineBreaksWith(
    LineBreakScanner scanner, std::string_view bytes, const CodePage& codePage);

} // namespace plenmor::detail
