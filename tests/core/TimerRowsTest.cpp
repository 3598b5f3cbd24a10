#include "TimerRows.h"

#include "FakeWindows.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

void PrintTo(const RowView& view, std::ostream* out) {
    *out << view.caption << (view.color == RowColor::Blue ? " blue " : " red ")
         << (view.enabled ? "enabled, " : "disabled, ") << view.labelName << " / " << view.checkBoxDescription
         << " / " << view.buttonDescription;
}

namespace {

// A DateTime counts days, so a second is 1/86400 and a minute 1/1440.
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kMinute = 1.0 / 1440.0;
constexpr DateTime kStart = 45366.38368634259; // 2024-03-15 09:12:30.5

using test_windows::Log;

// What the window is told of a row's words: the label's name, the check box's and the button's
// descriptions, all the row's number and words.
std::string Words(int row, const std::string& words) {
    const std::string told = "timer " + std::to_string(row) + ", " + words;
    return std::to_string(row) + " words " + told + " / " + told + " / " + told;
}

// A main window as the rows see it: it logs what it is told to show, and the fixture's clock logs its
// readings into the same log.
using FakeWindow = test_windows::FakeMainWindow;

// Seven rows as designed in a fake window, with a clock that reads the readings queued for it (the last
// one again when they run out) and logs each reading, and the regional settings the tick writes with.
class TimerRowsTest : public testing::Test {
protected:
    void Switch(int row, bool on) {
        window_.checked.at(row - 1) = on;
        rows_.Switch(window_, row, clock_, settings_);
    }
    void TickAt(std::vector<DateTime> next) {
        readings_ = std::move(next);
        rows_.Tick(window_, clock_, settings_);
    }
    // What the window was told since the last call.
    Log Told() { return std::exchange(window_.log, {}); }

