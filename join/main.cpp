// plenmor-join: joins text files from the command line with the window's own add rule.
#include "Join.h"
#include "JoinOptions.h"

#include "document/TextError.h"
#include "document/TextOperations.h"

#include <malloc.h>

#include <clocale>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kProgramName = "plenmor-join";

// Every file passes through two blocks of about its size: the bytes read and the normalised
// text. By default glibc maps blocks of more than 128 KiB (raised step by step up to 32 MiB) as
// fresh memory and unmaps them when freed, so that every file faulted in new zeroed pages.
// Taking blocks of up to 32 MiB (the most glibc allows) from the heap, and keeping freed heap
// memory instead of handing it back, lets each file reuse the pages of the one before. The
// document itself is larger and is still mapped on its own.
void TuneAllocator()
{
    constexpr int kLargestHeapBlock = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * kLargestHeapBlock);
}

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

// Joins the files and writes the result; nothing is written before every file has been added.
void Run(const plenmor::JoinOptions& options, const plenmor::CodePage& codePage)
{
    plenmor::ByteTextArea document;
    plenmor::JoinFiles(document, options.fileNames, codePage);
    if (options.outputName)
        plenmor::SaveTextFile(document, *options.outputName);
    else
        plenmor::WriteToStandardOutput(plenmor::ReadText(document));
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    TuneAllocator();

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
        = options.codePage ? *options.codePage : plenmor::CodePage::System();
    try {
        Run(options, codePage);
    } catch (const plenmor::TextError& error) {
        return ReportFailure(error.what(), codePage);
    } catch (const std::bad_alloc&) {
        // Memory the joiner itself asked for (file names, sizes, the document's room).
        return ReportFailure(plenmor::TextError::OutOfMemory().what(), codePage);
    }
    return 0;
}
