// Throughput of adding text in memory (line-break normalisation, then appending the lines to a
// document, as the window does; and normalisation a piece at a time into one reused buffer, as
// plenmor-join does) against memcpy of the same bytes, for ASCII-heavy and for GBK-heavy text.
#include "document/base/CodePage.h"
#include "document/buffer/ByteTextArea.h"
#include "document/buffer/TextOperations.h"
#include "document/lines/LineBreaks.h"
#include "document/lines/LineBreaksInternal.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kTextSize = std::size_t { 64 } << 20;

enum class Flavour { Ascii, Gbk };

// A fixed sequence of pseudo-random numbers (xorshift64), so every run sees the same text.
class Random {
public:
    std::uint64_t Next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    unsigned Below(unsigned bound) noexcept { return static_cast<unsigned>(Next() % bound); }
    bool OneIn(unsigned count) noexcept { return Below(count) == 0; }

private:
    std::uint64_t state = 0x9E3779B97F4A7C15u;
};

void AppendGbkCharacter(std::string& text, Random& random)
{
    text.push_back(static_cast<char>(0x81 + random.Below(0xFE - 0x81 + 1)));
    unsigned trail = 0x40 + random.Below(0xFE - 0x40);
    if (trail >= 0x7F)
        ++trail; // trail bytes skip 0x7F
    text.push_back(static_cast<char>(trail));
}

void AppendAsciiCharacter(std::string& text, Random& random)
{
    text.push_back(static_cast<char>(0x20 + random.Below(0x7F - 0x20)));
}

// One line's characters: ASCII with a few GBK words now and then, or GBK with a little ASCII.
void AppendLineBody(std::string& text, Flavour flavour, Random& random)
{
    const unsigned characters = random.Below(90);
    const bool gbkWords = flavour == Flavour::Ascii && random.OneIn(8);
    for (unsigned i = 0; i < characters; ++i) {
        const bool gbk = flavour == Flavour::Gbk ? !random.OneIn(12) : gbkWords && random.OneIn(4);
        if (gbk)
            AppendGbkCharacter(text, random);
        else
            AppendAsciiCharacter(text, random);
    }
    // Now and then a line ends in a lead byte that takes the break's first byte as its trail.
    if (random.OneIn(200))
        text.push_back(static_cast<char>(0x81 + random.Below(0xFE - 0x81 + 1)));
}

// Lines with CR LF, LF and lone CR breaks mixed; the text ends without a break.
std::string GenerateText(Flavour flavour)
{
    Random random;
    std::string text;
    text.reserve(kTextSize + 256);
    while (text.size() < kTextSize) {
        AppendLineBody(text, flavour, random);
        const unsigned kind = random.Below(10);
        text += kind < 5 ? "\r\n" : kind < 8 ? "\n" : "\r";
    }
    text.resize(kTextSize);
    if (text.back() == '\r' || text.back() == '\n')
        text.back() = 'x';
    return text;
}

const std::string& Text(Flavour flavour)
{
    static const std::string ascii = GenerateText(Flavour::Ascii);
    static const std::string gbk = GenerateText(Flavour::Gbk);
    return flavour == Flavour::Ascii ? ascii : gbk;
}

const plenmor::CodePage& Gbk()
{
    static const plenmor::CodePage codePage = plenmor::CodePage::FromName("GBK");
    return codePage;
}

void CountBytes(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// The baseline: copying the same bytes into memory that is already there.
void Memcpy(benchmark::State& state, Flavour flavour)
{
    const std::string& text = Text(flavour);
    std::string copy(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    CountBytes(state, text.size());
}

// Normalisation alone: a new text of the normalised length each time, as loading makes it.
void Normalize(benchmark::State& state, Flavour flavour)
{
    const std::string& text = Text(flavour);
    for (auto _ : state) {
        std::string normalized = plenmor::NormalizeLineBreaks(text, Gbk());
        benchmark::DoNotOptimize(normalized.data());
    }
    CountBytes(state, text.size());
}

// What adding a file costs once its bytes are read: the text is normalised into the buffer, the
// buffer's lines are appended to a document that ends with a line break, and the buffer is
// emptied, as the window's add command does. The document keeps its room between iterations
// (emptied, not freed), so that only adding is measured; the text is normalised into the room
// the buffer holds from the file before, as loading does.
void NormalizeAndAppend(benchmark::State& state, Flavour flavour)
{
    const std::string& text = Text(flavour);
    plenmor::ByteTextArea document;
    plenmor::ByteTextArea buffer;
    document.Reserve(2 * text.size() + 16);
    for (auto _ : state) {
        plenmor::ClearText(document);
        document.AppendText("x\r\n");
        plenmor::ReplaceWithNormalized(buffer, text, Gbk());
        plenmor::AppendLines(document, buffer);
        plenmor::ClearText(buffer);
        benchmark::DoNotOptimize(plenmor::ReadText(document).data());
    }
    CountBytes(state, text.size());
}

// The same, with the text cut into files of 2 MiB, about the size of the files joined in bench:
// each piece is normalised into the buffer and appended on its own.
void NormalizeAndAppendFiles(benchmark::State& state, Flavour flavour)
{
    constexpr std::size_t kFileSize = std::size_t { 2 } << 20;
    const std::string_view text = Text(flavour);
    plenmor::ByteTextArea document;
    plenmor::ByteTextArea buffer;
    document.Reserve(2 * text.size() + 16);
    for (auto _ : state) {
        plenmor::ClearText(document);
        document.AppendText("x\r\n");
        for (std::size_t start = 0; start < text.size(); start += kFileSize) {
            plenmor::ReplaceWithNormalized(buffer, text.substr(start, kFileSize), Gbk());
            plenmor::AppendLines(document, buffer);
            plenmor::ClearText(buffer);
        }
        benchmark::DoNotOptimize(plenmor::ReadText(document).data());
    }
    CountBytes(state, text.size());
}

// What plenmor-join does with the bytes it reads: each piece of the text, of the joiner's read
// size, normalised into the same buffer, the scan's state carried from piece to piece.
void NormalizePieces(benchmark::State& state, Flavour flavour)
{
    constexpr std::size_t kPiece = std::size_t { 256 } << 10;
    const std::string_view text = Text(flavour);
    std::string out(2 * kPiece + 256, '\0');
    for (auto _ : state) {
        plenmor::detail::LineBreakCarry carry;
        for (std::size_t start = 0; start < text.size(); start += kPiece) {
            const std::string_view piece = text.substr(start, kPiece);
            const bool atEnd = start + kPiece >= text.size();
            benchmark::DoNotOptimize(
                plenmor::detail::NormalizePieceInto(piece, atEnd, Gbk(), carry, out.data()));
        }
        benchmark::ClobberMemory();
    }
    CountBytes(state, text.size());
}

} // namespace

BENCHMARK_CAPTURE(Memcpy, ascii, Flavour::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Memcpy, gbk, Flavour::Gbk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Normalize, ascii, Flavour::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Normalize, gbk, Flavour::Gbk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NormalizeAndAppend, ascii, Flavour::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NormalizeAndAppend, gbk, Flavour::Gbk)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(NormalizeAndAppendFiles, ascii, Flavour::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NormalizeAndAppendFiles, gbk, Flavour::Gbk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NormalizePieces, ascii, Flavour::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NormalizePieces, gbk, Flavour::Gbk)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
