/*
 * Checks the conversion of a broken-down local time into a day number with a fraction, and the
 * clock whose readings use the same scale. A table covers chosen and invalid dates and a
 * day-by-day walk covers the calendar between them. The clock is then read from a source set by
 * the test, from the system, and, outside Windows, under a time zone that changes while the clock
 * lives.
 */
#include "Clock.h"

#include "RowName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>

namespace quorvel {
namespace {

// One second as a part of a day. It is the tolerance wherever two readings of a running clock are
// compared, since time passes between them.
constexpr double kSecond = 1.0 / 86400.0;

struct EncodeCase {
    const char* name;
    LocalTime time;
    double expected;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
    const LocalTime& t = c.time;
    *os << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour << ':' << t.minute << ':' << t.second
        << '.' << t.millisecond;
}

// The whole part counts days from 1899-12-30 and the fraction is the time of day: 9:12:30.500 is
// 33150500 of the day's 86400000 milliseconds. Before day 0 the fraction is subtracted, so noon of
// day -1 is -1.5, not -0.5.
const EncodeCase kEncodeCases[] = {
    {"TimeOfDayToTheMillisecond", {2024, 3, 15, 9, 12, 30, 500}, 45366 + 33150500 / 86400000.0},
    {"NewYear2000", {2000, 1, 1, 0, 0, 0, 0}, 36526},
    {"March1900AfterTheMissingLeapDay", {1900, 3, 1, 0, 0, 0, 0}, 61},
    {"DayZero", {1899, 12, 30, 0, 0, 0, 0}, 0},
    {"DayZeroNoon", {1899, 12, 30, 12, 0, 0, 0}, 0.5},
    {"LeapDay2024", {2024, 2, 29, 0, 0, 0, 0}, 45351},
    {"LeapDayOfA400Year", {2000, 2, 29, 0, 0, 0, 0}, 36585},
    {"BeforeDayZeroSubtractsTheFraction", {1899, 12, 29, 12, 0, 0, 0}, -1.5},
    {"BeforeDayZeroMidnight", {1899, 12, 29, 0, 0, 0, 0}, -1},
    {"FirstDayOfYear1", {1, 1, 1, 0, 0, 0, 0}, -693593},
    {"NoonOfYear1", {1, 1, 1, 12, 0, 0, 0}, -693593.5},
    {"LastMillisecondOfYear9999", {9999, 12, 31, 23, 59, 59, 999}, 2958465 + 86399999 / 86400000.0},
    // An invalid date counts as day 0, keeping a valid time.
    {"NoLeapDayIn2023", {2023, 2, 29, 12, 0, 0, 0}, 0.5},
    {"NoLeapDayIn1900", {1900, 2, 29, 0, 0, 0, 0}, 0},
    {"Month13", {2024, 13, 1, 0, 0, 0, 0}, 0},
    {"Month0", {2024, 0, 1, 0, 0, 0, 0}, 0},
    {"Day0", {2024, 1, 0, 0, 0, 0, 0}, 0},
    {"April31", {2024, 4, 31, 0, 0, 0, 0}, 0},
    {"Year0", {0, 1, 1, 6, 0, 0, 0}, 0.25},
    {"Year10000", {10000, 1, 1, 0, 0, 0, 0}, 0},
    // An invalid time counts as 0:00, keeping a valid date.
    {"Hour24", {2000, 1, 1, 24, 0, 0, 0}, 36526},
    {"Minute60", {2000, 1, 1, 10, 60, 0, 0}, 36526},
    {"Second60", {2000, 1, 1, 10, 0, 60, 0}, 36526},
    {"Millisecond1000", {2000, 1, 1, 10, 0, 0, 1000}, 36526},
    {"NegativeHour", {2000, 1, 1, -1, 0, 0, 0}, 36526},
    {"InvalidTimeBeforeDayZero", {1899, 12, 29, 24, 0, 0, 0}, -1},
};

class ClockTestEncodeDateTime : public testing::TestWithParam<EncodeCase> {};

// Compares for exact equality, so the fraction must round to the very same double as the table's
// division.
TEST_P(ClockTestEncodeDateTime, GivesDayNumberAndFraction) {
    EXPECT_EQ(EncodeDateTime(GetParam().time), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ClockTestEncodeDateTime, testing::ValuesIn(kEncodeCases),
                         quorvel::test_rows::RowName());

TEST(ClockTest, EncodeDateTimeCountsEveryDayOnceAcrossCenturies) {
    // Walks day by day from year 1 to 9999: each valid date is one more than the day before.
    const int monthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // One day before the first date, so that the first pass of the loop needs no special case.
    double previous = EncodeDateTime({1, 1, 1, 0, 0, 0, 0}) - 1;
    for (int year = 1; year <= 9999; ++year) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        for (int month = 1; month <= 12; ++month) {
            const int length = monthLengths[month - 1] + (month == 2 && leap ? 1 : 0);
            for (int day = 1; day <= length; ++day) {
                const double current = EncodeDateTime({year, month, day, 0, 0, 0, 0});
                // An assertion, not an expectation: one wrong date ends the walk instead of
                // failing again on the days after it, of some 3.65 million.
                ASSERT_EQ(current, previous + 1) << year << '-' << month << '-' << day;
                previous = current;
            }
        }
    }
}

TEST(ClockTest, ReadClockAsksTheSourceAtEveryCall) {
    double next = 45366.25;
    // Gives the old value and then adds a day, so a clock that kept its first reading would fail
    // the second check.
    Clock clock([&next] { return next++; });
    EXPECT_EQ(clock.ReadClock(), 45366.25);
    EXPECT_EQ(clock.ReadClock(), 45367.25);
}

TEST(ClockTest, AnEmptySourceIsTheSystemClock) {
    Clock clock{Clock::Source()};
    const double reading = clock.ReadClock();
    EXPECT_NEAR(reading, EncodeDateTime(clock.CurrentLocalTime()), kSecond);
}

TEST(ClockTest, ReadClockAgreesWithTheBrokenDownLocalTime) {
    Clock clock;
    const LocalTime t = clock.CurrentLocalTime();
    EXPECT_GE(t.millisecond, 0);
    EXPECT_LT(t.millisecond, 1000);
    EXPECT_GT(t.year, 2000);
    EXPECT_NEAR(clock.ReadClock(), EncodeDateTime(t), kSecond);
}

#ifndef _WIN32
// Sets TZ for one test and puts the old value back.
class ClockTestTimeZone : public testing::Test {
protected:
    void SetUp() override {
        // Copied into a string, because a later setenv may invalidate the pointer that getenv
        // returned.
        if (const char* tz = std::getenv("TZ")) {
            saved_ = tz;
        }
    }
    void TearDown() override {
        // An empty optional means that TZ was not set at all, which is restored by removing it,
        // not by setting an empty text.
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // Makes the C library take up the restored zone, so that later tests in this process do
        // not run in the last one tried here.
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(ClockTestTimeZone, ReadClockIsLocalTimeAndFollowsAChangedZone) {
    Clock clock;
    // The sign in a POSIX TZ value counts westward: "EST5" is five hours behind UTC, "-5:45" is
    // 5.75 hours ahead. The first zone comes again at the end to check the way back.
    const struct {
        const char* tz;
        double offsetHours;
    } zones[] = {{"UTC0", 0}, {"EST5", -5}, {"<+0545>-5:45", 5.75}, {"UTC0", 0}};
    for (const auto& zone : zones) {
        // No tzset here: the readings must pick up the changed zone by themselves, within a second.
        setenv("TZ", zone.tz, 1);
        // Computed anew at each call, as time runs on while the loop waits. 25569 is the day
        // number of 1970-01-01, where the system clock's count starts.
        const auto expected = [&] {
            const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
            return 25569.0 +
                   std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() / 86400000.0 +
                   zone.offsetHours / 24.0;
        };
        // Bounds the wait by a clock that changes to the system time do not move. If the zone is
        // not picked up by then, the check after the loop fails and names it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::abs(clock.ReadClock() - expected()) > kSecond &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_NEAR(clock.ReadClock(), expected(), kSecond) << zone.tz;
    }
}
#endif

} // namespace
} // namespace quorvel
