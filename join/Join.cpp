// The joining itself: the files added one by one, converted where the checks said so, and written
// out as they go; and the code pages of files told.
#include "Join.h"

#include "JoinOptions.h"

#include "document/codepages/ByteOrderMark.h"
#include "document/files/FileHandle.h"
#include "document/files/FileWriting.h"
#include "document/joining/JoinStream.h"

#include <unistd.h>

#include <memory>
#include <utility>

namespace plenmor {

namespace {

    std::string Counted(std::size_t count, std::string_view one, std::string_view many)
    {
        return std::to_string(count) + " " + std::string(count == 1 ? one : many);
    }

    std::string ConvertedWarning(
        const FileToJoin& file, const CodePage& codePage, const ConversionCounts& counts)
    {
        std::string warning = "warning: " + file.name + " converted from " + *file.convertFrom
            + " to " + codePage.Name();
        if (counts.unheld > 0) {
            warning += "; " + Counted(counts.unheld, "character", "characters") + " that "
                + codePage.Name() + " cannot hold became \"?\"";
        }
        if (counts.invalid > 0) {
            warning += "; " + Counted(counts.invalid, "byte sequence", "byte sequences")
                + " not valid in " + *file.convertFrom + " became \"?\"";
        }
        if (counts.cutAtNul)
            warning += "; its text ends at a NUL character, and what follows it was left out";
        return warning;
    }

    // Each file goes in as the checks found it, read on from where they left it where they kept
    // it open; its memory is let go as soon as it is joined.
    void AddEach(JoinStream& join, std::vector<FileToJoin>& files, const CodePage& codePage,
        const WarningSink& warn)
    {
        for (FileToJoin& file : files) {
            if (file.convertFrom)
                warn(ConvertedWarning(file, codePage,
                    file.opened ? join.AddConverted(*file.opened, *file.convertFrom)
                                : join.AddConverted(file.name, *file.convertFrom)));
            else if (file.opened)
                join.Add(*file.opened);
            else
                join.Add(file.name);
            file.opened.reset();
        }
    }

} // namespace

void JoinFilesToFile(std::vector<FileToJoin> files, const CodePage& codePage,
    const std::string& outputName, const WarningSink& warn)
{
    detail::FileReplacement output(outputName);
    JoinStream join(codePage, [&](std::string_view bytes) { output.Write(bytes); });
    AddEach(join, files, codePage, warn);
    output.Finish();
}

void JoinFilesToStandardOutput(
    std::vector<FileToJoin> files, const CodePage& codePage, const WarningSink& warn)
{
    JoinStream join(
        codePage, [](std::string_view bytes) { detail::WriteAllOrFail(STDOUT_FILENO, bytes); });
    AddEach(join, files, codePage, warn);
}

namespace {

    // Reads as much as `size` bytes, or to the end: a pipe gives what it has at a time.
    std::size_t ReadPiece(FileStart& file, char* destination, std::size_t size)
    {
        std::size_t got = 0;
        while (got < size) {
            const std::size_t count = file.Read(destination + got, size - got);
            if (count == 0)
                break;
            got += count;
        }
        return got;
    }

    // The wide byte-order mark that starts the text, if any: a UTF-16 or UTF-32 text is told by
    // its mark alone, as its bytes up to the first NUL would tell nothing true.
    std::optional<ByteOrderMark> WideMarkOf(std::string_view start)
    {
        const std::optional<ByteOrderMark> mark = ByteOrderMarkOf(start);
        return mark && mark->IsWide() ? mark : std::nullopt;
    }

    // Gives the telling the file's text a piece at a time, as adding would read it, until telling
    // needs no more; a wide text's mark is returned instead.
    std::optional<ByteOrderMark> TellPieces(FileStart& file, CodePageTelling& telling)
    {
        const std::unique_ptr<char[]> piece(new char[CodePageTelling::kReadSize]);
        for (bool first = true;; first = false) {
            const std::size_t count = ReadPiece(file, piece.get(), CodePageTelling::kReadSize);
            const std::string_view bytes(piece.get(), count);
            if (first) {
                if (const std::optional<ByteOrderMark> mark = WideMarkOf(bytes))
                    return mark;
            }
            if (count == 0 || !telling.Take(bytes))
                return std::nullopt;
        }
    }

    // Standard input is told from its start, which is kept for the join: the first kJudgedSize
    // bytes at most, so that the memory stays small.
    std::optional<ByteOrderMark> TellStart(FileStart& input, CodePageTelling& telling)
    {
        input.ReadStart([&telling](std::string_view piece) { return telling.Take(piece); });
        return WideMarkOf(input.Judged());
    }

    FileStart OpenToTell(const std::string& fileName)
    {
        return fileName == kStandardInputName ? FileStart::StandardInput(fileName)
                                              : FileStart(fileName);
    }

} // namespace

ToldGuess TellFile(const std::string& fileName, std::string_view preferredLanguage)
{
    CodePageTelling telling;
    FileStart file = OpenToTell(fileName);
    if (const std::optional<ByteOrderMark> mark = TellPieces(file, telling))
        return { ToldCodePage { ToldCodePage::Kind::Legacy, std::string(mark->Name()) }, {} };
    return telling.Guess(preferredLanguage);
}

std::optional<CodePage> TellJoinCodePage(const std::vector<std::string>& fileNames,
    std::string_view preferredLanguage, FileStart* standardInput)
{
    // The first file whose text tells its code page surely decides; where none does, the first
    // that is not plain ASCII. A UTF-16 or UTF-32 file decides nothing: it is never joined as it
    // is, only converted.
    std::optional<CodePage> firstTold;
    for (const std::string& fileName : fileNames) {
        CodePageTelling telling;
        if (fileName == kStandardInputName && standardInput) {
            if (TellStart(*standardInput, telling))
                continue;
        } else {
            FileStart file = OpenToTell(fileName);
            if (TellPieces(file, telling))
                continue;
        }
        if (const std::optional<ToldCodePage> sure = telling.ToldSurely(preferredLanguage))
            return CodePage::FromName(sure->name);
        const ToldCodePage told = telling.Told(preferredLanguage);
        if (!firstTold && told.kind != ToldCodePage::Kind::Ascii)
            firstTold = CodePage::FromName(told.name);
    }
    return firstTold;
}

} // namespace plenmor
