// The program's command line: the files to add at start, the document's code page, or a request
// for help or the version.
#pragma once

#include "document/base/CodePage.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A command line the program cannot follow (an unknown option or code page). The message says what
// is wrong, without the program's name.
class CommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    enum class Request { Run, Help, Version };

    Request request = Request::Run;
    // The files to add at start, as file-system bytes, in the order given.
    std::vector<std::string> fileNames;
    // The document's code page, fixed from the start by "--code-page NAME"; none: chosen by the
    // locale and the files added.
    std::optional<plenmor::CodePage> codePage;
};

// Reads the arguments after the program's name. "-h"/"--help" and "--version" end the reading;
// "--" ends the options, so that later arguments are file names even when they start with '-'; a
// lone "-" is a file name. "--code-page NAME" and "--code-page=NAME" take the names of
// plenmor::CodePage::FromName, as plenmor-join does. Throws CommandLineError for a code page
// named twice, without a name or by a name not known, and for any other argument that starts
// with '-'.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

// What "--help" prints.
std::string_view HelpText();

// What "--version" prints: the program's name and version, one line.
std::string VersionText();

// What a wrong command line prints to standard error: the program's name, the message, and how
// to get help.
std::string UsageErrorText(const CommandLineError& error);
