// The plain memory text area: replacing its text in the room it already holds.
#include "ByteTextArea.h"

#include "document/base/TextBuffer.h"

namespace plenmor {

void ByteTextArea::ReplaceTextWith(std::size_t size, const std::function<void(char*)>& write)
{
    if (size > text.capacity()) {
        // New room is had before the old text goes, so a failed allocation changes nothing.
        TextArea::ReplaceTextWith(size, write);
        return;
    }
    // Within the room held nothing is allocated, so nothing here can fail. The buffer of the add
    // command is loaded file after file; a load reuses the room the last small one left.
    detail::SizeWithoutFilling(text, size);
    write(text.data());
}

void ByteTextArea::Clear() noexcept
{
    // The add command's buffer is emptied after each file: holding on to the room of a large one
    // kept it in memory for good, and pushed the window's peak while it drew the added text (a
    // 20 MB line: 2.91 bytes of memory a byte added, 2.5 without it).
    if (text.capacity() > detail::kKeptTextRoom)
        std::string().swap(text);
    else
        text.clear();
}

} // namespace plenmor
