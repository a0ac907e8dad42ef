// The joining itself: the files checked, then added one by one and written out as they go; and
// the code pages of files told.
#pragma once

#include "document/CodePage.h"
#include "document/CodePageTeller.h"

#include <optional>
#include <string>
#include <string_view>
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

// The code page of a file's text, read as adding it would read it; fails with "Cannot open
// file %s" where adding would. `preferredLanguage` breaks near ties (a locale name).
ToldCodePage TellFile(const std::string& fileName, std::string_view preferredLanguage);

// The code page told by the first of the files that is not plain ASCII; none when every one is.
// Reads no file after that one. Throws TextError as TellFile does.
std::optional<CodePage> TellJoinCodePage(
    const std::vector<std::string>& fileNames, std::string_view preferredLanguage);

} // namespace plenmor
