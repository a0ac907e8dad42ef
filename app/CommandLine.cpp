// The program's command line: the files to add at start, the document's code page, or a request
// for help or the version.
#include "CommandLine.h"

#include "Version.h"

namespace {

// UsageErrorText cuts this text at its first newline, so the usage line must begin right after the
// opening parenthesis: a line break there would leave that message without its usage line.
constexpr std::string_view kHelp = R"(Usage: plenmor [--code-page NAME] [FILE]...

Opens the Plenmor window, which joins plain-text files byte for byte.

Each FILE, in the order given, is added to the document exactly as the add
button adds a file, without the question: the first is loaded into the empty
document, every later one has its lines appended. When a file cannot be added,
an error box says why, and no file after it is added.

The document's bytes are shown in a code page and never converted. Under a
locale that is not UTF-8 it is the locale's. Under a UTF-8 locale it is the
8-bit code page of the locale's language on Windows (GBK for zh_CN, Big5 for
zh_TW, Shift_JIS for ja, windows-1251 for ru, ...) until the first file that
is not plain ASCII: valid UTF-8 makes it UTF-8, anything else keeps it. The
document's context menu changes it.

Options:
  --code-page NAME  show the document in this code page from the start,
                    whatever the files: GBK (cp936, GB2312, GB18030), Big5
                    (cp950), Shift_JIS (cp932), EUC-KR (cp949), UTF-8, or a
                    single-byte code page such as ISO-8859-1, cp1252 or
                    windows-1251
  -h, --help        print this help and exit
      --version     print the version and exit
  --                end of options: every later argument is a FILE

Qt's own command-line options are not taken; Qt reads its settings from the
environment (DISPLAY, QT_QPA_PLATFORM, QT_SCALE_FACTOR, ...).

Exit status:
  0  the window was closed, or help or the version was printed
  2  the command line is wrong (an unknown option or code page)
)";

// The size test comes first, so an empty argument is never indexed; like a lone "-", it counts as
// a file name.
bool IsOption(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

// The code page named by the option's value; its name is read as the joiner reads it.
void SetCodePage(CommandLine& commandLine, std::string_view name)
{
    // Tested before the name is read, so a second code page is refused even when it repeats the
    // first.
    if (commandLine.codePage)
        throw CommandLineError("option '--code-page' given more than once");
    try {
        commandLine.codePage = plenmor::CodePage::FromName(name);
    } catch (const std::invalid_argument& error) {
        // main catches only CommandLineError, so a std::invalid_argument let through here would
        // end the program instead of printing the usage error.
        throw CommandLineError(error.what());
    }
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments)
{
    constexpr std::string_view codePagePrefix = "--code-page=";
    CommandLine commandLine;
    bool optionsEnded = false;
    // The header has no increment because a pass takes one argument, or two when "--code-page" is
    // followed by its value.
    for (auto next = arguments.begin(); next != arguments.end();) {
        const std::string_view argument = *next++;
        if (optionsEnded || !IsOption(argument)) {
            commandLine.fileNames.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            // Files and a code page read so far are dropped. Arguments are judged left to right:
            // "--help --bogus" gives help, while "--bogus --help" throws.
            return { CommandLine::Request::Help, {}, {} };
        } else if (argument == "--version") {
            return { CommandLine::Request::Version, {}, {} };
        } else if (argument == "--code-page") {
            if (next == arguments.end())
                throw CommandLineError("option '--code-page' needs a value");
            // The next argument is the value whatever it looks like, so in "--code-page -- a.txt"
            // the name is "--" and the options have not ended.
            SetCodePage(commandLine, *next++);
        } else if (argument.starts_with(codePagePrefix)) {
            // "--code-page=GBK" loses its first 12 characters and leaves "GBK"; nothing after the
            // "=" passes on an empty name.
            SetCodePage(commandLine, argument.substr(codePagePrefix.size()));
        } else {
            throw CommandLineError("unknown option '" + std::string(argument) + "'");
        }
    }
    return commandLine;
}

std::string_view HelpText() { return kHelp; }

std::string VersionText() { return PLENMOR_VERSION_TEXT; }

// The usage line is the help's first line.
std::string UsageErrorText(const CommandLineError& error)
{
    // The + 1 keeps the newline, so the hint added below starts on its own line.
    const std::string_view usage = kHelp.substr(0, kHelp.find('\n') + 1);
    return std::string("plenmor: ") + error.what() + "\n" + std::string(usage)
        + "Try 'plenmor --help' for more information.\n";
}
