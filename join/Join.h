// The joining itself: the files added one by one, converted where the checks said so, and written
// out as they go; and the code pages of files told.
#pragma once

#include "JoinChecks.h"

#include "document/base/CodePage.h"
#include "document/codepages/CodePageTeller.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plenmor {

// Joins the checked files with the add command's rule into the output file, which is replaced
// only once every byte is written and flushed, exactly as saving replaces it (SaveTextFile).
// After each converted file, a warning says what it was converted from, and how many characters
// became "?". Throws TextError; the output file is then as it was.
void JoinFilesToFile(std::vector<FileToJoin> files, const CodePage& codePage,
    const std::string& outputName, const WarningSink& warn);

// Joins the checked files to standard output as they are read, with the same warnings. Throws
// TextError; what was written before the failure stays written.
void JoinFilesToStandardOutput(
    std::vector<FileToJoin> files, const CodePage& codePage, const WarningSink& warn);

// The code page of a file's text, read as adding it would read it, with the runner-up where the
// text does not settle between them (CodePageTelling::Guess); fails with "Cannot open file %s"
// where adding would. `preferredLanguage` breaks near ties (a locale name). "-" is standard input,
// read to its end.
ToldGuess TellFile(const std::string& fileName, std::string_view preferredLanguage);

// The code page told by the first of the files whose text tells it surely (not a stray byte or a
// short title: CodePageTelling::ToldSurely); where none does, the one told by the first that is
// not plain ASCII; none when every one is. Reads no file after the first told surely. Throws
// TextError as TellFile does. The file named "-" is `standardInput`, told from its start, which it
// keeps for the join; without one, "-" is read as TellFile reads it.
std::optional<CodePage> TellJoinCodePage(const std::vector<std::string>& fileNames,
    std::string_view preferredLanguage, FileStart* standardInput = nullptr);

} // namespace plenmor
