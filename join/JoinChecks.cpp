// The checks before a join writes anything.
#include "JoinChecks.h"

#include "JoinOptions.h"

#include "document/codepages/CodePageConverter.h"
#include "document/codepages/CodePageTeller.h"
#include "document/joining/FileStart.h"

#include <sys/resource.h>

#include <algorithm>

namespace plenmor {

namespace {

    JoinRefusal WideTextRefusal(const std::string& fileName, const std::string& form)
    {
        return JoinRefusal(fileName + " is " + form
            + " text (told by its byte-order mark), which cannot be joined byte for byte; "
              "--convert converts it to the join's code page");
    }

    // ICU may lack a code page the locale or --code-page names: found out before anything is
    // written.
    void CheckConversion(
        const std::string& fileName, const std::string& from, const CodePage& codePage)
    {
        try {
            CodePageConverter(from, codePage.Name());
        } catch (const std::invalid_argument& failure) {
            throw JoinRefusal("cannot convert " + fileName + " from " + from + " to "
                + codePage.Name() + ": " + failure.what());
        }
    }

    std::string OtherCodePageWarning(
        const std::string& fileName, const std::string& told, const CodePage& codePage)
    {
        return "warning: " + fileName + " is " + told + " text, not " + codePage.Name()
            + " as the join is; joined as it is (--convert converts it)";
    }

    // The checks keep the first files they open open for the join, so that each is opened once:
    // no more than 256, nor a quarter of the descriptors the process may have open, so that the
    // join never runs short of them; later files are opened again by the join. The starts read
    // are let go of: a join reads them again from the page cache for less than keeping them
    // costs (the memory of 200 starts, touched afresh, cost more than reading them twice).
    std::size_t MostKeptOpen()
    {
        constexpr std::size_t kMostKeptOpen = 256;
        struct rlimit limit { };
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 0;
        if (limit.rlim_cur == RLIM_INFINITY)
            return kMostKeptOpen;
        return std::min<std::size_t>(kMostKeptOpen, limit.rlim_cur / 4);
    }

    // The code page the file is converted from, if any.
    std::optional<std::string> ConversionOf(const FileStart& start, const CodePage& codePage,
        bool convert, const TellerJudging& judging, const WarningSink& warn)
    {
        const std::optional<ForeignText> foreign = ForeignTextOfStart(start, codePage, judging);
        if (!foreign)
            return std::nullopt;
        if (convert)
            return foreign->codePage;
        if (foreign->wide)
            throw WideTextRefusal(start.FileName(), foreign->codePage);
        warn(OtherCodePageWarning(start.FileName(), foreign->codePage, codePage));
        return std::nullopt;
    }

    // Standard input's start judged as a file's: what was read of it before (to tell the join's
    // code page) is judged first, and no more is read than the judging needs.
    std::unique_ptr<FileStart> JudgedStandardInput(
        std::unique_ptr<FileStart> input, const std::string& name, TextJudging& judging)
    {
        if (!input)
            input = std::make_unique<FileStart>(FileStart::StandardInput(name));
        input->ReadStart([&judging](std::string_view piece) { return judging.Take(piece); });
        return input;
    }

} // namespace

std::vector<FileToJoin> CheckFilesToJoin(const std::vector<std::string>& fileNames,
    const CodePage& codePage, bool convert, std::string_view preferredLanguage,
    const WarningSink& warn, std::unique_ptr<FileStart> standardInput)
{
    std::vector<FileToJoin> files;
    const std::size_t mostKeptOpen = MostKeptOpen();
    for (const std::string& fileName : fileNames) {
        TellerJudging judging(preferredLanguage);
        const bool isStandardInput = fileName == kStandardInputName;
        auto start = isStandardInput
            ? JudgedStandardInput(std::move(standardInput), fileName, judging)
            : std::make_unique<FileStart>(fileName, judging);
        std::optional<std::string> from = ConversionOf(*start, codePage, convert, judging, warn);
        if (from)
            CheckConversion(fileName, *from, codePage);
        start->LetGoOfStart();
        const bool keep = isStandardInput || (!from && files.size() < mostKeptOpen);
        files.push_back({ fileName, std::move(from), keep ? std::move(start) : nullptr });
    }
    return files;
}

} // namespace plenmor
