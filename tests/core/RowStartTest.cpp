#include "RowStart.h"

#include "FakeWindows.h"
#include "QuotedText.h"
#include "RowName.h"
#include "RunContext.h"
#include "SettingsFile.h"
#include "StoredDecimal.h"
#include "TempFiles.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

constexpr DateTime kStart = 45366.38368634259; // 2024-03-15 09:12:30.5
// What "開始" gives a row from kStart: 1 h 30 min later (10:42:30.5), and 5 min later (09:17:30.5).
constexpr DateTime kOneAndAHalfHoursLater = 45366.44618634259;
constexpr DateTime kFiveMinutesLater = 45366.38715856481;

struct CaptionCase {
    const char* name;
    const char* caption;
    int row;
};

void PrintTo(const CaptionCase& c, std::ostream* out) {
    *out << test_text::Quoted(c.caption);
}

const CaptionCase kCaptionCases[] = {
    {"One", "1", 1},
    {"Four", "4", 4},
    {"Seven", "7", 7},
    {"Zero", "0", 0},
    {"Eight", "8", 0},
    {"Empty", "", 0},
    {"LeadingZero", "03", 0},
    {"LeadingSpace", " 3", 0},
    {"TrailingSpace", "3 ", 0},
    {"PlusSign", "+3", 0},
    {"FullwidthThree", "\xEF\xBC\x93", 0},
    {"Ten", "10", 0},
    {"MinusOne", "-1", 0},
    {"DecimalText", "3.0", 0},
};

class RowStartTestRowOfCaption : public testing::TestWithParam<CaptionCase> {};

