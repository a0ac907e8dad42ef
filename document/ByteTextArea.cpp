// The plain memory text area: replacing its text in the room it already holds.
#include "ByteTextArea.h"

#include "TextBuffer.h"

namespace plenmor {

void ByteTextArea::ReplaceTextWith(std::size_t size, const std::function<void(char*)>& write)
{
    if (size > text.capacity()) {
        // New room is had before the old text goes, so a failed allocation changes nothing.
        TextArea::ReplaceTextWith(size, write);
        return;
    }
    // Within the room held nothing is allocated, so nothing here can fail. The buffer of the add
    // command is loaded file after file; each load reuses the pages the one before brought in.
    detail::SizeWithoutFilling(text, size);
    write(text.data());
}

} // namespace plenmor
