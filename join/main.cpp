// plenmor-join: joins text files from the command line with the window's own add rule.
#include "Join.h"
#include "JoinChecks.h"
#include "JoinOptions.h"

#include "document/CodePageTeller.h"
#include "document/TextError.h"

#include <clocale>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kProgramName = "plenmor-join";

std::vector<std::string_view> Arguments(int argc, char** argv)
{
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

void PrintTo(std::FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

int ReportUsageError(const plenmor::UsageError& error)
{
    PrintTo(stderr,
        std::string(kProgramName) + ": " + error.what() + "\nTry '" + std::string(kProgramName)
            + " --help' for more information.\n");
    return 2;
}

// The message as the window's error box would show it, after the program's name.
int ReportFailure(std::string_view message, const plenmor::CodePage& codePage)
{
    PrintTo(
        stderr, std::string(kProgramName) + ": " + plenmor::WithFullStop(message, codePage) + "\n");
    return 1;
}

void Warn(std::string_view warning)
{
    PrintTo(stderr, std::string(kProgramName) + ": " + std::string(warning) + "\n");
}

// The code page of a file's text, told from its bytes; none for plain ASCII. Among code pages
// that fit the bytes about equally, the locale's language is preferred.
std::optional<std::string> TellFile(const std::string& fileName)
{
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    const std::optional<plenmor::ToldCodePage> told
        = plenmor::TellFileCodePage(fileName, locale != nullptr ? locale : "");
    if (!told || told->kind == plenmor::ToldCodePage::Kind::Ascii)
        return std::nullopt;
    return told->name;
}

// Joins the files and writes the result; nothing is written before every file has been checked.
void Run(const plenmor::JoinOptions& options, const plenmor::CodePage& codePage)
{
    const std::vector<plenmor::FileToJoin> files
        = plenmor::CheckFilesToJoin(options.fileNames, codePage, options.convert, TellFile, Warn);
    if (options.outputName)
        plenmor::JoinFilesToFile(files, codePage, *options.outputName, Warn);
    else
        plenmor::JoinFilesToStandardOutput(files, codePage, Warn);
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");

    plenmor::JoinOptions options;
    try {
        options = plenmor::ParseJoinOptions(Arguments(argc, argv));
    } catch (const plenmor::UsageError& error) {
        return ReportUsageError(error);
    }
    if (options.showHelp) {
        PrintTo(stdout, plenmor::HelpText());
        return 0;
    }

    const plenmor::CodePage codePage
        = options.codePage ? *options.codePage : plenmor::CodePage::FromLocale();
    try {
        Run(options, codePage);
    } catch (const plenmor::TextError& error) {
        return ReportFailure(error.what(), codePage);
    } catch (const plenmor::JoinRefusal& refusal) {
        return ReportFailure(refusal.what(), codePage);
    } catch (const std::bad_alloc&) {
        // Memory the joiner itself asked for (file names, its two fixed buffers).
        return ReportFailure(plenmor::TextError::OutOfMemory().what(), codePage);
    }
    return 0;
}
