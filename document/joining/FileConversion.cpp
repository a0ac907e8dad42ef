// A file's text converted to another code page as it is read.
#include "FileConversion.h"

#include "FileStart.h"

#include "document/base/TextError.h"
#include "document/buffer/OutOfMemory.h"
#include "document/buffer/TextOperations.h"
#include "document/codepages/ByteOrderMark.h"
#include "document/codepages/ShownText.h"
#include "document/files/FileReading.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace plenmor {

namespace detail {

    ConvertingReader::ConvertingReader(FileStart& file, std::string_view sourceCodePage,
        std::string_view targetCodePage, std::size_t readSize)
        : file(file)
        , converter(sourceCodePage, targetCodePage)
        , cutAtNul(!converter.WideSource())
        , wideUnit(converter.WideSource() ? converter.SourceUnitSize() : 0)
        , sourceCodePage(sourceCodePage)
        // A whole number of a wide source's code units, so that blocks end between them.
        , readSize(std::max(readSize, kLongestByteOrderMark) / 4 * 4)
        , input(new char[this->readSize])
    {
    }

    // The first block is read to at least the length of the longest byte-order mark, so that a
    // mark is seen whole.
    void ConvertingReader::Refill()
    {
        begin = 0;
        end = 0;
        const std::size_t wanted = started ? 1 : kLongestByteOrderMark;
        while (end < wanted || (wideUnit > 0 && end % wideUnit != 0)) {
            const std::size_t got = file.Read(input.get() + end, readSize - end);
            if (got == 0)
                break;
            end += got;
        }
        if (end == 0)
            sourceEnded = true;
        if (!started) {
            started = true;
            const std::optional<ByteOrderMark> mark
                = ByteOrderMarkOf(std::string_view(input.get(), end));
            if (mark && ReadsAlike(sourceCodePage, mark->Name()))
                begin = mark->length;
        }
        if (const void* nul
            = cutAtNul ? std::memchr(input.get() + begin, '\0', end - begin) : nullptr) {
            end = static_cast<std::size_t>(static_cast<const char*>(nul) - input.get());
            sourceEnded = true;
        }
        if (wideUnit > 0)
            CutAtNul();
    }

    // A wide text ends at its first NUL character, as any text does at its first NUL byte: what
    // follows is not converted, so that it is neither added nor counted. Blocks start and end
    // between code units.
    void ConvertingReader::CutAtNul()
    {
        for (std::size_t at = begin; at + wideUnit <= end; at += wideUnit) {
            const char* const unit = input.get() + at;
            if (std::all_of(unit, unit + wideUnit, [](char byte) { return byte == '\0'; })) {
                end = at;
                sourceEnded = true;
                cutWide = true;
                return;
            }
        }
    }

    ConversionCounts ConvertingReader::Counts() const noexcept
    {
        ConversionCounts counts = converter.Counts();
        counts.cutAtNul = cutWide;
        return counts;
    }

    std::size_t ConvertingReader::ConvertInto(char* destination, std::size_t size)
    {
        std::size_t written = 0;
        while (written == 0 && !finished) {
            if (begin == end && !sourceEnded)
                Refill();
            const CodePageConverter::Step step = converter.Convert(
                std::string_view(input.get() + begin, end - begin), destination, size, sourceEnded);
            begin += step.read;
            written += step.written;
            finished = sourceEnded && step.finished;
        }
        return written;
    }

    std::size_t ConvertingReader::Read(char* destination, std::size_t size)
    {
        if (size >= CodePageConverter::kLeastRoom && spareBegin == spareEnd)
            return ConvertInto(destination, size);
        if (!spare)
            spare.reset(new char[CodePageConverter::kLeastRoom]);
        if (spareBegin == spareEnd) {
            spareBegin = 0;
            spareEnd = ConvertInto(spare.get(), CodePageConverter::kLeastRoom);
        }
        const std::size_t handed = std::min(size, spareEnd - spareBegin);
        std::memcpy(destination, spare.get() + spareBegin, handed);
        spareBegin += handed;
        return handed;
    }

} // namespace detail

