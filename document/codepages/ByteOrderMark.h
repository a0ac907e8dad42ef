// Telling a Unicode text by the byte-order mark it starts with: the one home of the rule that a
// file is UTF-16 or UTF-32, which must be asked before a NUL byte cuts its text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plenmor {

// A byte-order mark at the start of a text: which Unicode form it announces, and its length.
struct ByteOrderMark {
    enum class Form { Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

    Form form;
    std::size_t length; // 2 to 4 bytes

    // The form's name, as the converter takes it: "UTF-8", "UTF-16LE", "UTF-32BE", ...
    std::string_view Name() const noexcept;

    // UTF-16 or UTF-32: text whose every ASCII character holds a NUL byte, so that it can never
    // be loaded as bytes (the NUL rule would cut it after its first character).
    bool IsWide() const noexcept { return form != Form::Utf8; }

    bool operator==(const ByteOrderMark&) const = default;
};

// The most bytes a byte-order mark takes; ByteOrderMarkOf needs no more of a text's start.
constexpr std::size_t kLongestByteOrderMark = 4;

// The byte-order mark the text starts with, if any. FF FE 00 00 is UTF-32LE's mark, although a
// UTF-16LE text starting with U+0000 begins with the same bytes: such a text is not text to join.
std::optional<ByteOrderMark> ByteOrderMarkOf(std::string_view text) noexcept;

} // namespace plenmor
