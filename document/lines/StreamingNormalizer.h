// Normalising the line breaks of a text piece by piece while it is read, in fixed-size buffers.
#pragma once

#include "document/base/CodePage.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace plenmor {

// Reads a text (a file's) in blocks of a fixed size and hands it on, with every line break in CR
// LF form, a piece per block: what LoadTextFile would load, however large the file. The buffers are
// made once and reused for every block of every file.
class StreamingNormalizer {
public:
    // How much is read at a time unless the caller asks otherwise (tests ask for tiny blocks).
    // The input and the normalised piece then stay in the processor's second-level cache. Joining
    // 500 MB into a file (bench/run.sh's data, median processor time of 7 runs) took 380 ms
    // reading 64 KiB at a time, 330 ms with 256 KiB, and no less with 1 MiB; 128 and 512 KiB were
    // no faster either.
    static constexpr std::size_t kDefaultReadSize = std::size_t { 256 } << 10;

    // Each piece handed on has this many bytes of room before it that the receiver may write.
    static constexpr std::size_t kHeadRoom = 2;

    using PieceReceiver = std::function<void(char* piece, std::size_t size)>;

    // Fills up to `size` bytes at `destination` with the next bytes of a text, and gives how
    // many; 0 once the text has ended.
    using ByteSource = std::function<std::size_t(char* destination, std::size_t size)>;

    explicit StreamingNormalizer(const CodePage& codePage, std::size_t readSize = kDefaultReadSize);

    // Normalises the text `read` gives (a file's bytes as they are read, or converted on the way
    // in), up to its first NUL byte, and hands it to `receive` piece by piece (some pieces may be
    // empty). `read` is asked for at most the read size at a time and is not asked again once
    // it has given 0 or a NUL byte.
    void Normalize(const ByteSource& read, const PieceReceiver& receive);

    // How much `read` is asked for at a time.
    std::size_t ReadSize() const noexcept { return readSize; }

private:
    CodePage codePage;
    std::size_t readSize;
    std::unique_ptr<char[]> input; // a block read, after the bytes of the one before not yet used
    std::unique_ptr<char[]> output; // the normalised piece, after the head room
};

} // namespace plenmor
