/*
 * Feeds RemainingTimeText differences in days and compares the hours and minutes it returns, or
 * expects EInvalidOp where no text exists. Two tables share one border, the difference of 2^63
 * milliseconds: finite magnitudes below it get a text, while the border itself, larger ones and
 * non-finite ones throw. Each table drives its own parameterized suite, whose test names come from
 * RowName.
 */
#include "RemainingTime.h"

#include "RowName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace quorvel {
namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kMinute = 1.0 / 1440.0;
constexpr double kHour = 1.0 / 24.0;

// The difference of 2^63 milliseconds, the first magnitude without a text.
const double kLimit = 0x1p63 / 86400000.0;

struct TextCase {
    const char* name;
    double difference;
    const char* text;
};

// Traced by hand, 59.9996 s rounds to 60000 ms and gives 00:01, while 59.9994 s rounds to 59999 ms
// and its seconds are cut. The sign is dropped, not wrapped into the day, so -1.25 gives 06:00 and
// not 18:00. The last row lies just under 106751991167 days 7 h 12 min 55.8 s, hence 07:12.
const TextCase kTextCases[] = {
    {"Zero", 0.0, "00:00"},
    {"RoundsToTheMillisecondBeforeCuttingSeconds", 59.9996 * kSecond, "00:01"},
    {"BelowHalfAMillisecondShortOfAMinute", 59.9994 * kSecond, "00:00"},
    {"RoundingReachesAWholeDayWhichIsDropped", 23 * kHour + 59 * kMinute + 59.9996 * kSecond, "00:00"},
    {"SecondsAreCutNotRounded", kHour + 30 * kMinute + 59.9 * kSecond, "01:30"},
    {"OneMillisecondAfterSettingOneThirty", 1.5 * kHour - 0.001 * kSecond, "01:29"},
    {"LastMinuteOfADay", 23 * kHour + 59 * kMinute, "23:59"},
    {"WholeDaysAreDropped", 25 * kHour, "01:00"},
    {"DaysAndAQuarter", 1.25, "06:00"},
    {"NegativeBelowHalfAMillisecond", -0.0004 * kSecond, "00:00"},
    {"PastTheTargetCountsUp", -2 * kMinute, "00:02"},
    {"PastTheTargetByHours", -(kHour + 5 * kMinute + 30 * kSecond), "01:05"},
    {"NegativeDaysAndAQuarter", -1.25, "06:00"},
    {"DayAndAHalfPastTheTarget", -1.5, "12:00"},
    {"LargeButWithinRange", 1.0e11, "00:00"},
    {"LargestMagnitudeBelowTheLimit", std::nextafter(kLimit, 0.0), "07:12"},
};

// GoogleTest finds PrintTo through the namespace of the type, so it has to stay beside TextCase; a
// failure then shows the difference.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.difference << " days";
}

class RemainingTimeTestWithinRange : public testing::TestWithParam<TextCase> {};

TEST_P(RemainingTimeTestWithinRange, GivesHoursAndMinutesOfTheTimeOfDay) {
    const TextCase& c = GetParam();
    EXPECT_EQ(RemainingTimeText(c.difference, TFormatSettings{}), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, RemainingTimeTestWithinRange, testing::ValuesIn(kTextCases),
                         quorvel::test_rows::RowName());

struct BeyondCase {
    const char* name;
    double difference;
};

void PrintTo(const BeyondCase& c, std::ostream* os) {
    *os << c.difference << " days";
}

// 1.1e11 days lies just above the limit of about 1.0675e11, and kLimit itself already fails, so
// the range is open at both ends.
const BeyondCase kBeyondCases[] = {
    {"MoreThan1e11Days", 1.1e11},
    {"MoreThan1e11DaysPast", -1.1e11},
    {"Exactly2To63Milliseconds", kLimit},
    {"ExactlyMinus2To63Milliseconds", -kLimit},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN()},
    {"Infinity", std::numeric_limits<double>::infinity()},
    {"MinusInfinity", -std::numeric_limits<double>::infinity()},
    {"LargestDouble", std::numeric_limits<double>::max()},
};

class RemainingTimeTestBeyondRange : public testing::TestWithParam<BeyondCase> {};

TEST_P(RemainingTimeTestBeyondRange, FailsWithoutText) {
    EXPECT_THROW(RemainingTimeText(GetParam().difference, TFormatSettings{}), EInvalidOp);
}

INSTANTIATE_TEST_SUITE_P(Table, RemainingTimeTestBeyondRange, testing::ValuesIn(kBeyondCases),
                         quorvel::test_rows::RowName());

TEST(RemainingTimeTest, UsesTheGivenTimeSeparator) {
    TFormatSettings dotted;
    dotted.TimeSeparator = '.';
    EXPECT_EQ(RemainingTimeText(1.5 * kHour, dotted), "01.30");
}

} // namespace
} // namespace quorvel
