// Joining files into one document, with its room reserved ahead, and writing it to standard output.
#include "Join.h"

#include "document/TextError.h"
#include "document/TextOperations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace plenmor {

namespace {

    // The size of a regular file by that name; 0 for anything else, which either fails to load
    // or adds nothing, so it needs no room.
    std::uintmax_t RegularFileSize(const std::string& fileName)
    {
        struct stat status { };
        if (::stat(fileName.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            return 0;
        return static_cast<std::uintmax_t>(status.st_size);
    }

    // Keeps the document's room ahead of the adds. A std::string that runs out of room doubles
    // its capacity, which copies the whole text and for a moment holds it twice; for a document
    // of hundreds of megabytes that costs both time and peak memory. So the room for all the
    // files is reserved at once, from their sizes on disk plus a margin for the CRs that
    // normalisation inserts, and reserved afresh only when a file could outgrow what is left.
    class DocumentRoom {
    public:
        DocumentRoom(ByteTextArea& document, const std::vector<std::string>& fileNames)
            : document(document)
        {
            sizes.reserve(fileNames.size());
            for (const std::string& fileName : fileNames) {
                sizes.push_back(RegularFileSize(fileName));
                remaining += sizes.back();
            }
        }

        // Called before file `index` is added, and for each file in order.
        void BeforeAdding(std::size_t index)
        {
            const std::uintmax_t size = sizes[index];
            remaining -= size;
            // While the document is empty the file replaces its text, which would discard any
            // room reserved before; the room is taken with the first append instead.
            const std::uintmax_t held = document.Text().size();
            if (held == 0)
                return;
            // Normalisation at most doubles a text, and appending adds one CR LF.
            const std::uintmax_t worstAfter = held + 2 * size + 2;
            if (worstAfter <= reserved)
                return;
            const std::uintmax_t wanted = worstAfter + remaining + remaining / 16 + kSlack;
            reserved = std::min<std::uintmax_t>(wanted, document.Capacity());
            document.Reserve(static_cast<std::size_t>(reserved));
        }

    private:
        static constexpr std::uintmax_t kSlack = 64 * 1024;

        ByteTextArea& document;
        std::vector<std::uintmax_t> sizes;
        std::uintmax_t remaining = 0; // the sizes of the files not yet added
        std::uintmax_t reserved = 0;
    };

} // namespace

void JoinFiles(
    ByteTextArea& document, const std::vector<std::string>& fileNames, const CodePage& codePage)
{
    ByteTextArea buffer(document.Capacity());
    DocumentRoom room(document, fileNames);
    for (std::size_t index = 0; index < fileNames.size(); ++index) {
        room.BeforeAdding(index);
        AddTextFile(document, buffer, fileNames[index], codePage);
    }
}

void WriteToStandardOutput(std::string_view bytes)
{
    // One write() moves at most a little under 2 GiB, and a pipe may take less than asked.
    constexpr std::size_t kLargestWrite = std::size_t { 1 } << 30;
    while (!bytes.empty()) {
        const ssize_t written
            = ::write(STDOUT_FILENO, bytes.data(), std::min(bytes.size(), kLargestWrite));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw TextError::StreamWriteError();
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace plenmor
