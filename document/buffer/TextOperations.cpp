// The text operations on text areas: reading, counting and reading lines, appending, clearing,
// and the add command's rule.
#include "TextOperations.h"

#include "OutOfMemory.h"
#include "TextFile.h"
#include "document/base/TextError.h"
#include "document/lines/CrLfScan.h"
#include "document/lines/LineBreaks.h"
#include "document/lines/LineBreaksInternal.h"

#include <cassert>
#include <cstring>
#include <limits>

namespace plenmor {

namespace {

    constexpr std::string_view kLineBreak = "\r\n";

    bool EndsWithLineBreak(std::string_view text) { return text.ends_with(kLineBreak); }

    // Fails, before anything is written, when `added` more bytes would not fit.
    void CheckRoomFor(const TextArea& area, std::size_t held, std::size_t added)
    {
        const std::size_t capacity = area.Capacity();
        if (held > capacity || added > capacity - held)
            throw TextError::TextExceedsCapacity();
    }

    void AppendChecked(TextArea& area, std::string_view first, std::string_view second)
    {
        CheckRoomFor(area, area.Text().size(), first.size() + second.size());
        area.AppendJoined(first, second);
    }

    // Normalises `bytes` into the area. `owned`, when given, holds those bytes and may become
    // the area's text when no line break needs rewriting.
    void ReplaceNormalized(
        TextArea& area, std::string_view bytes, std::string* owned, const CodePage& codePage)
    {
        const std::size_t length = NormalizedLength(bytes, codePage);
        if (length > area.Capacity())
            throw TextError::TextExceedsCapacity();
        const bool unchangedBytes = owned != nullptr && length == bytes.size();
        const std::string_view held = area.Text();
        if (length == held.size() || IsPartOf(bytes, held)) {
            // A text as long as the one held may equal it and must then leave the area
            // untouched; bytes of the area's own text cannot be written over it. Either way the
            // new text is made apart first.
            std::string text = unchangedBytes ? std::move(*owned)
                                              : detail::NormalizeToLength(bytes, length, codePage);
            if (text != held)
                area.ReplaceText(std::move(text));
            return;
        }
        if (unchangedBytes) {
            area.ReplaceText(std::move(*owned));
            return;
        }
        area.ReplaceTextWith(length,
            [&](char* destination) { detail::NormalizeInto(bytes, codePage, destination); });
    }

} // namespace

LineForm LineFormAfter(std::string_view text) noexcept
{
    return text.empty() || EndsWithLineBreak(text) ? LineForm::FollowedByBreak
                                                   : LineForm::PrecededByBreak;
}

std::string_view ReadText(const TextArea& area) { return area.Text(); }

LineIndex CountLines(std::string_view text)
{
    if (text.empty())
        return 0;
    const std::size_t lines = detail::CountCrLf(text) + (EndsWithLineBreak(text) ? 0 : 1);
    // A text of the default capacity has at most 2^29 lines; only a far larger capacity could
    // pass the 32-bit count the callers are promised.
    assert(lines <= static_cast<std::size_t>(std::numeric_limits<LineIndex>::max()));
    return static_cast<LineIndex>(lines);
}

LineIndex CountLines(const TextArea& area) { return CountLines(area.Text()); }

std::string ReadLine(const TextArea& area, LineIndex index)
{
    assert(index >= 0 && index < CountLines(area));
    return detail::ReportingOutOfMemory([&] {
        std::string_view rest = area.Text();
        for (LineIndex line = 0; line < index; ++line)
            rest.remove_prefix(rest.find(kLineBreak) + kLineBreak.size());
        return std::string(rest.substr(0, rest.find(kLineBreak)));
    });
}

void AddLine(TextArea& area, std::string_view line)
{
    detail::ReportingOutOfMemory([&] {
        if (LineFormAfter(area.Text()) == LineForm::FollowedByBreak)
            AppendChecked(area, line, kLineBreak);
        else
            AppendChecked(area, kLineBreak, line);
    });
}

// The buffer's text is its lines, each but perhaps the last followed by CR LF. So when every line
// is to be followed by a break, the lines written are the buffer's text with a final break made
// sure of; when every line is to be preceded by one, they are a break and the buffer's text
// without its final break. Either way the whole append is one write.
void AppendLines(TextArea& document, const TextArea& buffer)
{
    detail::ReportingOutOfMemory([&] {
        const std::string_view lines = buffer.Text();
        if (lines.empty())
            return;
        const bool closed = EndsWithLineBreak(lines);
        if (LineFormAfter(document.Text()) == LineForm::FollowedByBreak)
            AppendChecked(document, lines, closed ? std::string_view() : kLineBreak);
        else
            AppendChecked(document, kLineBreak,
                closed ? lines.substr(0, lines.size() - kLineBreak.size()) : lines);
    });
}

void ClearText(TextArea& area) { area.Clear(); }

void ReplaceWithNormalized(TextArea& area, std::string_view bytes, const CodePage& codePage)
{
    detail::ReportingOutOfMemory([&] { ReplaceNormalized(area, bytes, nullptr, codePage); });
}

void detail::ReplaceWithNormalized(TextArea& area, std::string&& bytes, const CodePage& codePage)
{
    ReplaceNormalized(area, bytes, &bytes, codePage);
}

void detail::AddByRule(
    TextArea& document, TextArea& buffer, const std::function<void(TextArea&)>& load)
{
    if (ReadText(document).empty()) {
        load(document);
        return;
    }
    load(buffer);
    AppendLines(document, buffer);
    ClearText(buffer);
}

void AddTextFile(
    TextArea& document, TextArea& buffer, const std::string& fileName, const CodePage& codePage)
{
    detail::AddByRule(
        document, buffer, [&](TextArea& area) { LoadTextFile(area, fileName, codePage); });
}

} // namespace plenmor
