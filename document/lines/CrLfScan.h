// Finding the CR LF pairs that break a text into lines.
#pragma once

#include "LineBreaksInternal.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace plenmor::detail {

// Receives the pairs of one 64-byte block: bit i of `lfs` stands for a pair whose LF is at
// offset blockStart + i.
using CrLfSink = void (*)(void* context, std::size_t blockStart, std::uint64_t lfs);

// Gives `sink` every CR LF pair of `bytes`, block by block, found with the vector units of the
// processor as the line-break normalisation finds breaks. `before` is the byte just before
// `bytes` ('\0' at the start of a text), so that a pair split across the two counts. Pairs
// cannot overlap, so every LF right after a CR ends one. Measured on the edit buffer's append of
// 100 MB / 2 M lines (plenmor-edit-bench): 123 ms of processor time with the vector scan against
// 193 ms with a memchr loop over the LFs.
void ScanCrLfPairs(std::string_view bytes, char before, CrLfSink sink, void* context);
void ScanCrLfPairsWith(
    LineBreakScanner scanner, std::string_view bytes, char before, CrLfSink sink, void* context);

// Calls `found(offset)` with the offset in `bytes` of the LF of each CR LF pair, in order.
template <typename Found> void ForEachCrLf(std::string_view bytes, char before, Found&& found)
{
    using Callable = std::remove_reference_t<Found>;
    ScanCrLfPairs(
        bytes, before,
        [](void* context, std::size_t blockStart, std::uint64_t lfs) {
            Callable& call = *static_cast<Callable*>(context);
            for (; lfs != 0; lfs &= lfs - 1)
                call(blockStart + static_cast<std::size_t>(std::countr_zero(lfs)));
        },
        const_cast<void*>(static_cast<const void*>(&found)));
}

// The number of CR LF pairs in `bytes`, `before` as above.
inline std::size_t CountCrLf(std::string_view bytes, char before = '\0')
{
    std::size_t count = 0;
    ScanCrLfPairs(
        bytes, before,
        [](void* context, std::size_t, std::uint64_t lfs) {
            *static_cast<std::size_t*>(context) += static_cast<std::size_t>(std::popcount(lfs));
        },
        &count);
    return count;
}

} // namespace plenmor::detail
