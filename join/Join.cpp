// The joining itself: the files checked, then added one by one and written out as they go.
#include "Join.h"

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

} // namespace plenmor