namespace {

    constexpr std::size_t kReadSize = std::size_t { 256 } << 10;

    // The converted text up to its first NUL byte, failing as soon as it outgrows `capacity`.
    // Each block is converted into a buffer of its own and appended as far as it was filled, so
    // that a short text costs no clearing of a whole block.
    std::string ConvertedTextOf(detail::ConvertingReader& reader, std::size_t capacity)
    {
        const std::unique_ptr<char[]> block(new char[kReadSize]);
        std::string text;
        for (;;) {
            const std::size_t got = reader.Read(block.get(), kReadSize);
            const std::string_view converted(block.get(), got);
            const std::size_t nul = converted.find('\0');
            text.append(converted.substr(0, nul));
            if (nul != std::string_view::npos)
                break;
            if (text.size() > capacity)
                throw TextError::TextExceedsCapacity();
            if (got == 0)
                break;
        }
        text.shrink_to_fit();
        return text;
    }

} // namespace

namespace {

    // Takes every piece of a start: the most judged is read.
    class WholeStart final : public TextJudging {
    public:
        bool Take(std::string_view) override { return true; }
        std::optional<std::string> ReadsBetter(const CodePage&) const override
        {
            return std::nullopt;
        }
    };

} // namespace

std::string ReadJudgedStart(const std::string& fileName)
{
    WholeStart whole;
    return std::string(FileStart(fileName, whole).Judged());
}

std::optional<ForeignText> ForeignTextOf(
    std::string_view start, const CodePage& codePage, const TextJudge& judge)
{
    // The mark is told before the NUL rule could cut a wide text.
    const std::optional<ByteOrderMark> mark = ByteOrderMarkOf(start);
    if (mark && mark->IsWide())
        return ForeignText { std::string(mark->Name()), true };
    // UTF-8's mark (which holds no NUL) is told by the judge, with the text after it.
    const std::string_view text = start.substr(0, start.find('\0'));
    std::optional<std::string> better = judge(text, codePage);
    if (!better || ReadsAlike(*better, codePage.Name()))
        return std::nullopt;
    return ForeignText { std::move(*better), false };
}

ConvertedText ConvertTextFile(const std::string& fileName, std::string_view sourceCodePage,
    std::string_view targetCodePage, std::size_t capacity)
{
    return detail::ReportingOutOfMemory([&] {
        FileStart file(fileName);
        detail::ConvertingReader reader(file, sourceCodePage, targetCodePage, kReadSize);
        std::string text = ConvertedTextOf(reader, capacity);
        const std::size_t characters = CharacterCount(text, targetCodePage);
        return ConvertedText { std::move(text), reader.Counts(), characters };
    });
}

std::size_t CharacterCount(std::string_view text, std::string_view codePage)
{
    const ShownText structure(CodePage::FromName(codePage));
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++characters)
        at += structure.CharacterLengthAt(text.substr(at));
    return characters;
}

bool LosesMostOfText(const ConversionCounts& counts, std::size_t characters)
{
    return (counts.unheld + counts.invalid) * 2 > characters;
}

void AddConvertedText(
    TextArea& document, TextArea& buffer, ConvertedText&& text, const CodePage& codePage)
{
    detail::AddByRule(document, buffer, [&](TextArea& area) {
        detail::ReportingOutOfMemory([&] {
            if (text.bytes.size() > area.Capacity())
                throw TextError::TextExceedsCapacity();
            const UpdateSuspension suspension(area);
            detail::ReplaceWithNormalized(area, std::move(text.bytes), codePage);
        });
    });
}

ConversionCounts AddConvertedTextFile(TextArea& document, TextArea& buffer,
    const std::string& fileName, std::string_view sourceCodePage, const CodePage& codePage)
{
    const std::size_t capacity = std::min(document.Capacity(), buffer.Capacity());
    ConvertedText text = ConvertTextFile(fileName, sourceCodePage, codePage.Name(), capacity);
    const ConversionCounts counts = text.counts;
    AddConvertedText(document, buffer, std::move(text), codePage);
    return counts;
}

} // namespace plenmor
