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
    // take it, ordinary pages serve as before.
    void AdviseHugePages(const char* start, std::size_t size)
    {
        const auto first
            = (reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(kHugePage - 1);
        if (end > first)
            ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }

} // namespace

std::string StringForText(std::size_t size)
{
    std::string text;
    if (size >= kWorthAdvising) {
        text.reserve(size);
        AdviseHugePages(text.data(), size);
    }
    text.resize(size);
    return text;
}

} // namespace plenmor::detail
