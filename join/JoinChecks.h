// The checks before a join writes anything: every file readable, UTF-16 and UTF-32 files refused
// unless converted, and each file whose text is in another code page than the join's found out.
#pragma once

#include "document/base/CodePage.h"
#include "document/joining/FileConversion.h"
#include "document/joining/FileStart.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plenmor {

// A file the join will not take, with the message that says why and what would take it.
class JoinRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file as the checks found it.
struct FileToJoin {
    std::string name;
    // The code page its text is converted from; none when it is joined as it is.
    std::optional<std::string> convertFrom;
    // The file as the checks opened it, with the start they read, for the join to read on from
    // there; none where the join opens it anew (a file converted, or one past the most the
    // checks keep open). Standard input is always kept, converted or not.
    std::unique_ptr<FileStart> opened;
};

// Takes each warning, a line of text without the program's name.
using WarningSink = std::function<void(std::string_view warning)>;

// Checks the files in order before the join writes anything. Fails with "Cannot open file %s" for
// the first that is missing, unreadable or not a regular file. A UTF-16 or UTF-32 file (told by
// its byte-order mark) is converted with `convert` and refused otherwise (JoinRefusal). A file
// whose text another code page reads plainly better than the join's, as the code page teller
// finds on its start (CodePageTelling::ReadsBetterThan, `preferredLanguage` breaking near ties),
// is converted with `convert`; otherwise a warning names it, and it is joined as it is. With
// `convert`, a conversion ICU cannot make is refused (JoinRefusal) before anything is written.
// The file named "-" is `standardInput` (opened here when none is given), checked on the start
// read of it so far and as much more as the checks need, and always kept for the join.
std::vector<FileToJoin> CheckFilesToJoin(const std::vector<std::string>& fileNames,
    const CodePage& codePage, bool convert, std::string_view preferredLanguage,
    const WarningSink& warn, std::unique_ptr<FileStart> standardInput = nullptr);

} // namespace plenmor
