#include "BenchWindow.h"
#include "RunContext.h"
#include "SettingsDocument.h"
#include "SettingsFile.h"
#include "SettingsSteps.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <sys/resource.h>

namespace {

using namespace quorvel;
namespace fs = std::filesystem;

const TFormatSettings kDot{',', '.', ':'};

// A fresh folder in the system's temporary folder, or in the one QUORVEL_BENCH_DIR names.
fs::path BenchFolder() {
    const char* base = ::getenv("QUORVEL_BENCH_DIR");
    std::string pattern =
        (fs::path(base != nullptr ? base : fs::temp_directory_path().c_str()) / "quorvel-bench-XXXXXX")
            .string();
    return ::mkdtemp(pattern.data());
}

// Closing the main window: its sixteen values stored one by one, then one replacement of the file, on a
// file that holds all four sections, in a folder with state.range(0) other files: each iteration is a
// run of its own, whose clean-up of abandoned temporary files starts afresh.
void CloseMainWindow(benchmark::State& state) {
    const fs::path folder = BenchFolder();
    const std::string path = (folder / "quorvel.ini").string();
    for (std::int64_t i = 0; i < state.range(0); ++i)
        std::ofstream(folder / ("other" + std::to_string(i)));
    {
        SettingsDocument document = SettingsDocument::Open(SettingsFile::At(path));
        document.WriteInteger("Form2", "Top", 180);
        document.WriteInteger("Form2", "Left", 420);
    }
    int top = 0;
    for (auto _ : state) {
        SettingsDocument document = SettingsDocument::Open(SettingsFile::At(path));
        document.StoreInteger("Form1", "Top", ++top);
        document.StoreInteger("Form1", "Left", 300);
        for (int k = 0; k < 7; ++k)
            document.StoreDateTime("SetTime", std::to_string(k), 45366.3836863426 + k, kDot);
        for (int n = 1; n <= 7; ++n)
            document.StoreBool("TimerEn", std::to_string(n), n % 2 == 1);
        document.Save();
    }
    fs::remove_all(folder);
}
BENCHMARK(CloseMainWindow)
    ->Arg(0)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(30)
    ->ReportAggregatesOnly(true);

// A file that someone else planted: one section of two-byte lines, state.range(0) MiB in all, then
// the program's sections. Each iteration starts the main window from it and closes it (one
// replacement), the file laid down anew before each. The peak resident memory of the process is reported
// as a counter: run one size per process (--benchmark_filter) to read it.
void ManyLines(benchmark::State& state) {
    const fs::path folder = BenchFolder();
    const std::string path = (folder / "quorvel.ini").string();
    const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    const std::string tail = "[Form1]\nTop=200\nLeft=300\n[SetTime]\n0=45366.5\n[TimerEn]\n1=1\n";
    RunContext run{.formatSettings = kDot,
                   .settingsFile = RunSettingsFile(path),
                   .errors = ErrorReporting([](const std::string&, const std::string& text) {
                       std::fprintf(stderr, "%s\n", text.c_str());
                       return ErrorAnswer::Ok;
                   })};
    double opening = 0, closing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << "[Planted]\n";
            std::string lines;
            while (lines.size() < (1u << 20))
                lines += "a\n";
            for (std::size_t written = 10 + tail.size(); written + lines.size() <= size;
                 written += lines.size())
                out << lines;
            out << tail;
        }
        state.ResumeTiming();
        BenchWindow window;
        auto begin = std::chrono::steady_clock::now();
        LoadMainWindowSettings(window, run);
        auto end = std::chrono::steady_clock::now();
        opening += std::chrono::duration<double>(end - begin).count();
        if (window.top != 200 || !window.checked[0])
            state.SkipWithError("the stored values were not read");
        window.top = 201;
        begin = std::chrono::steady_clock::now();
        SaveMainWindowSettings(window, run);
        end = std::chrono::steady_clock::now();
        closing += std::chrono::duration<double>(end - begin).count();
    }
    fs::remove_all(folder);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["open_s"] = benchmark::Counter(opening, benchmark::Counter::kAvgIterations);
    state.counters["close_s"] = benchmark::Counter(closing, benchmark::Counter::kAvgIterations);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    state.counters["file_MiB"] = static_cast<double>(size >> 20);
}
BENCHMARK(ManyLines)->Arg(8)->Arg(64)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
