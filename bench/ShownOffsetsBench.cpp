// The map between byte positions and shown offsets on one very long line: the offset of a
// position and the position of an offset near the line's end, for Chinese GBK text (no byte
// below 0x80) beside ASCII text of the same length; and the shown text of one piece of a line
// with the offset of every unit, as the layout decodes it, in several code pages.
#include "memo/ShownOffsets.h"

#include "framework/ByteTextCodec.h"

#include "document/base/CodePage.h"
#include "document/buffer/EditBuffer.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// One piece of a long line (4 KiB, as the layout cuts them) of `character` in `codePage`, decoded
// with its offsets.
void DecodedPiece(benchmark::State& state, const char* codePage, const std::string& character)
{
    const ByteTextCodec codec(plenmor::CodePage::FromName(codePage));
    std::string piece;
    while (piece.size() + character.size() <= 4096)
        piece += character;
    QString shown;
    std::vector<std::int32_t> offsets;
    for (auto _ : state) {
        shown.clear();
        offsets.clear();
        codec.AppendDecodedLine(shown, offsets, piece);
        benchmark::DoNotOptimize(offsets.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * piece.size()));
}

} // namespace

BENCHMARK_CAPTURE(DecodedPiece, ascii_gbk, "GBK", "ab cd ")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecodedPiece, chinese_gbk, "GBK", "\xD6\xD0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecodedPiece, chinese_gb18030, "GB18030", "\xD6\xD0")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecodedPiece, chinese_big5, "Big5", "\xA4\xA4")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecodedPiece, kana_shift_jis, "Shift_JIS", "\x82\xA0\xB1")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecodedPiece, hangul_windows_949, "windows-949", "\xB0\xA1")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecodedPiece, hangul_euc_kr, "EUC-KR", "\xB0\xA1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecodedPiece, chinese_utf8, "UTF-8", "\xE4\xB8\xAD")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecodedPiece, latin_windows_1252, "windows-1252", "\xE9t\xE9 ")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecodedPiece, cyrillic_windows_1251, "windows-1251", "\xEC\xE8\xF0 ")
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(OffsetNearTheEnd, gbk_20mb, kChinese)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OffsetNearTheEnd, ascii_20mb, kAscii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PositionNearTheEnd, gbk_20mb, kChinese)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PositionNearTheEnd, ascii_20mb, kAscii)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
