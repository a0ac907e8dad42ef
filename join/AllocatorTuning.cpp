// The allocator settings of plenmor-join: per-file blocks reuse the pages of the file before.
#include "AllocatorTuning.h"

#include <malloc.h>

namespace plenmor {

// Every file passes through two blocks of about its size: the bytes read and the normalised
// text. By default glibc maps blocks of more than 128 KiB (raised step by step up to 32 MiB) as
// fresh memory and unmaps them when freed, so that every file faults in new zeroed pages, and
// on a virtual machine that hands freed memory back to its host each of those faults is dearer
// still. Taking blocks of up to 32 MiB (the most glibc allows) from the heap, and keeping freed
// heap memory instead of handing it back, lets each file reuse the pages of the one before.
// The document itself is larger and is still mapped on its own.
void TuneAllocatorForJoining()
{
    constexpr int kLargestHeapBlock = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * kLargestHeapBlock);
}

} // namespace plenmor
