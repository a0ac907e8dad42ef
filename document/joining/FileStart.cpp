// A file's start read once, both to judge its text before a join and to join it.
#include "FileStart.h"

#include "document/codepages/ByteOrderMark.h"
#include "document/codepages/TextKind.h"
#include "document/files/FileReading.h"

#include <algorithm>
#include <cstring>

namespace plenmor {

namespace {

    // How much of a file's start is read at a time while it is judged: a first piece enough for
    // most texts to settle their judgement at once (the teller's sample of 4 KiB, which a text
    // in the join's own code page fills), then larger ones. Measured on plenmor-bench's
    // TellingInJoin/prose: 2 KiB and then 8 KiB cost the checks 2.6 ms, 4 KiB at once 1.7 ms.
    constexpr std::size_t kFirstJudgedPiece = 4 * 1024;
    constexpr std::size_t kJudgedPiece = 8 * 1024;

} // namespace

FileStart::FileStart(const std::string& fileName)
    : fileName(fileName)
    , file(detail::OpenForLoading(fileName))
    , size(detail::FileSize(file))
{
}

FileStart::FileStart(const std::string& fileName, TextJudging& judging)
    : FileStart(fileName)
{
    const std::size_t most = std::min(kJudgedSize, size);
    bool more = true;
    while (bytes.size() < most && (more || bytes.size() < kLongestByteOrderMark)) {
        const std::size_t before = bytes.size();
        bytes.resize(std::min(before + (before == 0 ? kFirstJudgedPiece : kJudgedPiece), most));
        const std::size_t got = detail::ReadSomeAt(
            file, bytes.data() + before, bytes.size() - before, before, fileName);
        bytes.resize(before + got);
        if (got == 0)
            break;
        judged = bytes.size();
        // A UTF-8 character cut at the most judged is left out of the judgement, and of the
        // piece the judging takes.
        if (bytes.size() == kJudgedSize)
            judged -= IncompleteUtf8Tail(bytes);
        const std::size_t pieceEnd = std::max(judged, before);
        more = judging.Take(std::string_view(bytes).substr(before, pieceEnd - before));
    }
}

void FileStart::LetGoOfStart() noexcept
{
    std::string().swap(bytes);
    judged = 0;
}

// Plain reads into plain buffers. Left out, as they gained nothing beyond the noise: reading into
// page-aligned memory (reading bench/run.sh's 500 MB took 104-168 ms either way), and mapping the
// file instead of reading it (mapping cost as much as the copy it saves, and a file cut short
// while mapped would end the program). Writing blocks that need no change straight from the
// input would save only their copy: in bench/run.sh's data these are the files with CR LF breaks
// only, 10% of the bytes, whose normalising takes 5-15 ms of processor time in all.
std::size_t FileStart::Read(char* destination, std::size_t wanted)
{
    if (position < bytes.size()) {
        const std::size_t count = std::min(wanted, bytes.size() - position);
        std::memcpy(destination, bytes.data() + position, count);
        position += count;
        return count;
    }
    if (position >= size || wanted == 0)
        return 0;
    const std::size_t got = detail::ReadSomeAt(
        file, destination, std::min(wanted, size - position), position, fileName);
    position += got;
    return got;
}

std::optional<ForeignText> ForeignTextOfStart(
    const FileStart& start, const CodePage& codePage, const TextJudging& judging)
{
    return ForeignTextOf(
        start.Judged(), codePage, [&judging](std::string_view, const CodePage& judged) {
            return judging.ReadsBetter(judged);
        });
}

} // namespace plenmor
