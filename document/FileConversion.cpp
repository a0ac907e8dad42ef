// A file's text converted to another code page as it is read.
#include "FileConversion.h"

#include "ByteOrderMark.h"
#include "FileReading.h"
#include "OutOfMemory.h"
#include "TextError.h"
#include "TextOperations.h"

#include <algorithm>
#include <cstring>

namespace plenmor {

namespace detail {

    // `file` and `fileName` are kept as references, so both must outlive the reader. The member
    // order in the class matters here: `converter` exists before `cutAtNul` asks it about the
    // source, and `this->readSize` is the raised size, not the parameter, so `input` always has
    // room for a whole mark.
    ConvertingReader::ConvertingReader(const FileHandle& file, const std::string& fileName,
        std::string_view sourceCodePage, std::string_view targetCodePage, std::size_t readSize)
        : file(file)
        , fileName(fileName)
        , converter(sourceCodePage, targetCodePage)
        , cutAtNul(!converter.WideSource())
        , dropsUtf8Mark(ReadsAlike(sourceCodePage, "UTF-8"))
        , readSize(std::max(readSize, kLongestByteOrderMark))
        , input(new char[this->readSize])
        , remaining(FileSize(file))
    {
    }

    // The first block is read to at least the length of the longest byte-order mark, so that a
    // mark is seen whole.
    void ConvertingReader::Refill()
    {
        // Only called once `input` is used up, so starting again at the front loses nothing.
        begin = 0;
        end = 0;
        // Later blocks are content with whatever one read gives.
        const std::size_t wanted = started ? 1 : kLongestByteOrderMark;
        while (end < wanted && remaining > 0) {
            const std::size_t got
                = ReadSome(file, input.get() + end, std::min(readSize - end, remaining), fileName);
            // The file shrank after its size was taken; what was read so far still counts.
            if (got == 0)
                break;
            end += got;
            remaining -= got;
        }
        // The end shows as an empty refill, so the converter gets one last call without input but
        // with `sourceEnded` set.
        if (end == 0)
            sourceEnded = true;
        if (!started) {
            started = true;
            const std::optional<ByteOrderMark> mark
                = ByteOrderMarkOf(std::string_view(input.get(), end));
            // A mark of another form than the source's stays in as ordinary text.
            if (mark && (mark->IsWide() ? !cutAtNul : dropsUtf8Mark))
                begin = mark->length;
        }
        // The search starts after the mark. With a 3-byte mark and a NUL at offset 10, bytes 3 to
        // 9 are converted and the rest of the file is never read.
        if (const void* nul
            = cutAtNul ? std::memchr(input.get() + begin, '\0', end - begin) : nullptr) {
            end = static_cast<std::size_t>(static_cast<const char*>(nul) - input.get());
            sourceEnded = true;
        }
    }

    std::size_t ConvertingReader::ConvertInto(char* destination, std::size_t size)
    {
        std::size_t written = 0;
        // A step may take input and write nothing, as when a character is split between blocks.
        // Returning 0 then would look like the end of the text, so the loop goes on until
        // something is written or all is finished. `written` is 0 at each pass, so the whole
        // `size` is free.
        while (written == 0 && !finished) {
            if (begin == end && !sourceEnded)
                Refill();
            const CodePageConverter::Step step = converter.Convert(
                std::string_view(input.get() + begin, end - begin), destination, size, sourceEnded);
            begin += step.read;
            written += step.written;
            // A converter that is done with one block is not done with the text while the source
            // goes on.
            finished = sourceEnded && step.finished;
        }
        return written;
    }

    std::size_t ConvertingReader::Read(char* destination, std::size_t size)
    {
        // Bytes waiting in `spare` come first, even for a large read, or the output would be out
        // of order.
        if (size >= CodePageConverter::kLeastRoom && spareBegin == spareEnd)
            return ConvertInto(destination, size);
        if (!spare)
            spare.reset(new char[CodePageConverter::kLeastRoom]);
        if (spareBegin == spareEnd) {
            spareBegin = 0;
            spareEnd = ConvertInto(spare.get(), CodePageConverter::kLeastRoom);
        }
        // With 10 bytes waiting, reads of 4 get 4, 4 and 2. At the text's end `spare` stays empty
        // and this gives 0.
        const std::size_t handed = std::min(size, spareEnd - spareBegin);
        std::memcpy(destination, spare.get() + spareBegin, handed);
        spareBegin += handed;
        return handed;
    }

} // namespace detail

namespace {

    constexpr std::size_t kReadSize = std::size_t { 256 } << 10;

    // The converted text up to its first NUL byte, failing as soon as it outgrows `capacity`.
    std::string ConvertedText(detail::ConvertingReader& reader, std::size_t capacity)
    {
        std::string text;
        for (;;) {
            const std::size_t held = text.size();
            text.resize(held + kReadSize);
            const std::size_t got = reader.Read(text.data() + held, kReadSize);
            text.resize(held + got);
            // Earlier blocks held no NUL, so only the new bytes are searched.
            if (const void* nul = std::memchr(text.data() + held, '\0', got)) {
                text.resize(static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
                break;
            }
            // Tested after the NUL cut, so bytes behind a NUL never count against the capacity.
            // Normalising can still lengthen the text, so ReplaceWithNormalized has the final say
            // on whether it fits.
            if (text.size() > capacity)
                throw TextError::TextExceedsCapacity();
            if (got == 0)
                break;
        }
        text.shrink_to_fit();
        return text;
    }

} // namespace

std::optional<ForeignText> ForeignTextOfFile(
    const std::string& fileName, const CodePage& codePage, const TextTeller& tell)
{
    if (const std::optional<ByteOrderMark> mark = WideByteOrderMarkOfFile(fileName))
        return ForeignText { std::string(mark->Name()), true };
    std::optional<std::string> told = tell(fileName);
    if (!told || ReadsAlike(*told, codePage.Name()))
        return std::nullopt;
    return ForeignText { std::move(*told), false };
}

ConversionCounts CountConversion(
    const std::string& fileName, std::string_view sourceCodePage, std::string_view targetCodePage)
{
    return detail::ReportingOutOfMemory([&] {
        const detail::FileHandle file = detail::OpenForLoading(fileName);
        detail::ConvertingReader reader(file, fileName, sourceCodePage, targetCodePage, kReadSize);
        const auto buffer = std::make_unique<char[]>(kReadSize);
        // The output is thrown away; the counts are complete only once the reader has reached the
        // end.
        while (reader.Read(buffer.get(), kReadSize) > 0) { }
        return reader.Counts();
    });
}

ConversionCounts AddConvertedTextFile(TextArea& document, TextArea& buffer,
    const std::string& fileName, std::string_view sourceCodePage, const CodePage& codePage)
{
    // Declared outside the callback, which has no other way to hand the counts back through
    // AddByRule.
    ConversionCounts counts;
    detail::AddByRule(document, buffer, [&](TextArea& area) {
        detail::ReportingOutOfMemory([&] {
            const detail::FileHandle file = detail::OpenForLoading(fileName);
            detail::ConvertingReader reader(
                file, fileName, sourceCodePage, codePage.Name(), kReadSize);
            // Converted in full before the area is touched, so a failed read or conversion leaves
            // its text as it was.
            std::string text = ConvertedText(reader, area.Capacity());
            counts = reader.Counts();
            const UpdateSuspension suspension(area);
            detail::ReplaceWithNormalized(area, std::move(text), codePage);
        });
    });
    return counts;
}

} // namespace plenmor
