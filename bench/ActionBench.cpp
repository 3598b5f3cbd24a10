// One user action and its save, on a real folder: a check-box switch, "開始" and the main window's
// close, each run as the program's handler runs it after the click (the core's steps: the row switched
// and SaveRowSwitched; StartRow, which gives the row its target, switches it on, hides the dialog and
// saves; SaveMainWindowSettings), timed from the call to the end of its save. Built for Linux and for
// Windows (quorvel.exe's own core, run under Wine). The flushes and renames are counted by the
// LD_PRELOAD shim (FlushShim.cpp) through its log, which this program reads after each action.
//
//   action_bench [--runs N] [--log SHIM_LOG] FOLDER
//
// FOLDER must exist; the settings file is made there. Prints, per action, one line:
//   ACTION runs=N median_ms=X max_ms=Y flushes=F folder_flushes=D renames=R
// the time's median (the upper one for an even N) and maximum, and the counts per action (their
// medians over the runs), or -1 without a log.
#include "BenchWindow.h"
#include "RowStart.h"
#include "RunContext.h"
#include "SettingsFile.h"
#include "SettingsSteps.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

class Dialog : public SettingDialogAccess {
public:
    std::int32_t Top() const override { return top; }
    std::int32_t Left() const override { return left; }
    void SetTop(std::int32_t value) override { top = value; }
    void SetLeft(std::int32_t value) override { left = value; }
    std::string RowCaption() const override { return caption; }
    int HoursValue() const override { return 1; }
    int MinutesValue() const override { return 30; }
    void Hide() override {}

    std::int32_t top = 0, left = 0;
    std::string caption = "3";
};

struct Counts {
    int flushes = 0, folderFlushes = 0, renames = 0;
};

// What the shim logged since `offset`, which moves on.
Counts Logged(const std::string& log, std::size_t& offset) {
    Counts counts;
    std::ifstream in(log, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    for (std::size_t at = offset; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, std::min(text.find(' ', at), end) - at);
        if (line == "flush")
            ++counts.flushes;
        else if (line == "folder-flush")
            ++counts.folderFlushes;
        else if (line == "rename")
            ++counts.renames;
        at = end + 1;
    }
    offset = text.size();
    return counts;
}

// The median of one count over the runs (a process of Wine's may flush now and then on its own).
int Median(const std::vector<Counts>& counted, int Counts::*count) {
    std::vector<int> values;
    for (const Counts& counts : counted)
        values.push_back(counts.*count);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int runs = 20;
    std::string log;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (arg == "--log" && i + 1 < argc)
            log = argv[++i];
        else
            folder = arg;
    }
    if (folder.empty() || runs < 1) {
        std::fprintf(stderr, "usage: action_bench [--runs N] [--log SHIM_LOG] FOLDER\n");
        return 2;
    }
    const std::string path = folder + "/quorvel.ini";
    RunContext run{.formatSettings = TFormatSettings{',', '.', ':'},
                   .settingsFile = RunSettingsFile(path),
                   .errors = ErrorReporting([](const std::string&, const std::string& text) {
                       std::fprintf(stderr, "action_bench: %s\n", text.c_str());
                       std::exit(1);
                       return ErrorAnswer::Ok;
                   })};
    BenchWindow window;
    Dialog dialog;
    // A file that holds every section, as after a first run; the windows loaded from it.
    LoadMainWindowSettings(window, run);
    LoadSettingDialogSettings(dialog, run);
    window.top = 200;
    window.left = 300;
    dialog.top = 180;
    dialog.left = 420;
    SaveRowStarted(dialog, window, 1, run);

    struct Action {
        const char* name;
        void (*step)(BenchWindow&, Dialog&, RunContext&);
    };
    const Action actions[] = {
        {"switch",
         [](BenchWindow& w, Dialog&, RunContext& r) {
             w.SetChecked(5, !w.Checked(5));
             SaveRowSwitched(w, 5, r);
         }},
        {"start", [](BenchWindow& w, Dialog& d, RunContext& r) { StartRow(d, w, r); }},
        {"close", [](BenchWindow& w, Dialog&, RunContext& r) { SaveMainWindowSettings(w, r); }},
    };
    std::size_t offset = 0;
    if (!log.empty())
        Logged(log, offset);
    for (const Action& action : actions) {
        std::vector<double> times;
        std::vector<Counts> counted;
        for (int i = 0; i < runs; ++i) {
            const auto begin = std::chrono::steady_clock::now();
            action.step(window, dialog, run);
            const auto end = std::chrono::steady_clock::now();
            times.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
            if (!log.empty())
                counted.push_back(Logged(log, offset));
        }
        const Counts counts =
            log.empty() ? Counts{-1, -1, -1}
                        : Counts{Median(counted, &Counts::flushes), Median(counted, &Counts::folderFlushes),
                                 Median(counted, &Counts::renames)};
        std::sort(times.begin(), times.end());
        std::printf("%s runs=%d median_ms=%.2f max_ms=%.2f flushes=%d folder_flushes=%d renames=%d\n",
                    action.name, runs, times[times.size() / 2], times.back(), counts.flushes,
                    counts.folderFlushes, counts.renames);
    }
    return 0;
}
