// Reading a text file into a text area and saving a text area's bytes to a file.
#include "TextFile.h"

#include "FileHandle.h"
#include "FileReading.h"
#include "FileWriting.h"
#include "OutOfMemory.h"
#include "TextBuffer.h"
#include "TextError.h"
#include "TextOperations.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace plenmor {

namespace {

    using detail::FileHandle;
    using detail::FileSize;
    using detail::OpenForLoading;

    // The file's bytes before its first NUL, reading at most `limit` bytes and no more than the
    // size the file had when it was opened: a file that grows meanwhile is read to that size, one
    // that shrinks to its new end, and only bytes actually read are kept. A read error fails as
    // the open would have: the text would otherwise be silently cut short.
    std::string ReadUpToNul(const FileHandle& file, std::size_t limit, const std::string& fileName)
    {
        std::string bytes = detail::StringForText(std::min(FileSize(file), limit));
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            const std::size_t got
                = detail::ReadSome(file, bytes.data() + filled, bytes.size() - filled, fileName);
            if (got == 0)
                break;
            filled += got;
        }
        const void* nul = std::memchr(bytes.data(), '\0', filled);
        const std::size_t kept = nul != nullptr
            ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data())
            : filled;
        if (kept < bytes.size()) {
            // The text may go into the area as it is; it should not keep the room of the rest.
            bytes.resize(kept);
            bytes.shrink_to_fit();
        }
        return bytes;
    }

    // Normalising never shortens a text, so a text that fits comes from at most `capacity`
    // bytes before the first NUL. Reading one byte more shows whether the file goes on without
    // a NUL; a file as large as 2 GiB or more is then never read whole.
    std::size_t ReadLimit(const TextArea& area)
    {
        const std::size_t capacity = area.Capacity();
        return capacity == SIZE_MAX ? capacity : capacity + 1;
    }

} // namespace

void LoadTextFile(TextArea& area, const std::string& fileName, const CodePage& codePage)
{
    detail::ReportingOutOfMemory([&] {
        const FileHandle file = OpenForLoading(fileName);
        const UpdateSuspension suspension(area);
        detail::ReplaceWithNormalized(area, ReadUpToNul(file, ReadLimit(area), fileName), codePage);
    });
}

void SaveTextFile(const TextArea& area, const std::string& fileName)
{
    detail::ReportingOutOfMemory([&] {
        detail::FileReplacement file(fileName);
        for (const std::string_view piece : area.TextPieces())
            file.Write(piece);
        file.Finish();
    });
}

} // namespace plenmor
