// The joining itself: the files added one by one to a document, and the result written out.
#pragma once

#include "document/ByteTextArea.h"
#include "document/CodePage.h"

#include <string>
#include <string_view>
#include <vector>

namespace plenmor {

// Adds each file, in order, to the empty document with the add command's rule (AddTextFile),
// through a buffer of the same capacity. Throws TextError; the document then holds what the files
// before the failing one made of it.
void JoinFiles(
    ByteTextArea& document, const std::vector<std::string>& fileNames, const CodePage& codePage);

// Writes all the bytes to standard output, however many write() calls it takes. Throws
// "Stream write error" when a write fails or writes nothing.
void WriteToStandardOutput(std::string_view bytes);

} // namespace plenmor
