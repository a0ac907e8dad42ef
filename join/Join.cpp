// The joining itself: the files checked, then added one by one and written out as they go; and
// the code pages of files told.
#include "Join.h"

#include "document/FileHandle.h"
#include "document/FileReading.h"
#include "document/FileWriting.h"
#include "document/JoinStream.h"

#include <unistd.h>

namespace plenmor {

namespace {

    void AddEach(JoinStream& join, const std::vector<std::string>& fileNames)
    {
        for (const std::string& fileName : fileNames)
            join.Add(fileName);
    }

} // namespace

void CheckFilesToJoin(const std::vector<std::string>& fileNames)
{
    for (const std::string& fileName : fileNames)
        detail::OpenForLoading(fileName);
}

void JoinFilesToFile(const std::vector<std::string>& fileNames, const CodePage& codePage,
    const std::string& outputName)
{
    detail::FileReplacement output(outputName);
    JoinStream join(codePage, [&](std::string_view bytes) { output.Write(bytes); });
    AddEach(join, fileNames);
    output.Finish();
}

void JoinFilesToStandardOutput(const std::vector<std::string>& fileNames, const CodePage& codePage)
{
    JoinStream join(
        codePage, [](std::string_view bytes) { detail::WriteAllOrFail(STDOUT_FILENO, bytes); });
    AddEach(join, fileNames);
}

ToldCodePage TellFile(const std::string& fileName, std::string_view preferredLanguage)
{
    const detail::FileHandle file = detail::OpenForLoading(fileName);
    CodePageTelling telling;
    std::string piece(CodePageTelling::kSampleSize, '\0');
    for (;;) {
        const std::size_t count = detail::ReadSome(file, piece.data(), piece.size(), fileName);
        if (count == 0 || !telling.Take(std::string_view(piece.data(), count)))
            return telling.Told(preferredLanguage);
    }
}

std::optional<CodePage> TellJoinCodePage(
    const std::vector<std::string>& fileNames, std::string_view preferredLanguage)
{
    for (const std::string& fileName : fileNames) {
        const ToldCodePage told = TellFile(fileName, preferredLanguage);
        if (told.kind != ToldCodePage::Kind::Ascii)
            return CodePage::FromName(told.name);
    }
    return std::nullopt;
}

} // namespace plenmor
