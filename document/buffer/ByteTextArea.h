// A text area that is plain memory: for the tests and the benchmarks.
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
    void ReplaceTextWith(std::size_t size, const std::function<void(char*)>& write) override;
    void AppendText(std::string_view bytes) override { text.append(bytes); }
    void AppendJoined(std::string_view first, std::string_view second) override
    {
        // Room is made before anything is written, so a failed allocation changes nothing. Pieces
        // of this very text would not survive the move to new room; they are joined first.
        if (IsPartOf(first, text) || IsPartOf(second, text))
            return TextArea::AppendJoined(first, second);
        text.reserve(text.size() + first.size() + second.size());
        text.append(first).append(second);
    }
    // Gives back the room of a large text (see detail::kKeptTextRoom).
    void Clear() noexcept override;

    // Room for this many bytes, so that a caller who knows roughly how much will be appended
    // avoids regrowing a large text.
    void Reserve(std::size_t bytes) { text.reserve(bytes); }

private:
    std::string text;
    std::size_t capacity;
};

} // namespace plenmor
