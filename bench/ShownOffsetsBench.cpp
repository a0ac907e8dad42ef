// The map between byte positions and shown offsets on one very long line: the offset of a
// position and the position of an offset near the line's end, for Chinese GBK text (no byte
// below 0x80) beside ASCII text of the same length.
#include "memo/ShownOffsets.h"

#include "document/CodePage.h"
#include "document/EditBuffer.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace {

constexpr std::size_t kLineBytes = std::size_t { 20 } << 20;

// One line of kLineBytes bytes: `character` repeated, no spaces, no line break.
std::string LineOf(const std::string& character)
{
    std::string line;
    line.reserve(kLineBytes);
    while (line.size() + character.size() <= kLineBytes)
        line += character;
    return line;
}

// A map over the line whose checkpoints exist: the whole text has been counted once.
struct LongLine {
    explicit LongLine(const std::string& character)
        : offsets(buffer, plenmor::CodePage::FromName("GBK"))
    {
        buffer.Assign(LineOf(character));
        count = offsets.Count();
    }

    plenmor::EditBuffer buffer;
    ShownOffsets offsets;
    qint64 count = 0;
};

const std::string kChinese = "\xD6\xD0"; // 中
const std::string kAscii = "a";

void OffsetNearTheEnd(benchmark::State& state, const std::string& character)
{
    LongLine line(character);
    // The last character's start: inside the line, so the question is answered from the line's
    // checkpoints rather than from its count.
    const plenmor::Position position
        = line.buffer.Length() - static_cast<plenmor::Position>(character.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(line.offsets.OffsetOf(position));
    state.counters["units"] = static_cast<double>(line.count);
}

void PositionNearTheEnd(benchmark::State& state, const std::string& character)
{
    LongLine line(character);
    const qint64 offset = line.count - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(line.offsets.PositionOf(offset));
    state.counters["units"] = static_cast<double>(line.count);
}

} // namespace

BENCHMARK_CAPTURE(OffsetNearTheEnd, gbk_20mb, kChinese)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OffsetNearTheEnd, ascii_20mb, kAscii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PositionNearTheEnd, gbk_20mb, kChinese)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PositionNearTheEnd, ascii_20mb, kAscii)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
