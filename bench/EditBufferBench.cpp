// The document area's edit buffer: appending a large text, editing near the start of millions of
// lines, and finding lines, next to the plain memory text area doing the same append.
#include "document/buffer/ByteTextArea.h"
#include "document/buffer/EditBuffer.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr std::size_t kTextSize = std::size_t { 100 } << 20;

// About 100 MB in 2 million CR LF lines of 0 to 98 bytes, ASCII with GBK characters mixed in,
// and now and then a lone CR or LF inside a line. The same text every run.
const std::string& LargeText()
{
    static const std::string text = [] {
        std::mt19937 engine(7);
        std::uniform_int_distribution<int> lineLength(0, 98);
        std::uniform_int_distribution<int> byte(0, 255);
        std::string made;
        made.reserve(kTextSize + 128);
        while (made.size() < kTextSize) {
            const int length = lineLength(engine);
            for (int i = 0; i < length; ++i) {
                const int value = byte(engine);
                made.push_back(value < 96  ? static_cast<char>(0x20 + value % 95)
                        : value < 250      ? static_cast<char>(0x81 + value % 0x7E)
                        : (value & 1) != 0 ? '\r'
                                           : '\n');
            }
            made += "\r\n";
        }
        made.resize(kTextSize);
        return made;
    }();
    return text;
}

void Counters(benchmark::State& state, const plenmor::EditBuffer& buffer)
{
    state.counters["lines"] = static_cast<double>(buffer.LineCount());
    state.counters["footprint/bytes"]
        = static_cast<double>(buffer.Footprint()) / static_cast<double>(buffer.Length());
}

