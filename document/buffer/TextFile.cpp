// Reading a text file into a text area and saving a text area's bytes to a file.
#include "TextFile.h"

#include "OutOfMemory.h"
#include "TextOperations.h"
#include "document/base/TextBuffer.h"
#include "document/base/TextError.h"
#include "document/files/FileHandle.h"
#include "document/files/FileReading.h"
#include "document/files/FileWriting.h"

#include <cstring>

namespace plenmor {

namespace {

    using detail::FileHandle;
    using detail::FileSize;
    using detail::OpenForLoading;

    // The file's bytes before its first NUL, reading no more than `size`, the size the file had
    // when it was opened: a file that grows meanwhile is read to that size, one that shrinks to
    // its new end, and only bytes actually read are kept. A read error fails as the open would
    // have: the text would otherwise be silently cut short.
    std::string ReadUpToNul(const FileHandle& file, std::size_t size, const std::string& fileName)
    {
        std::string bytes = detail::StringForText(size);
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

    // Normalising never shortens a text, so a file larger than the area's capacity is refused
    // by its size, before any of it is read or room is made for it: a file of several GiB costs
    // neither the time to read a capacity's worth nor the memory to hold it. A NUL within such a
    // file would cut its text short and might make it fit, but only reading it could tell; such a
    // file is refused as well.
    std::size_t SizeThatFits(const TextArea& area, const FileHandle& file)
    {
        const std::size_t size = FileSize(file);
        if (size > area.Capacity())
            throw TextError::TextExceedsCapacity();
        return size;
    }

} // namespace

void LoadTextFile(TextArea& area, const std::string& fileName, const CodePage& codePage)
{
    detail::ReportingOutOfMemory([&] {
        const FileHandle file = OpenForLoading(fileName);
        const std::size_t size = SizeThatFits(area, file);
        const UpdateSuspension suspension(area);
        detail::ReplaceWithNormalized(area, ReadUpToNul(file, size, fileName), codePage);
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
