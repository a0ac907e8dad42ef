// How plenmor-join sets up the C library's allocator for joining many files.
#pragma once

namespace plenmor {

// Makes the blocks of each added file (its bytes as read, its normalised text) come from memory
// that the file before used, instead of fresh pages. Call once, before anything is allocated.
void TuneAllocatorForJoining();

} // namespace plenmor
