// Telling a Unicode text by the byte-order mark it starts with.
#include "ByteOrderMark.h"


namespace plenmor {

// The view points at a string literal, so it stays valid after the mark is gone.
std::string_view ByteOrderMark::Name() const noexcept
{
    switch (form) {
    case Form::Utf8:
        return "UTF-8";
    case Form::Utf16Le:
        return "UTF-16LE";
    case Form::Utf16Be:
        return "UTF-16BE";
    case Form::Utf32Le:
        return "UTF-32LE";
    case Form::Utf32Be:
        return "UTF-32BE";
    }
    // Reached only when form holds a value outside the enumerators; the name is then empty.
    return {};
}

std::optional<ByteOrderMark> ByteOrderMarkOf(std::string_view text) noexcept
{
    using Form = ByteOrderMark::Form;
    using namespace std::string_view_literals;
    // The longer marks first: UTF-32LE's starts with UTF-16LE's.
    static constexpr struct {
        // Needs the sv literals, which count NUL bytes: built from a plain pointer, UTF-32BE's
        // mark would be empty and match every text.
        std::string_view bytes;
        Form form;
    } kMarks[] = {
        { "\xFF\xFE\0\0"sv, Form::Utf32Le },
        { "\0\0\xFE\xFF"sv, Form::Utf32Be },
        { "\xEF\xBB\xBF"sv, Form::Utf8 },
        { "\xFF\xFE"sv, Form::Utf16Le },
        { "\xFE\xFF"sv, Form::Utf16Be },
    };
    for (const auto& mark : kMarks) {
        // A text shorter than a mark does not match it. FF FE 41 00 fails the first three and
        // gives Utf16Le with length 2.
        if (text.starts_with(mark.bytes))
            return ByteOrderMark { mark.form, mark.bytes.size() };
    }
    return std::nullopt;
}

} // namespace plenmor
