// The checks before a join writes anything.
#include "JoinChecks.h"

#include "document/codepages/CodePageConverter.h"
#include "document/codepages/CodePageTeller.h"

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

    // The code page the file is converted from, if any.
    std::optional<std::string> ConversionOf(const std::string& fileName, const CodePage& codePage,
        bool convert, std::string_view preferredLanguage, const WarningSink& warn)
    {
        TellerJudging judging(preferredLanguage);
        const std::optional<ForeignText> foreign = ForeignTextOfFile(fileName, codePage, judging);
        if (!foreign)
            return std::nullopt;
        if (convert)
            return foreign->codePage;
        if (foreign->wide)
            throw WideTextRefusal(fileName, foreign->codePage);
        warn(OtherCodePageWarning(fileName, foreign->codePage, codePage));
        return std::nullopt;
    }

} // namespace

std::vector<FileToJoin> CheckFilesToJoin(const std::vector<std::string>& fileNames,
    const CodePage& codePage, bool convert, std::string_view preferredLanguage,
    const WarningSink& warn)
{
    std::vector<FileToJoin> files;
    for (const std::string& fileName : fileNames) {
        std::optional<std::string> from
            = ConversionOf(fileName, codePage, convert, preferredLanguage, warn);
        if (from)
            CheckConversion(fileName, *from, codePage);
        files.push_back({ fileName, std::move(from) });
    }
    return files;
}

} // namespace plenmor
