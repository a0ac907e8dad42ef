// Joining files as the add command does, written out piece by piece instead of held in memory.
#pragma once

#include "CodePage.h"
#include "StreamingNormalizer.h"

#include <functional>
#include <string>
#include <string_view>

namespace plenmor {

// A document that starts empty and grows by AddTextFile's rule, written to `write` as it grows
// rather than kept: only whether it is empty and its last two bytes are remembered, so memory
// stays the same however large the files. It holds no capacity limit either.
class JoinStream {
public:
    using ByteWriter = std::function<void(std::string_view)>;

    JoinStream(const CodePage& codePage, ByteWriter write,
        std::size_t readSize = StreamingNormalizer::kDefaultReadSize);

    // Adds the file: its text, up to the first NUL with line breaks normalised, becomes the
    // document while that is empty; otherwise its lines are appended in the form AppendLines
    // chooses. Fails with "Cannot open file %s" when the file cannot be opened or read, after
    // writing what was read before; `write` fails as it fails.
    void Add(const std::string& fileName);

private:
    enum class Form { Load, LinesFollowedByBreaks, LinesPrecededByBreaks };

    Form FormOfNextFile() const;
    void Write(const char* bytes, std::size_t size);

    StreamingNormalizer normalizer;
    ByteWriter write;
    bool empty = true;
    char tail[2] = { 0, 0 }; // the last two bytes written
};

} // namespace plenmor
