// Line-break normalisation: every line break of a text in CR LF form.
#pragma once

#include "document/base/CodePage.h"

#include <cstddef>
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

} // namespace plenmor
