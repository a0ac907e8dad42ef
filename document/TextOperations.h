// The text operations: loading, reading, appending, clearing and saving the text of a text area.
#pragma once

#include "CodePage.h"
#include "TextArea.h"

#include <string>
#include <string_view>

namespace plenmor {

// Every line break in CR LF form. A CR LF pair stays; a lone CR or LF becomes CR LF (so LF CR
// and CR CR LF each give two breaks); a lead byte is copied together with the byte after it,
// whatever that byte is, unless it is the last byte or followed by NUL, when it is copied alone;
// every other byte, NUL included, is copied unchanged.
std::string NormalizeLineBreaks(std::string_view bytes, const CodePage& codePage);

// The length NormalizeLineBreaks gives for these bytes.
std::size_t NormalizedLength(std::string_view bytes, const CodePage& codePage);

// Replaces the area's text by these bytes with every line break in CR LF form, as loading does
// once the file is read (bytes from a NUL on are the caller's to cut). A text equal to the one
// held leaves the area untouched (caret, undo and all). Fails with "Text exceeds memo capacity",
// the area unchanged, when the text does not fit.
void ReplaceWithNormalized(TextArea& area, std::string_view bytes, const CodePage& codePage);

// Replaces the area's text by the file's bytes: the text before the first NUL byte, line breaks
// normalised. A text equal to the one held leaves the area untouched (caret, undo and all).
// Fails with "Cannot open file %s" (the area unchanged) when the name is not a readable regular
// file, "Text exceeds memo capacity" (the area unchanged) when the text does not fit.
void LoadTextFile(TextArea& area, const std::string& fileName, const CodePage& codePage);

// The whole text exactly as held.
std::string_view ReadText(const TextArea& area);

// 0 for the empty text; otherwise the number of CR LF pairs, plus 1 unless the text ends with one.
LineIndex CountLines(const TextArea& area);
LineIndex CountLines(std::string_view text);

// Line `index` (0 <= index < CountLines) without its line break.
std::string ReadLine(const TextArea& area, LineIndex index);

// Writes one line at the end: `line` CR LF when the text is empty or ends with CR LF, else
// CR LF `line`. Fails with "Text exceeds memo capacity", the area unchanged, when it cannot fit.
void AddLine(TextArea& area, std::string_view line);

// Writes every line of the buffer at the end of the document, in the form AddLine chooses for
// the document as it was before the first of them; nothing when the buffer has no lines.
// Fails with "Text exceeds memo capacity", the document unchanged, when the lines cannot fit.
void AppendLines(TextArea& document, const TextArea& buffer);

// Empties the text.
void ClearText(TextArea& area);

// Writes the text's exact bytes to the file. A regular file (or a new one) is written into a
// temporary file beside it, flushed and renamed over it, keeping its permission bits; anything
// else (a device, a FIFO) is written directly. Fails with "Cannot create file %s" when the file
// cannot be created or replaced, "Stream write error" when a write falls short; an existing
// regular file is then left exactly as it was and no temporary file remains.
void SaveTextFile(const TextArea& area, const std::string& fileName);

// The add command's rule: the file is loaded into an empty document; otherwise it is loaded into
// the buffer, the buffer's lines are appended to the document and the buffer is emptied.
void AddTextFile(
    TextArea& document, TextArea& buffer, const std::string& fileName, const CodePage& codePage);

} // namespace plenmor
