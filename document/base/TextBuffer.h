// Strings for large texts that are about to be written whole.
#pragma once

#include <cstddef>
#include <string>

namespace plenmor::detail {

// A string of `size` bytes, for a text that is written over right away. A large one is backed by
// huge pages where the kernel offers them: for a fresh text of many megabytes the page faults of
// ordinary pages cost more than writing the text itself.
std::string StringForText(std::size_t size);

// Sets the string's length to `size` without writing zeros first, for a text that is written
// over right away.
void SizeWithoutFilling(std::string& text, std::size_t size);

// A text area that is emptied keeps up to this much room for its next text, which then needs no
// fresh memory; the room of a larger text is given back.
inline constexpr std::size_t kKeptTextRoom = std::size_t { 4 } << 20;

} // namespace plenmor::detail
