#include "SettingsDocument.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <stdlib.h>

namespace {

using namespace quorvel;
namespace fs = std::filesystem;

const TFormatSettings kDot{',', '.', ':'};

// The sixteen rewrites of closing the main window, on a file that holds all four sections. The
// folder is the system's temporary folder unless QUORVEL_BENCH_DIR names another.
void CloseMainWindow(benchmark::State& state) {
    const char* base = ::getenv("QUORVEL_BENCH_DIR");
    std::string pattern =
        (fs::path(base != nullptr ? base : fs::temp_directory_path().c_str()) / "quorvel-bench-XXXXXX")
            .string();
    const fs::path folder = ::mkdtemp(pattern.data());
    const std::string path = (folder / "quorvel.ini").string();
    {
        SettingsDocument document = SettingsDocument::Open(path);
        document.WriteInteger("Form2", "Top", 180);
        document.WriteInteger("Form2", "Left", 420);
    }
    int top = 0;
    for (auto _ : state) {
        SettingsDocument document = SettingsDocument::Open(path);
        document.WriteInteger("Form1", "Top", ++top);
        document.WriteInteger("Form1", "Left", 300);
        for (int k = 0; k < 7; ++k)
            document.WriteDateTime("SetTime", std::to_string(k), 45366.3836863426 + k, kDot);
        for (int n = 1; n <= 7; ++n)
            document.WriteBool("TimerEn", std::to_string(n), n % 2 == 1);
    }
    fs::remove_all(folder);
}
BENCHMARK(CloseMainWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(30)
    ->ReportAggregatesOnly(true);

} // namespace