TEST_P(RowStartTestRowOfCaption, TakesOnlyTheExactTextsOneToSeven) {
    EXPECT_EQ(RowOfCaption(GetParam().caption), GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(Table, RowStartTestRowOfCaption, testing::ValuesIn(kCaptionCases),
                         quorvel::test_rows::RowName());

TEST(RowStartTest, StartTargetReadsHoursThenTheClockThenMinutes) {
    std::vector<std::string> order;
    Clock clock([&] {
        order.push_back("clock");
        return kStart;
    });
    const DateTime target = StartTarget(
        [&] {
            order.push_back("hours");
            return 1;
        },
        clock,
        [&] {
            order.push_back("minutes");
            return 30;
        });
    EXPECT_EQ(order, (std::vector<std::string>{"hours", "clock", "minutes"}));
    EXPECT_EQ(target, kOneAndAHalfHoursLater);
}

struct TargetCase {
    const char* name;
    int hours, minutes;
    DateTime now, target;
};

void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.hours << " h " << c.minutes << " min from " << c.now;
}

const TargetCase kTargetCases[] = {
    {"NothingIsNow", 0, 0, kStart, kStart},
    {"LargestIsAMinuteShortOfADay", 23, 59, kStart, 45367.38299189815},
    // Adding the duration as one sum, or the minutes first, would give 45118.52287033773.
    {"OrderOfTheAdditions", 14, 30, 45117.918703671065, 45118.522870337736},
};

class RowStartTestStartTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(RowStartTestStartTarget, AddsTheHoursToNowBeforeTheMinutes) {
    const TargetCase& c = GetParam();
    Clock clock([&] { return c.now; });
    EXPECT_EQ(StartTarget([&] { return c.hours; }, clock, [&] { return c.minutes; }), c.target);
}

INSTANTIATE_TEST_SUITE_P(Table, RowStartTestStartTarget, testing::ValuesIn(kTargetCases),
                         quorvel::test_rows::RowName());

using test_files::PutFile;
using test_files::TempFolder;

using test_windows::Log;

using test_windows::FakeMainWindow;
using test_windows::FakeSettingDialog;

// The dialog and the main window as "開始" sees them, logging into the fixture's log what it reads and
// does (a position at its first reading, a row's target at its switch: it is stored first). The clock
// of the fixture logs there too.
void LogInto(Log& log, FakeSettingDialog& dialog, std::string caption, int hours, int minutes) {
    dialog.caption = std::move(caption);
    dialog.hours = hours;
    dialog.minutes = minutes;
    dialog.top = 30;
    dialog.left = 420;
    dialog.into = &log;
    dialog.onPositionRead = [&log, read = false]() mutable {
        if (!std::exchange(read, true))
            log.push_back("dialog position");
    };
}

void LogInto(Log& log, FakeMainWindow& window) {
    window.top = 112;
    window.left = 68;
    window.into = &log;
    window.onPositionRead = [&log, read = false]() mutable {
        if (!std::exchange(read, true))
            log.push_back("main window position");
    };
    window.onSetChecked = [&log, &window](int row, bool value) {
        log.push_back(std::to_string(row) + (value ? " on at " : " off at ") +
                      std::to_string(window.targets.at(row - 1) - kStart));
    };
}

// A run whose windows were read from a settings file (there is none yet), in a fresh folder, with a
// clock that logs its readings.
class RowStartTestStartRow : public testing::Test {
protected:
    // A run of the test's own with its settings file at the path.
    RunContext RunAt(const std::string& settingsPath) {
        return RunContext{.clock = Clock([this] {
                              log_.push_back("clock");
                              return kStart;
                          }),
                          .settingsFile = RunSettingsFile(settingsPath),
                          .errors = ErrorReporting(&test_run::UnexpectedErrorDialog)};
    }

    TempFolder folder_;
    std::string path_ = folder_ / "quorvel.ini";
    Log log_;
    RunContext run_ = RunAt(path_);
};

struct StartCase {
    const char* name;
    const char* caption;
    bool wasOn;
    int row; // the row that gets a target, or 0
    Log log;
};

const StartCase kStartCases[] = {
    {"RowThatIsOff",
     "3",
     false,
     3,
     {"caption", "hours", "clock", "minutes", "3 on at 0.062500", "hide", "dialog position",
      "main window position"}},
    // The check box runs the row's handler only when the state changes; "開始" assigns it all the same.
    {"RowThatIsOn",
     "7",
     true,
     7,
     {"caption", "hours", "clock", "minutes", "7 on at 0.062500", "hide", "dialog position",
      "main window position"}},
    {"CaptionOfNoRow", "8", false, 0, {"caption", "hide", "dialog position", "main window position"}},
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class RowStartTestStartRowCases : public RowStartTestStartRow,
                                  public testing::WithParamInterface<StartCase> {};

// The row of the caption, the hours, the clock and the minutes in that order; the target is stored before
// the row is switched on; then the dialog hides, and only then is anything saved.
TEST_P(RowStartTestStartRowCases, SetTheRowThenHideThenSave) {
    const StartCase& c = GetParam();
    FakeSettingDialog dialog;
    LogInto(log_, dialog, c.caption, 1, 30);
    FakeMainWindow window;
    LogInto(log_, window);
    window.checked.fill(c.wasOn);
    StartRow(dialog, window, run_);
    EXPECT_EQ(log_, c.log);
    for (int row = 1; row <= kRowCount; ++row) {
        EXPECT_EQ(window.targets[row - 1], row == c.row ? kOneAndAHalfHoursLater : 0) << row;
        EXPECT_EQ(window.checked[row - 1], c.wasOn || row == c.row) << row;
    }

    // What was saved: the dialog's position, and the row's target and state.
    FakeMainWindow next;
    LoadMainWindowSettings(next, run_);
    FakeSettingDialog nextDialog;
    LoadSettingDialogSettings(nextDialog, run_);
    for (int k = 0; k < kRowCount; ++k)
        EXPECT_EQ(next.targets[k], reference::RoundedTo15Digits(window.targets[k])) << k;
    EXPECT_EQ(next.checked, window.checked);
    EXPECT_EQ(nextDialog.top, 30);
    EXPECT_EQ(nextDialog.left, 420);
}

INSTANTIATE_TEST_SUITE_P(Table, RowStartTestStartRowCases, testing::ValuesIn(kStartCases),
                         quorvel::test_rows::RowName());

// A save that fails leaves the row started and the dialog hidden, and the error goes to the handler's
// caller.
TEST_F(RowStartTestStartRow, AFailedSaveLeavesTheRowStartedAndTheDialogHidden) {
    PutFile(folder_ / "file", "");
    RunContext blocked = RunAt(folder_ / "file" + "/quorvel.ini");
    FakeSettingDialog dialog;
    LogInto(log_, dialog, "2", 0, 5);
    FakeMainWindow window;
    LogInto(log_, window);
    EXPECT_THROW(StartRow(dialog, window, blocked), SettingsError);
    EXPECT_EQ(window.targets[1], kFiveMinutesLater);
    EXPECT_TRUE(window.checked[1]);
    ASSERT_GE(log_.size(), 6u);
    EXPECT_EQ(Log(log_.begin(), log_.begin() + 6),
              (Log{"caption", "hours", "clock", "minutes", "2 on at 0.003472", "hide"}));
}

} // namespace
} // namespace quorvel
