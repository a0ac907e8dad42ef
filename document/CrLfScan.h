// Finding the CR LF pairs that break a text into lines.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace plenmor::detail {

// Calls `found(offset)` with the offset in `bytes` of the LF of each CR LF pair, in order;
// `before` is the byte just before `bytes` ('\0' at the start of a text), so that a pair split
// across the two counts. Pairs cannot overlap, so every LF right after a CR ends one. The LFs
// are looked for with memchr, which runs the processor's vector units.
template <typename Found> void ForEachCrLf(std::string_view bytes, char before, Found&& found)
{
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t offset = 0;
    while (offset < size) {
        const void* lf = std::memchr(data + offset, '\n', size - offset);
        if (lf == nullptr)
            return;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
        if ((at == 0 ? before : data[at - 1]) == '\r')
            found(at);
        offset = at + 1;
    }
}

// The number of CR LF pairs in `bytes`, `before` as above.
inline std::size_t CountCrLf(std::string_view bytes, char before = '\0')
{
    std::size_t count = 0;
    ForEachCrLf(bytes, before, [&count](std::size_t) { ++count; });
    return count;
}

} // namespace plenmor::detail
