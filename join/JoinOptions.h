// The command line of plenmor-join: what it asks for, how it is read, and the help text.
#pragma once

#include "document/base/CodePage.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plenmor {

// A command line that cannot be followed: an unknown option, a missing value, no files, an
// unknown code page. The message says what is wrong, without the program's name.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The FILE that names standard input: read as it arrives, once per command line. A file of that
// name is named "./-".
constexpr std::string_view kStandardInputName = "-";

struct JoinOptions {
    bool showHelp = false;
    bool showVersion = false;
    bool convert = false; // convert files in another code page to the join's
    bool detect = false; // --detect: tell each file's code page, join nothing
    bool codePageAuto = false; // --code-page auto: the first file that tells one decides
    std::optional<CodePage> codePage; // none: the locale's, unless codePageAuto
    std::optional<std::string> outputName; // none: standard output
    std::vector<std::string> fileNames; // in the order given; never empty unless showHelp
};

// Reads the arguments after the program's name. "--help" or "--version" anywhere before "--" asks
// for help or the version and ends the reading. "--" ends the options, so that later arguments are
// file names even when they start with '-'. A lone "-", before "--" or after it, names standard
// input, and may be given once. "--detect" takes neither "-o" nor "--code-page". Throws
// UsageError.
JoinOptions ParseJoinOptions(const std::vector<std::string_view>& arguments);

// The text "--help" prints.
std::string_view HelpText();

// Whether the files named include standard input.
bool NamesStandardInput(const std::vector<std::string>& fileNames);

} // namespace plenmor
