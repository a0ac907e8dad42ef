// Plain, obviously correct versions of the text rules, a byte or a line at a time, for the tests
// to hold the fast library code against.
#pragma once

#include "document/base/CodePage.h"

#include <string>
#include <string_view>
#include <vector>

namespace plenmor::reference {

// The normalisation read straight off its rule: one unit at a time from the first byte.
std::string NormalizeLineBreaks(std::string_view bytes, const CodePage& codePage);

// The lines of a text: split at CR LF pairs from left to right; a final CR LF opens no line.
std::vector<std::string> Lines(std::string_view text);

// The document after AppendLines, built by writing the buffer's lines one after another in the
// form chosen from the document.
std::string AppendLines(std::string_view document, std::string_view buffer);

// The document after adding a file with these bytes: loaded when the document is empty, else
// appended line by line.
std::string AddFile(
    std::string_view document, std::string_view fileBytes, const CodePage& codePage);

} // namespace plenmor::reference
