// The fuzz targets' view of an input: a few leading bytes choose how the test is run (piece
// sizes, a code page, edits), the rest is the text. Choices are read from the front; once the
// input runs out every choice is 0, so every input, the empty one included, is a valid test.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace plenmor::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : bytes(reinterpret_cast<const char*>(data), size)
    {
    }

    // The next byte, or 0 when none is left.
    unsigned Byte()
    {
        if (bytes.empty())
            return 0;
        const auto byte = static_cast<unsigned char>(bytes.front());
        bytes.remove_prefix(1);
        return byte;
    }

    // A number in [0, count) from the next two bytes (count > 0).
    std::size_t Below(std::size_t count)
    {
        const std::size_t high = Byte();
        return ((high << 8) | Byte()) % count;
    }

    // The next `count` bytes, or what is left.
    std::string_view Bytes(std::size_t count)
    {
        const std::string_view taken = bytes.substr(0, count);
        bytes.remove_prefix(taken.size());
        return taken;
    }

    // Everything not yet taken, which the input then no longer has.
    std::string_view Rest()
    {
        const std::string_view rest = bytes;
        bytes = {};
        return rest;
    }

    bool Empty() const noexcept { return bytes.empty(); }

private:
    std::string_view bytes;
};

// Piece sizes from a seed, so that a text can be cut into pieces at places the input chooses
// without taking the cuts from the text itself.
class PieceSizes {
public:
    explicit PieceSizes(std::uint32_t seed)
        : state(seed | 1u)
    {
    }

    // A size in [1, most] (most > 0); small sizes come often, so pieces cut characters and
    // line breaks at every offset.
    std::size_t Next(std::size_t most)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const std::size_t limit = (state & 0x100) ? most : std::min<std::size_t>(most, 4);
        return 1 + (state >> 9) % limit;
    }

private:
    std::uint32_t state;
};

// Ends the program, as libFuzzer expects a fault to, when a property does not hold. Never inlined,
// so that the stack trace the fault prints names the line of the property.
[[gnu::noinline]] inline void Require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace plenmor::fuzz
