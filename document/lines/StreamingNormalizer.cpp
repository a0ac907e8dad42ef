// Normalising the line breaks of a text piece by piece while it is read, in fixed-size buffers.
#include "StreamingNormalizer.h"

#include "LineBreaksInternal.h"

#include <algorithm>
#include <cstring>

namespace plenmor {

namespace {

    constexpr std::size_t kScanBlock = detail::kLineBreakBlockSize;

    // The scan takes whole blocks, so fewer than a block's bytes may wait for the next read.
    std::size_t InputRoom(std::size_t readSize) { return readSize + kScanBlock; }

    // Normalising at most doubles a text; the scan wants some room beyond that.
    std::size_t OutputRoom(std::size_t readSize)
    {
        return StreamingNormalizer::kHeadRoom + 2 * InputRoom(readSize) + 2 * kScanBlock;
    }

} // namespace

StreamingNormalizer::StreamingNormalizer(const CodePage& codePage, std::size_t readSize)
    : codePage(codePage)
    , readSize(std::max<std::size_t>(readSize, 1))
    , input(new char[InputRoom(this->readSize)])
    , output(new char[OutputRoom(this->readSize)])
{
}

void StreamingNormalizer::Normalize(const ByteSource& read, const PieceReceiver& receive)
{
    char* const piece = output.get() + kHeadRoom;
    detail::LineBreakCarry carry;
    std::size_t waiting = 0; // bytes at the input's start not yet normalised
    bool atEnd = false;
    while (!atEnd) {
        const std::size_t got = read(input.get() + waiting, readSize);
        std::size_t available = waiting + got;
        atEnd = got == 0;
        // The text ends at the first NUL; nothing after it is read.
        if (const void* nul = std::memchr(input.get() + waiting, '\0', got)) {
            available = static_cast<std::size_t>(static_cast<const char*>(nul) - input.get());
            atEnd = true;
        }
        const std::size_t taken = atEnd ? available : available - available % kScanBlock;
        const std::size_t written = detail::NormalizePieceInto(
            std::string_view(input.get(), taken), atEnd, codePage, carry, piece);
        receive(piece, written);
        waiting = available - taken;
        std::memmove(input.get(), input.get() + taken, waiting);
    }
}

} // namespace plenmor
