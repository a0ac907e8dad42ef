// A text area that is plain memory: the batch joiner's document and buffer, and the tests'.
#pragma once

#include "TextArea.h"

namespace plenmor {

class ByteTextArea final : public TextArea {
public:
    explicit ByteTextArea(std::size_t capacity = kDefaultTextCapacity) noexcept
        : capacity(capacity)
    {
    }

    std::string_view Text() const noexcept override { return text; }
    std::size_t Capacity() const noexcept override { return capacity; }
    void ReplaceText(std::string newText) override { text = std::move(newText); }
    void AppendText(std::string_view bytes) override { text.append(bytes); }
    void Clear() noexcept override { text.clear(); }

    // Room for this many bytes, so that a caller who knows roughly how much will be appended
    // avoids regrowing a large text.
    void Reserve(std::size_t bytes) { text.reserve(bytes); }

private:
    std::string text;
    std::size_t capacity;
};

} // namespace plenmor
