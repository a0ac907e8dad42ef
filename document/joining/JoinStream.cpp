// Joining files as the add command does, written out piece by piece instead of held in memory.
#include "JoinStream.h"

#include "FileConversion.h"
#include "document/buffer/TextOperations.h"
#include "document/files/FileReading.h"

#include <cstring>
#include <utility>

namespace plenmor {

namespace {

    constexpr std::string_view kLineBreak = "\r\n";

} // namespace

JoinStream::JoinStream(const CodePage& codePage, ByteWriter write, std::size_t readSize)
    : codePageName(codePage.Name())
    , normalizer(codePage, readSize)
    , write(std::move(write))
{
}

// The same choice AddTextFile and AppendLines make on the document held in memory.
JoinStream::Form JoinStream::FormOfNextFile() const
{
    if (empty)
        return Form::Load;
    return LineFormAfter(std::string_view(tail, 2)) == LineForm::FollowedByBreak
        ? Form::LinesFollowedByBreaks
        : Form::LinesPrecededByBreaks;
}

void JoinStream::Write(const char* bytes, std::size_t size)
{
    if (size == 0)
        return;
    write(std::string_view(bytes, size));
    empty = false;
    if (size >= 2) {
        std::memcpy(tail, bytes + size - 2, 2);
    } else {
        tail[0] = tail[1];
        tail[1] = bytes[0];
    }
}

// Lines that follow a document ending without a break go out as CR LF and the file's text
// without its final CR LF. Whether the text ends with one is known only at its end, so the last
// two bytes of each piece wait, and go out in front of the next piece (in its head room) or at
// the end unless they are that final CR LF.
void JoinStream::AddText(const Normalization& normalize)
{
    const Form form = FormOfNextFile();
    bool anyText = false;
    char held[2];
    std::size_t heldCount = 0;
    normalize([&](char* piece, std::size_t size) {
        if (size == 0)
            return;
        if (form != Form::LinesPrecededByBreaks) {
            Write(piece, size);
        } else {
            const std::string_view front = anyText ? std::string_view(held, heldCount) : kLineBreak;
            char* const start = piece - front.size();
            std::memcpy(start, front.data(), front.size());
            const std::size_t total = size + front.size();
            heldCount = 2;
            std::memcpy(held, start + total - heldCount, heldCount);
            Write(start, total - heldCount);
        }
        anyText = true;
    });
    if (!anyText)
        return;
    if (form == Form::LinesFollowedByBreaks && std::string_view(tail, 2) != kLineBreak)
        Write(kLineBreak.data(), kLineBreak.size());
    if (form == Form::LinesPrecededByBreaks && std::string_view(held, heldCount) != kLineBreak)
        Write(held, heldCount);
}

void JoinStream::Add(const std::string& fileName)
{
    FileStart file(fileName);
    Add(file);
}

void JoinStream::Add(FileStart& file)
{
    AddText([&](const StreamingNormalizer::PieceReceiver& receive) {
        normalizer.Normalize(
            [&file](char* destination, std::size_t size) { return file.Read(destination, size); },
            receive);
    });
}

ConversionCounts JoinStream::AddConverted(
    const std::string& fileName, std::string_view sourceCodePage)
{
    FileStart file(fileName);
    return AddConverted(file, sourceCodePage);
}

ConversionCounts JoinStream::AddConverted(FileStart& file, std::string_view sourceCodePage)
{
    detail::ConvertingReader reader(file, sourceCodePage, codePageName, normalizer.ReadSize());
    AddText([&](const StreamingNormalizer::PieceReceiver& receive) {
        normalizer.Normalize(
            [&](char* destination, std::size_t size) { return reader.Read(destination, size); },
            receive);
    });
    return reader.Counts();
}

} // namespace plenmor
