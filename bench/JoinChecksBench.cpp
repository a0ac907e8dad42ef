// What telling costs a join: the joiner's check of every file's start against the join's code
// page (the teller reading only as far as it needs), beside opening and joining the same files as
// plenmor-join does, on files bench/run.sh writes: its generated set (mostly ASCII lines, some
// random GBK pairs, which read well in no code page) and Chinese text cut into files of 256 KB.
#include "document/base/CodePage.h"
#include "document/codepages/CodePageTeller.h"
#include "document/joining/FileStart.h"
#include "document/joining/JoinStream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The files of a set, by name: BENCH_DATA (default bench/data) / folder / *.txt.
std::vector<std::string> FilesOf(std::string_view folder)
{
    const char* const data = std::getenv("BENCH_DATA");
    const std::filesystem::path path
        = std::filesystem::path(data != nullptr ? data : PLENMOR_BENCH_DATA) / folder;
    std::vector<std::string> names;
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator(path, failure)) {
        if (entry.path().extension() == ".txt")
            names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The files opened, as the join would open them without the checks.
std::vector<plenmor::FileStart> Opened(const std::vector<std::string>& files)
{
    std::vector<plenmor::FileStart> starts;
    starts.reserve(files.size());
    for (const std::string& file : files)
        starts.emplace_back(file);
    return starts;
}

// The checks: each file opened and its start told, as the join's checks do.
std::vector<plenmor::FileStart> Checked(const std::vector<std::string>& files)
{
    const plenmor::CodePage gbk = plenmor::CodePage::FromName("GBK");
    std::vector<plenmor::FileStart> starts;
    starts.reserve(files.size());
    for (const std::string& file : files) {
        plenmor::TellerJudging judging("zh_CN.GBK");
        starts.emplace_back(file, judging);
        benchmark::DoNotOptimize(plenmor::ForeignTextOfStart(starts.back(), gbk, judging));
        starts.back().LetGoOfStart();
    }
    return starts;
}

// Each round opens the files alone, then checks them as the joiner does (opening them and
// telling their starts), then joins them on from the checked starts into nothing, each part on
// the clock. Telling is what the checks take beyond opening; its share is of the join it adds
// to, opening included. The parts run one after another in every round, so that a busy machine
// slows them alike.
void TellingInJoin(benchmark::State& state, std::string_view folder)
{
    const std::vector<std::string> files = FilesOf(folder);
    if (files.empty()) {
        state.SkipWithError("no files: run bench/run.sh first");
        return;
    }
    const plenmor::CodePage gbk = plenmor::CodePage::FromName("GBK");
    double opening = 0;
    double checking = 0;
    double joining = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(Opened(files));
        opening += MillisecondsSince(start);
        start = Clock::now();
        std::vector<plenmor::FileStart> starts = Checked(files);
        checking += MillisecondsSince(start);
        start = Clock::now();
        plenmor::JoinStream join(gbk, [&bytes](std::string_view piece) {
            benchmark::DoNotOptimize(piece.data());
            bytes += piece.size();
        });
        for (plenmor::FileStart& checked : starts)
            join.Add(checked);
        joining += MillisecondsSince(start);
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["open_ms"] = opening / rounds;
    state.counters["telling_ms"] = (checking - opening) / rounds;
    state.counters["join_ms"] = joining / rounds;
    state.counters["telling_share"] = (checking - opening) / (opening + joining);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

} // namespace

BENCHMARK_CAPTURE(TellingInJoin, pairs, "input")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TellingInJoin, prose, "gbk-files")->Unit(benchmark::kMillisecond);
