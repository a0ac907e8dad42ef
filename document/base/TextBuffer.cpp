// Strings for large texts that are about to be written whole.
#include "TextBuffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace plenmor::detail {

namespace {

    // The huge page size of x86-64 and of most arm64 systems; for the advice only the alignment
    // to a multiple of the page size matters.
    constexpr std::uintptr_t kHugePage = std::uintptr_t { 2 } << 20;
    constexpr std::size_t kWorthAdvising = 4 * kHugePage;

    // Asks for huge pages for the memory not yet touched. It is advice: where the kernel does not
    // take it, ordinary pages serve as before. Measured with plenmor-bench's Normalize, which
    // makes a fresh 64 MiB text each time (CPU time, medians of three runs of five, two-core
    // machine, transparent huge pages on "madvise"): 43 ms with the advice, 70 ms without for
    // the ASCII text, 36 ms against 61 ms for the GBK one.
    void AdviseHugePages(const char* start, std::size_t size)
    {
        const auto first
            = (reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(kHugePage - 1);
        if (end > first)
            ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }

} // namespace

// The caller writes every byte anyway, and for a text of many megabytes the zero fill is a whole
// extra pass over memory. Where the library cannot skip it, the string is filled as usual.
// Measured with plenmor-bench's NormalizeAndAppend, which normalises 64 MiB into the room the
// buffer already holds (as above): 45 ms without the fill, 49 ms with it for the ASCII text,
// 41 ms against 48 ms for the GBK one. For a fresh string the page faults cost the same either
// way, and Normalize shows no difference.
void SizeWithoutFilling(std::string& text, std::size_t size)
{
#if defined(__cpp_lib_string_resize_and_overwrite)
    // The length is returned from our own `size`, not from the argument: GCC 12's library
    // passes the grown capacity there when it has to reallocate.
    text.resize_and_overwrite(size, [size](char*, std::size_t) { return size; });
#else
    text.resize(size);
#endif
}

std::string StringForText(std::size_t size)
{
    std::string text;
    if (size >= kWorthAdvising) {
        text.reserve(size);
        AdviseHugePages(text.data(), size);
    }
    SizeWithoutFilling(text, size);
    return text;
}

} // namespace plenmor::detail
