// What every text area does unless it knows better.
#include "TextArea.h"

#include "document/base/TextBuffer.h"

#include <utility>

namespace plenmor {

void TextArea::ReplaceTextWith(std::size_t size, const std::function<void(char*)>& write)
{
    std::string text = detail::StringForText(size);
    write(text.data());
    ReplaceText(std::move(text));
}

} // namespace plenmor
