// The text operations on text areas: replacing the text, reading it and its lines, appending
// lines, clearing, and the add command's rule.
#pragma once

#include "TextArea.h"
#include "document/base/CodePage.h"

#include <functional>
#include <string>
#include <string_view>

namespace plenmor {

// Replaces the area's text by these bytes with every line break in CR LF form, as loading does
// once the file is read (bytes from a NUL on are the caller's to cut). A text equal to the one
// held leaves the area untouched (caret, undo and all). Fails with "Text exceeds memo capacity",
// the area unchanged, when the text does not fit.
void ReplaceWithNormalized(TextArea& area, std::string_view bytes, const CodePage& codePage);

namespace detail {
    // ReplaceWithNormalized for bytes the caller owns and gives up: when no line break needs
    // rewriting, the string itself becomes the area's text.
    void ReplaceWithNormalized(TextArea& area, std::string&& bytes, const CodePage& codePage);
} // namespace detail

// The whole text exactly as held.
std::string_view ReadText(const TextArea& area);

// 0 for the empty text; otherwise the number of CR LF pairs, plus 1 unless the text ends with one.
LineIndex CountLines(const TextArea& area);
LineIndex CountLines(std::string_view text);

// Line `index` (0 <= index < CountLines) without its line break.
std::string ReadLine(const TextArea& area, LineIndex index);

// The add rule's two forms of writing lines after a text: each line followed by CR LF, or each
// preceded by CR LF.
enum class LineForm { FollowedByBreak, PrecededByBreak };

// The form for lines written after `text`: FollowedByBreak when it is empty or ends with CR LF,
// else PrecededByBreak. The last two bytes of a text (or all of a shorter one) are enough.
// Lines written one after another all take the form chosen before the first of them.
LineForm LineFormAfter(std::string_view text) noexcept;

// Writes one line at the end in the form LineFormAfter chooses: `line` CR LF, or CR LF `line`.
// Fails with "Text exceeds memo capacity", the area unchanged, when it cannot fit.
void AddLine(TextArea& area, std::string_view line);

// Writes every line of the buffer at the end of the document, in the form LineFormAfter chooses
// for the document as it was before the first of them; nothing when the buffer has no lines.
// Fails with "Text exceeds memo capacity", the document unchanged, when the lines cannot fit.
void AppendLines(TextArea& document, const TextArea& buffer);

// Empties the text.
void ClearText(TextArea& area);

// The add command's rule: the file is loaded into an empty document; otherwise it is loaded into
// the buffer, the buffer's lines are appended to the document and the buffer is emptied.
void AddTextFile(
    TextArea& document, TextArea& buffer, const std::string& fileName, const CodePage& codePage);

namespace detail {
    // The add command's rule around a loading step: `load` fills the area it is given (the
    // document while that is empty, else the buffer, whose lines are then appended to the
    // document and which is emptied again).
    void AddByRule(
        TextArea& document, TextArea& buffer, const std::function<void(TextArea&)>& load);
} // namespace detail

} // namespace plenmor
