/*
 * Checks the colour and caption ShowRow gives a row for its target, the clock and the regional
 * settings. A scripted clock can hand out two different readings, which shows which of them
 * decides the colour and which the caption. Targets without a text get a red "--:--" instead of an
 * error. The RGB values of both colours are checked as well.
 */
#include "RowDisplay.h"

#include "RowName.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <vector>

namespace quorvel {

// This overload stands outside the unnamed namespace because argument-dependent lookup for
// RowDisplay searches quorvel itself, not an unnamed namespace inside it.
void PrintTo(const RowDisplay& row, std::ostream* out) {
    *out << (row.color == RowColor::Blue ? "blue " : "red ") << row.caption;
}

namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kMinute = 1.0 / 1440.0;
constexpr DateTime kStart = 45366.38368634259; // 2024-03-15 09:12:30.5

// A clock that gives the listed readings in turn and counts them.
class ScriptedClock {
public:
    explicit ScriptedClock(std::vector<DateTime> readings)
        : readings_(std::move(readings)) {}
    Clock& Get() { return clock_; }
    std::size_t Taken() const { return taken_; }

private:
    std::vector<DateTime> readings_;
    std::size_t taken_ = 0;
    // The closure holds this, so a copied or moved ScriptedClock would still read from the old
    // object. A reading past the end of the list throws std::out_of_range from at().
    Clock clock_{[this] { return readings_.at(taken_++); }};
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct RowCase {
    const char* name;
    DateTime target;
    DateTime first, second; // the two clock readings
    RowColor color;
    const char* caption;
};

// In ColourFromTheFirstReading the first reading is 1 s before the target, so blue, and the second
// is 3 min after it, so 00:03; one reading used for both could not give that pair. Targets without
// a text are red even when they lie ahead, as kInf and 1e300 do.
const RowCase kRowCases[] = {
    {"Ahead", kStart + 90 * kSecond, kStart, kStart, RowColor::Blue, "00:01"},
    {"HoursAhead", kStart + 1.5 / 24, kStart, kStart, RowColor::Blue, "01:30"},
    {"ReachedExactlyIsRed", kStart, kStart, kStart, RowColor::Red, "00:00"},
    {"PastCountsUpInRed", kStart - 2 * kMinute, kStart, kStart, RowColor::Red, "00:02"},
    {"DaysPastKeepTheTimeOfDay", kStart - 1.25, kStart, kStart, RowColor::Red, "06:00"},
    {"ColourFromTheFirstReading", kStart, kStart - kSecond, kStart + 3 * kMinute, RowColor::Blue, "00:03"},
    {"TextFromTheSecondReading", kStart, kStart, kStart - 4 * kMinute, RowColor::Red, "00:04"},
    {"NotANumber", kNaN, kStart, kStart, RowColor::Red, "--:--"},
    {"InfiniteAheadIsRedToo", kInf, kStart, kStart, RowColor::Red, "--:--"},
    {"MinusInfinite", -kInf, kStart, kStart, RowColor::Red, "--:--"},
    {"FarBeyondAnyText", 1e300, kStart, kStart, RowColor::Red, "--:--"},
};

void PrintTo(const RowCase& c, std::ostream* out) {
    *out << c.name;
}

class RowDisplayTestShowRow : public testing::TestWithParam<RowCase> {};

TEST_P(RowDisplayTestShowRow, ColourFromTheFirstReadingCaptionFromTheSecond) {
    const RowCase& c = GetParam();
    ScriptedClock clock({c.first, c.second});
    EXPECT_EQ(ShowRow(c.target, clock.Get(), TFormatSettings{}), (RowDisplay{c.color, c.caption}));
    // Two readings on every road, also when the target has no text; nothing is thrown.
    EXPECT_EQ(clock.Taken(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, RowDisplayTestShowRow, testing::ValuesIn(kRowCases),
                         quorvel::test_rows::RowName());

TEST(RowDisplayTest, ShowRowUsesTheRegionalTimeSeparator) {
    ScriptedClock clock({kStart, kStart});
    EXPECT_EQ(ShowRow(kStart + 1.5 / 24, clock.Get(), TFormatSettings{',', '.', '.'}).caption, "01.30");
}

TEST(RowDisplayTest, RowColorsAreBlueAndRed) {
    EXPECT_EQ(RgbOf(RowColor::Blue), (Rgb{0, 0, 255}));
    EXPECT_EQ(RgbOf(RowColor::Red), (Rgb{255, 0, 0}));
}

} // namespace
} // namespace quorvel