// The baseline: the same append onto a plain memory text area, into fresh memory.
void AppendLargeToByteTextArea(benchmark::State& state)
{
    const std::string& text = LargeText();
    for (auto _ : state) {
        plenmor::ByteTextArea area;
        area.AppendText("x\r\n");
        area.AppendText(text);
        benchmark::DoNotOptimize(area.Text().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The large text put into a fresh buffer by `fill`, each time into fresh memory.
template <typename Fill> void IntoFreshBuffer(benchmark::State& state, const Fill& fill)
{
    for (auto _ : state) {
        plenmor::EditBuffer buffer;
        fill(buffer, LargeText());
        benchmark::DoNotOptimize(buffer.LineCount());
        state.PauseTiming();
        Counters(state, buffer);
        buffer.Clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * LargeText().size()));
}

// The add command's append of 100 MB / 2 M lines to a non-empty document: the bytes and their
// line index.
void AppendLarge(benchmark::State& state)
{
    IntoFreshBuffer(state, [](plenmor::EditBuffer& buffer, const std::string& text) {
        buffer.Append("x\r\n");
        buffer.Append(text);
    });
}

// Loading: the whole text assigned, written straight into the buffer's storage.
void AssignWithLarge(benchmark::State& state)
{
    IntoFreshBuffer(state, [](plenmor::EditBuffer& buffer, const std::string& text) {
        buffer.AssignWith(
            text.size(), [&text](char* out) { std::memcpy(out, text.data(), text.size()); });
    });
}

plenmor::EditBuffer& LargeBuffer()
{
    static plenmor::EditBuffer buffer = [] {
        plenmor::EditBuffer made;
        made.Assign(LargeText());
        return made;
    }();
    return buffer;
}

// Typing a line at the very start of the 2 M-line document, then taking it back: the lines
// after it move by a pending step, not one by one.
void InsertLineAtStart(benchmark::State& state)
{
    plenmor::EditBuffer& buffer = LargeBuffer();
    for (auto _ : state) {
        buffer.Insert(0, "a new line\r\n", plenmor::EditBuffer::UndoMerge::WithPrevious);
        buffer.Erase(0, 12);
    }
    buffer.ClearHistory();
    state.counters["lines"] = static_cast<double>(buffer.LineCount());
}

// The worst case of the pending step: edits alternating between the middle and the start, so
// that each one folds the step into a million lines.
void InsertAlternatingMiddleAndStart(benchmark::State& state)
{
    plenmor::EditBuffer& buffer = LargeBuffer();
    const plenmor::Position middle = buffer.LineStart(buffer.LineCount() / 2);
    for (auto _ : state) {
        buffer.Insert(middle, "x");
        buffer.Insert(0, "y");
    }
    // Taken out again, in one pass each, so the document stays as it was for the others.
    while (buffer.CanUndo())
        buffer.Undo();
    buffer.ClearHistory();
}

// Random lookups, with a step pending as after typing near the start: `lookup` gets a random
// number in [0, bound(buffer)].
template <typename Bound, typename Lookup>
void RandomLookups(benchmark::State& state, const Bound& bound, const Lookup& lookup)
{
    plenmor::EditBuffer& buffer = LargeBuffer();
    buffer.Insert(10, "z");
    std::mt19937_64 engine(3);
    std::uniform_int_distribution<std::ptrdiff_t> pick(0, bound(buffer));
    for (auto _ : state)
        benchmark::DoNotOptimize(lookup(buffer, pick(engine)));
    buffer.Erase(10, 1);
    buffer.ClearHistory();
}

void LineOfRandom(benchmark::State& state)
{
    RandomLookups(
        state, [](const plenmor::EditBuffer& b) { return b.Length(); },
        [](const plenmor::EditBuffer& b, plenmor::Position position) {
            return b.LineOf(position);
        });
}

void LineStartRandom(benchmark::State& state)
{
    RandomLookups(
        state, [](const plenmor::EditBuffer& b) { return b.LineCount() - 1; },
        [](const plenmor::EditBuffer& b, plenmor::Line line) { return b.LineStart(line); });
}

// One keystroke (a new line) at the start of the 100 MB document that `load` puts into a fresh
// buffer; only the keystroke is timed.
template <typename Load> void KeystrokeAtStart(benchmark::State& state, const Load& load)
{
    for (auto _ : state) {
        state.PauseTiming();
        plenmor::EditBuffer buffer;
        load(buffer);
        state.ResumeTiming();
        buffer.Insert(0, "y\r\n");
        state.PauseTiming();
        buffer.Clear();
        state.ResumeTiming();
    }
}

// Loaded from a string with no room to spare: the text moves into a larger block once, with the
// gap laid out at the caret.
void FirstEditAtStartAfterAssign(benchmark::State& state)
{
    KeystrokeAtStart(state, [](plenmor::EditBuffer& buffer) {
        std::string text = LargeText();
        text.shrink_to_fit();
        buffer.Assign(std::move(text));
    });
}

// Appended, which leaves the gap at the end with room: the bytes move past it once.
void FirstEditAtStartAfterAppend(benchmark::State& state)
{
    KeystrokeAtStart(state, [](plenmor::EditBuffer& buffer) { buffer.Append(LargeText()); });
}

// Appended, and the view got ready for the keystroke (PrepareEditAt, untimed).
void EditAtStartAfterPrepare(benchmark::State& state)
{
    KeystrokeAtStart(state, [](plenmor::EditBuffer& buffer) {
        buffer.Append(LargeText());
        buffer.PrepareEditAt(0);
    });
}

// What a view should not do per keystroke: after an edit at the start, the whole text made
// contiguous again moves the 100 MB past the gap.
void TextAfterEditAtStart(benchmark::State& state)
{
    plenmor::EditBuffer& buffer = LargeBuffer();
    for (auto _ : state) {
        buffer.Insert(0, "y");
        benchmark::DoNotOptimize(buffer.Text().data());
        buffer.Erase(0, 1);
    }
    buffer.ClearHistory();
}

} // namespace

BENCHMARK(AppendLargeToByteTextArea)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(AppendLarge)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(AssignWithLarge)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(InsertLineAtStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(InsertAlternatingMiddleAndStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(LineOfRandom);
BENCHMARK(LineStartRandom);
BENCHMARK(FirstEditAtStartAfterAssign)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FirstEditAtStartAfterAppend)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(EditAtStartAfterPrepare)->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(TextAfterEditAtStart)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
