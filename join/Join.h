// The joining itself: the files checked, then added one by one and written out as they go.
#pragma once

#include "document/CodePage.h"

#include <string>
#include <vector>

namespace plenmor {

// Opens each file as adding it would, and closes it again: fails with "Cannot open file %s" for
// the first that is missing, unreadable or not a regular file, before anything is written.
void CheckFilesToJoin(const std::vector<std::string>& fileNames);

// Joins the files with the add command's rule into the output file, which is replaced only once
// every byte is written and flushed, exactly as saving replaces it (SaveTextFile). Throws
// TextError; the output file is then as it was.
void JoinFilesToFile(const std::vector<std::string>& fileNames, const CodePage& codePage,
    const std::string& outputName);

// Joins the files to standard output as they are read. Throws TextError; what was written before
// the failure stays written.
void JoinFilesToStandardOutput(const std::vector<std::string>& fileNames, const CodePage& codePage);

} // namespace plenmor