    TimerRows rows_;
    FakeWindow window_;
    std::vector<DateTime> readings_;
    DateTime last_ = kStart;
    Clock clock_{[this] {
        window_.log.push_back("clock");
        const DateTime reading = readings_.empty() ? last_ : readings_.front();
        if (!readings_.empty())
            readings_.erase(readings_.begin());
        return last_ = reading;
    }};
    TFormatSettings settings_;
};

TEST_F(TimerRowsTest, EveryRowStartsAsDesignedAndABuiltRowIsShownWhole) {
    for (int row = 1; row <= kRowCount; ++row) {
        const std::string off = "timer " + std::to_string(row) + ", off";
        EXPECT_EQ(rows_.View(row), (RowView{"00:00", RowColor::Blue, false, off, off, off})) << row;
    }
    rows_.ShowBuilt(window_, 3);
    EXPECT_EQ(Told(), (Log{"3 disabled", "3 blue", "3 00:00", Words(3, "off")}));
}

// The tick reads the clock twice for each row that is on, in row order, and only then shows the row:
// the colour from the first reading, the caption from the second, then the words (row 5's are those it
// was given when it was switched on). Rows that are off take no reading and are not touched.
TEST_F(TimerRowsTest, TheTickShowsEachSwitchedOnRowInTurnFromTwoReadings) {
    window_.targets[1] = kStart;
    window_.targets[4] = kStart + 10 * kMinute;
    Switch(2, true);
    Switch(5, true);
    Told();
    TickAt({kStart + kSecond, kStart - 4 * kMinute, kStart, kStart});
    EXPECT_EQ(Told(), (Log{"clock", "clock", "2 red", "2 00:04", Words(2, "00:04 since the target"), "clock",
                           "clock", "5 00:10"}));
    const std::string passed = "timer 2, 00:04 since the target";
    EXPECT_EQ(rows_.View(2), (RowView{"00:04", RowColor::Red, true, passed, passed, passed}));

    // With every row off a tick reads nothing and shows nothing.
    Switch(2, false);
    Switch(5, false);
    Told();
    TickAt({kStart});
    EXPECT_EQ(Told(), Log{});
}

// The remaining times are written with the time separator the tick is given, the program's regional
// one.
TEST_F(TimerRowsTest, TheTickWritesWithTheGivenTimeSeparator) {
    settings_.TimeSeparator = '.';
    window_.targets[0] = kStart + 1.5 / 24;
    Switch(1, true);
    TickAt({kStart});
    EXPECT_EQ(rows_.View(1).caption, "01.30");
    EXPECT_EQ(rows_.View(1).labelName, "timer 1, 01.30 left");
}

// A tick shows only what changed since the row was last shown: a screen reader hears the words once a
// minute, at the target, or when the clock turns the colour back, never at every tick.
struct TickCase {
    const char* name;
    DateTime target;
    DateTime first, second; // the readings of the two ticks, each used for both of its readings
    Log told;               // by the second tick
};

const DateTime kTarget = kStart + 10 * kMinute + 30 * kSecond;
const DateTime kNaN = std::numeric_limits<double>::quiet_NaN();

const TickCase kTickCases[] = {
    {"SameMinuteShowsNothing", kTarget, kStart, kStart + 10 * kSecond, {}},
    {"NextMinuteCaptionAndWords", kTarget, kStart, kStart + kMinute, {"3 00:09", Words(3, "00:09 left")}},
    {"TargetReachedColourCaptionAndWords",
     kTarget,
     kTarget - kMinute,
     kTarget,
     {"3 red", "3 00:00", Words(3, "00:00 since the target")}},
    {"ClockSetBackColourAndWordsOnly",
     kTarget,
     kTarget + kMinute,
     kTarget - kMinute,
     {"3 blue", Words(3, "00:01 left")}},
    {"NoTimeShowsNothingNew", kNaN, kStart, kStart + kMinute, {}},
};

void PrintTo(const TickCase& c, std::ostream* out) {
    *out << c.name;
}

class TimerRowsTestTicks : public TimerRowsTest, public testing::WithParamInterface<TickCase> {};

TEST_P(TimerRowsTestTicks, ShowOnlyWhatChanged) {
    const TickCase& c = GetParam();
    window_.targets[2] = c.target;
    Switch(3, true);
    TickAt({c.first, c.first});
    Told();
    TickAt({c.second, c.second});
    Log expected{"clock", "clock"};
    expected.insert(expected.end(), c.told.begin(), c.told.end());
    EXPECT_EQ(Told(), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, TimerRowsTestTicks, testing::ValuesIn(kTickCases),
                         quorvel::test_rows::RowName());

// The row switch, by the state the check box shows: on enables the label and gives the row its target's
// words at once (two clock readings), leaving its text and colour to the next tick; off disables it and
// shows "00:00" and the words "off", keeping the colour. A switch leaves the target alone.
enum class Step { On, Off, Tick };

struct SwitchCase {
    const char* name;
    std::vector<Step> before; // row 3, whose target passed five minutes ago
    bool on;
    Log told;
    RowView after;
};

const std::string kOff = "timer 3, off";
const std::string kPassed = "timer 3, 00:05 since the target";

const SwitchCase kSwitchCases[] = {
    {"OnEnablesAndGivesTheWordsOfTheTarget",
     {},
     true,
     {"clock", "clock", "3 enabled", Words(3, "00:05 since the target")},
     {"00:00", RowColor::Blue, true, kPassed, kPassed, kPassed}},
    {"OffAfterATickKeepsTheColour",
     {Step::On, Step::Tick},
     false,
     {"3 disabled", "3 00:00", Words(3, "off")},
     {"00:00", RowColor::Red, false, kOff, kOff, kOff}},
    {"OffBeforeAnyTickDisablesAndSaysOff",
     {Step::On},
     false,
     {"3 disabled", Words(3, "off")},
     {"00:00", RowColor::Blue, false, kOff, kOff, kOff}},
    {"OnAgainShowsTheRedZerosWithTheWordsOfTheTarget",
     {Step::On, Step::Tick, Step::Off},
     true,
     {"clock", "clock", "3 enabled", Words(3, "00:05 since the target")},
     {"00:00", RowColor::Red, true, kPassed, kPassed, kPassed}},
    {"OnWhileOnShowsNothing",
     {Step::On, Step::Tick},
     true,
     {"clock", "clock"},
     {"00:05", RowColor::Red, true, kPassed, kPassed, kPassed}},
};

void PrintTo(const SwitchCase& c, std::ostream* out) {
    *out << c.name;
}

class TimerRowsTestSwitches : public TimerRowsTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(TimerRowsTestSwitches, ShowTheRowsNewState) {
    const SwitchCase& c = GetParam();
    const DateTime target = kStart - 5 * kMinute;
    window_.targets[2] = target;
    for (Step step : c.before) {
        if (step == Step::Tick)
            TickAt({kStart});
        else
            Switch(3, step == Step::On);
    }
    Told();
    Switch(3, c.on);
    EXPECT_EQ(Told(), c.told);
    EXPECT_EQ(rows_.View(3), c.after);
    EXPECT_EQ(window_.targets[2], target);
}

INSTANTIATE_TEST_SUITE_P(Table, TimerRowsTestSwitches, testing::ValuesIn(kSwitchCases),
                         quorvel::test_rows::RowName());

// Switched off and on again, a row counts on towards the same target: the next tick shows the time
// since it, and the colour, still red, is not set again.
TEST_F(TimerRowsTest, ARowSwitchedOffAndOnAgainResumesItsTarget) {
    window_.targets[2] = kStart - 5 * kMinute;
    Switch(3, true);
    TickAt({kStart});
    Switch(3, false);
    Switch(3, true);
    Told();
    TickAt({kStart + kMinute});
    EXPECT_EQ(Told(), (Log{"clock", "clock", "3 00:06", Words(3, "00:06 since the target")}));
}

// At start-up the rows are built and shown as designed, then loading switches the rows stored as on,
// before the window first shows: such a row is heard with its time from the first showing ("timer 1,
// 00:59 left", not "timer 1, off"), and the first tick, a second later, adds only its caption.
TEST_F(TimerRowsTest, ARowLoadedOnHasItsWordsBeforeTheFirstTick) {
    for (int row = 1; row <= kRowCount; ++row)
        rows_.ShowBuilt(window_, row);
    window_.targets[0] = kStart + 59 * kMinute + 30 * kSecond;
    Told();
    Switch(1, true);
    EXPECT_EQ(Told(), (Log{"clock", "clock", "1 enabled", Words(1, "00:59 left")}));
    EXPECT_EQ(rows_.View(1).checkBoxDescription, "timer 1, 00:59 left");
    EXPECT_EQ(rows_.View(1).buttonDescription, "timer 1, 00:59 left");
    EXPECT_EQ(rows_.View(1).caption, "00:00"); // as designed until the first tick

    TickAt({kStart + kSecond});
    EXPECT_EQ(Told(), (Log{"clock", "clock", "1 00:59"}));
}

} // namespace
} // namespace quorvel
