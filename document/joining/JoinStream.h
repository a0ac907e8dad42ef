// Joining files as the add command does, written out piece by piece instead of held in memory.
#pragma once

#include "FileStart.h"
#include "document/base/CodePage.h"
#include "document/codepages/CodePageConverter.h"
#include "document/lines/StreamingNormalizer.h"

#include <functional>
#include <string>
#include <string_view>

namespace plenmor {

// A document that starts empty and grows by AddTextFile's rule, written to `write` as it grows
// rather than kept: only whether it is empty and its last two bytes are remembered, so memory
// stays the same however large the files. It holds no capacity limit either.
class JoinStream {
public:
    // Called on the joining thread with each piece as soon as it is ready. Handing the pieces
    // to a second thread that only writes (copied into a ring of three 1 MiB buffers), so that
    // the kernel's copy of one block overlaps reading and normalising the next, was measured
    // and left out. On bench/run.sh's data (9 paired runs, medians, 2 processors), joining into
    // a file took 2.53 s against 0.65 s single-threaded at a load average of 8.5 (cat: 0.49 s),
    // and 0.94 s against 0.35 s at a load of 2.2 (cat: 0.22 s); into /dev/null 0.50 against
    // 0.42 s and 0.26 against 0.22 s. Only a few threaded runs were faster (0.28-0.31 s into a
    // file); most spent four fifths of their time in the kernel copying the bytes into the page
    // cache, which the same ring written from the joining thread rarely did.
    using ByteWriter = std::function<void(std::string_view)>;

    JoinStream(const CodePage& codePage, ByteWriter write,
        std::size_t readSize = StreamingNormalizer::kDefaultReadSize);

    // Adds the file: its text, up to the first NUL with line breaks normalised, becomes the
    // document while that is empty; otherwise its lines are appended in the form AppendLines
    // chooses. Fails with "Cannot open file %s" when the file cannot be opened or read, after
    // writing what was read before; `write` fails as it fails.
    void Add(const std::string& fileName);
    // The same for a file opened before, from its start, whatever of it was read already.
    void Add(FileStart& file);

    // Adds the file as Add does, its text first converted from `sourceCodePage` to the join's
    // code page as it is read (see detail::ConvertingReader). Gives what the conversion met.
    // Throws std::invalid_argument when ICU cannot convert between the code pages, before
    // anything is written.
    ConversionCounts AddConverted(const std::string& fileName, std::string_view sourceCodePage);
    // The same for a file opened before, from its start, whatever of it was read already.
    ConversionCounts AddConverted(FileStart& file, std::string_view sourceCodePage);

private:
    enum class Form { Load, LinesFollowedByBreaks, LinesPrecededByBreaks };

    // Hands the pieces of a file's normalised text to the receiver it is given.
    using Normalization = std::function<void(const StreamingNormalizer::PieceReceiver&)>;

    void AddText(const Normalization& normalize);
    Form FormOfNextFile() const;
    void Write(const char* bytes, std::size_t size);

    std::string codePageName;
    StreamingNormalizer normalizer;
    ByteWriter write;
    bool empty = true;
    char tail[2] = { 0, 0 }; // the last two bytes written
};

} // namespace plenmor
