// Loading a text file into a text area and saving a text area's bytes to a file.
#pragma once

#include "TextArea.h"
#include "document/base/CodePage.h"

#include <string>

namespace plenmor {

// Replaces the area's text by the file's bytes: the text before the first NUL byte, line breaks
// normalised. A text equal to the one held leaves the area untouched (caret, undo and all).
// Fails with "Cannot open file %s" (the area unchanged) when the name is not a readable regular
// file, "Text exceeds memo capacity" (the area unchanged) when the text does not fit or the file
// is larger than the area's capacity, which is told before anything is read.
void LoadTextFile(TextArea& area, const std::string& fileName, const CodePage& codePage);

// Writes the text's exact bytes to the file. A regular file (or a new one) is written into a
// temporary file beside it, flushed and renamed over it, keeping its owner and permission bits
// (see detail::FileReplacement); anything else (a device, a FIFO) is written directly. Fails with
// "Cannot create file %s" when the file cannot be created or replaced, "Stream write error" when a
// write or the flush falls short; an existing regular file is then left exactly as it was and no
// temporary file remains.
void SaveTextFile(const TextArea& area, const std::string& fileName);

} // namespace plenmor
