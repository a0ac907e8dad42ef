// The byte interface of a text area: what the text operations ask of whatever holds a text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plenmor {

// Whether `piece` starts inside the memory of `text`, so that changing `text` could change it:
// a text area given a piece of its own text must copy it before it writes.
inline bool IsPartOf(std::string_view piece, std::string_view text) noexcept
{
    const std::less_equal<const char*> notAfter;
    return !piece.empty() && notAfter(text.data(), piece.data())
        && notAfter(piece.data(), text.data() + text.size());
}

// Counts and indexes of lines are signed 32-bit, as the text operations promise their callers.
using LineIndex = std::int32_t;

// The largest text a text area holds unless told otherwise: 1 GiB.
inline constexpr std::size_t kDefaultTextCapacity = std::size_t { 1 } << 30;

// A text area holds one text: 8-bit bytes in the code page, never converted, never holding NUL.
// Implementations: ByteTextArea (plain memory, for tests and benchmarks) and the window's memo.
// The text operations (TextOperations.h, TextFile.h) check capacity before they call the mutators,
// so the mutators may assume the result fits.
class TextArea {
public:
    virtual ~TextArea() = default;

    // The whole text exactly as held. The view stays valid until the next change of the text.
    virtual std::string_view Text() const = 0;

    // The same text as pieces that follow one another, for a reader that goes through it in
    // order: an area that holds its text in parts gives them as they lie, instead of first
    // making the text contiguous as Text() does. Valid until the next change of the text.
    virtual std::array<std::string_view, 2> TextPieces() const { return { Text(), {} }; }

    // The most bytes the text may ever hold.
    virtual std::size_t Capacity() const = 0;

    // Replaces the whole text; caret, selection and undo history start afresh.
    virtual void ReplaceText(std::string text) = 0;

    // Replaces the whole text by `size` bytes that `write` puts at the address it is given, as
    // ReplaceText does. Areas that can reuse the room they hold override it, so that a large
    // text is not written into fresh memory each time. `write` must not read the area's text.
    virtual void ReplaceTextWith(std::size_t size, const std::function<void(char*)>& write);

    // Writes bytes at the end of the text, leaves the caret after them, and keeps the user's undo
    // from taking them back.
    virtual void AppendText(std::string_view bytes) = 0;

    // Writes `first` and then `second` at the end as one change, the same as AppendText of the
    // two joined. Areas that can make room first override it to save the joined copy.
    virtual void AppendJoined(std::string_view first, std::string_view second)
    {
        std::string joined;
        joined.reserve(first.size() + second.size());
        joined.append(first).append(second);
        AppendText(joined);
    }

    // Empties the text.
    virtual void Clear() = 0;

    // Redrawing is suspended between these two calls (see UpdateSuspension). Plain areas ignore it.
    virtual void BeginUpdate() { }
    virtual void EndUpdate() { }

protected:
    TextArea() = default;
    TextArea(const TextArea&) = default;
    TextArea& operator=(const TextArea&) = default;
};

// Suspends a text area's redrawing for its lifetime, also when the work in between fails.
class UpdateSuspension {
public:
    explicit UpdateSuspension(TextArea& area)
        : area(area)
    {
        area.BeginUpdate();
    }
    ~UpdateSuspension() { area.EndUpdate(); }
    UpdateSuspension(const UpdateSuspension&) = delete;
    UpdateSuspension& operator=(const UpdateSuspension&) = delete;

private:
    TextArea& area;
};

} // namespace plenmor
