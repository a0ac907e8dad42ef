// plenmor-join: joins text files from the command line with the window's own add rule, or tells
// their code pages.
#include "Join.h"
#include "JoinChecks.h"
#include "JoinOptions.h"

#include "Version.h"

#include "document/base/TextError.h"
#include "document/codepages/CodePageTeller.h"

#include <clocale>
#include <cstdio>
#include <memory>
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

// The locale's name for LC_CTYPE ("zh_CN.UTF-8"), whose language breaks near ties in telling.
std::string LocaleLanguage()
{
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    return name != nullptr ? name : "";
}

// Prints each file's code page, one line a file; a file that cannot be read gets its message on
// standard error and the others are still told. The exit status: 1 when a file could not be read.
int Detect(const plenmor::JoinOptions& options, const plenmor::CodePage& localeCodePage)
{
    const std::string language = LocaleLanguage();
    int status = 0;
    for (const std::string& fileName : options.fileNames) {
        try {
            const plenmor::ToldGuess guess = plenmor::TellFile(fileName, language);
            const std::string orElse = guess.orElse.empty() ? "" : " (or " + guess.orElse + ")";
            PrintTo(stdout, fileName + ": " + guess.told.name + orElse + "\n");
        } catch (const plenmor::TextError& error) {
            std::fflush(stdout);
            status = ReportFailure(error.what(), localeCodePage);
        }
    }
    return status;
}

// Joins the files and writes the result; nothing is written before every file has been checked.
void Run(const plenmor::JoinOptions& options, plenmor::CodePage codePage)
{
    const std::string language = LocaleLanguage();
    // Standard input is read once: what telling the code page reads of it is kept for the checks
    // and the join.
    std::unique_ptr<plenmor::FileStart> standardInput;
    if (plenmor::NamesStandardInput(options.fileNames))
        standardInput = std::make_unique<plenmor::FileStart>(
            plenmor::FileStart::StandardInput(std::string(plenmor::kStandardInputName)));
    if (options.codePageAuto) {
        if (std::optional<plenmor::CodePage> told
            = plenmor::TellJoinCodePage(options.fileNames, language, standardInput.get()))
            codePage = *told;
    }
    std::vector<plenmor::FileToJoin> files = plenmor::CheckFilesToJoin(
        options.fileNames, codePage, options.convert, language, Warn, std::move(standardInput));
    if (options.outputName)
        plenmor::JoinFilesToFile(std::move(files), codePage, *options.outputName, Warn);
    else
        plenmor::JoinFilesToStandardOutput(std::move(files), codePage, Warn);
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
    if (options.showVersion) {
        PrintTo(stdout, PLENMOR_VERSION_TEXT);
        return 0;
    }

    const plenmor::CodePage codePage
        = options.codePage ? *options.codePage : plenmor::CodePage::FromLocale();
    try {
        if (options.detect)
            return Detect(options, codePage);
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
