// The program's command line: the files to add at start, or a request for help or the version.
#include "CommandLine.h"

#include "Version.h"

namespace {

constexpr std::string_view kHelp = R"(Usage: plenmor [FILE]...

Opens the Plenmor window, which joins plain-text files byte for byte.

Each FILE, in the order given, is added to the document exactly as the add
button adds a file, without the question: the first is loaded into the empty
document, every later one has its lines appended. When a file cannot be added,
an error box says why, and no file after it is added.

Options:
  -h, --help     print this help and exit
      --version  print the version and exit
  --             end of options: every later argument is a FILE

Qt's own command-line options are not taken; Qt reads its settings from the
environment (DISPLAY, QT_QPA_PLATFORM, QT_SCALE_FACTOR, ...).

Exit status:
  0  the window was closed, or help or the version was printed
  2  the command line is wrong (an unknown option)
)";

bool IsOption(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments)
{
    CommandLine commandLine;
    bool optionsEnded = false;
    for (const std::string_view argument : arguments) {
        if (optionsEnded || !IsOption(argument)) {
            commandLine.fileNames.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            return { CommandLine::Request::Help, {} };
        } else if (argument == "--version") {
            return { CommandLine::Request::Version, {} };
        } else {
            throw CommandLineError("unknown option '" + std::string(argument) + "'");
        }
    }
    return commandLine;
}

std::string_view HelpText() { return kHelp; }

std::string VersionText() { return std::string("plenmor ") + PLENMOR_VERSION + "\n"; }

std::string UsageErrorText(const CommandLineError& error)
{
    return std::string("plenmor: ") + error.what()
        + "\nUsage: plenmor [FILE]...\nTry 'plenmor --help' for more information.\n";
}
