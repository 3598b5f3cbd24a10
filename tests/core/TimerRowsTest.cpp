/*
 * Checks what a timer row shows and says, and how its target time is computed. ShowRow takes a
 * target and reads the clock twice, first for the colour and then for the caption; RowDescription
 * turns that display into words, which the naming functions put after the timer's name. The clock
 * source is shared by the whole program, so each test that needs the time installs its own source
 * and takes it out again at the end. The other tests cover contrast, font scaling and the mapping
 * from captions to rows.
 */
#include "TimerRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {

// Stands in RowDisplay's own namespace, outside the unnamed one, because GoogleTest finds it
// through the argument's type.
void PrintTo(const RowDisplay& row, std::ostream* out) {
    *out << (row.color == RowColor::Blue ? "blue " : "red ") << row.caption;
}

namespace {

// A DateTime counts days, so a second is 1/86400 and a minute 1/1440.
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kMinute = 1.0 / 1440.0;
constexpr DateTime kStart = 45366.38368634259; // 2024-03-15 09:12:30.5

// A clock that gives the listed readings in turn and counts them.
class ScriptedClock {
public:
    explicit ScriptedClock(std::vector<DateTime> readings)
        : readings_(std::move(readings)) {
        // The source points into this object, which therefore has to stay in place while
        // installed. A reading past the end of the list makes at() throw.
        SetClockSource([this] { return readings_.at(taken_++); });
    }
    // Taken out before the readings are destroyed, or a later clock call would reach a dead
    // object.
    ~ScriptedClock() { SetClockSource({}); }
    std::size_t Taken() const { return taken_; }

private:
    std::vector<DateTime> readings_;
    std::size_t taken_ = 0;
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

// Captions show hours and minutes with the seconds cut off, so 90 seconds ahead is "00:01". Whole
// days drop out too: 1.25 days past leaves 0.25 of a day, "06:00". In the two cases with differing
// readings the first reading alone decides the colour: one second before the target gives blue,
// although the second reading is already three minutes past it and supplies "00:03". A target
// without a caption is red, even when it lies infinitely far ahead.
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

class ShowRowCases : public testing::TestWithParam<RowCase> {};

TEST_P(ShowRowCases, ColourFromTheFirstReadingCaptionFromTheSecond) {
    const RowCase& c = GetParam();
    // Holds exactly two readings: a third would throw, and the count checked below catches a
    // missing one.
    ScriptedClock clock({c.first, c.second});
    EXPECT_EQ(ShowRow(c.target, TFormatSettings{}), (RowDisplay{c.color, c.caption}));
    // Two readings on every road, also when the target has no text; nothing is thrown.
    EXPECT_EQ(clock.Taken(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, ShowRowCases, testing::ValuesIn(kRowCases),
                         [](const testing::TestParamInfo<RowCase>& info) { return info.param.name; });

TEST(ShowRow, UsesTheRegionalTimeSeparator) {
    ScriptedClock clock({kStart, kStart});
    EXPECT_EQ(ShowRow(kStart + 1.5 / 24, TFormatSettings{',', '.', '.'}).caption, "01.30");
}

TEST(RowColors, AreBlueAndRed) {
    EXPECT_EQ(RgbOf(RowColor::Blue), (Rgb{0, 0, 255}));
    EXPECT_EQ(RgbOf(RowColor::Red), (Rgb{255, 0, 0}));
}

// The target moment itself belongs to "since", just as ShowRow turns red there. A target that is
// not a number also gives red, so the words "no time" cannot come from the colour alone.
TEST(RowDescription, SaysTimeLeftBeforeTheTargetAndTimeSinceFromIt) {
    const struct {
        const char* name;
        DateTime target;
        const char* description;
    } cases[] = {
        {"Ahead", kStart + 10 * kMinute, "00:10 left"},
        {"AtTheTarget", kStart, "00:00 since the target"},
        {"Past", kStart - 10 * kMinute, "00:10 since the target"},
        {"NoTime", kNaN, "no time"},
    };
    for (const auto& c : cases) {
        ScriptedClock clock({kStart, kStart});
        EXPECT_EQ(RowDescription(ShowRow(c.target, TFormatSettings{})), c.description) << c.name;
    }
    // Blue and red of the same text are told apart; the same display gives the same words.
    EXPECT_NE(RowDescription({RowColor::Blue, "00:10"}), RowDescription({RowColor::Red, "00:10"}));
    EXPECT_EQ(OffDescription, "off");
}

// Rows are numbered from 1. The description is passed in as finished words, so "off" can stand
// where the words for a running timer would.
TEST(RowNames, TellTheSevenRowsApart) {
    EXPECT_EQ(SetButtonName(1), "set 1");
    EXPECT_EQ(SetButtonName(7), "set 7");
    EXPECT_EQ(TimerName(3), "timer 3");
    EXPECT_EQ(CheckBoxDescription(3, "00:10 left"), "timer 3, 00:10 left");
    EXPECT_EQ(CheckBoxDescription(5, OffDescription), "timer 5, off");
    EXPECT_EQ(LabelName(3, "00:10 since the target"), "timer 3, 00:10 since the target");
}

// The mark is judged by its weakest contrast. Over the two greys white gets at least about 3.9 and
// black about 3.1, so white is wanted; a white field brings white down to 1, and black takes over.
TEST(FocusMarkColor, StandsOutFromEverythingUnderIt) {
    const struct {
        const char* scheme;
        std::initializer_list<Rgb> under;
        Rgb want;
    } cases[] = {
        {"light", {{239, 239, 239}, {255, 255, 255}, {171, 171, 171}}, {0, 0, 0}},
        {"dark", {{53, 53, 53}, {42, 42, 42}, {38, 38, 38}}, {255, 255, 255}},
        {"grey", {{128, 128, 128}, {91, 91, 91}}, {255, 255, 255}},
        {"grey with a white field", {{128, 128, 128}, {91, 91, 91}, {255, 255, 255}}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        const Rgb mark = FocusMarkColor(c.under);
        EXPECT_EQ(mark, c.want);
        for (const Rgb& colour : c.under)
            EXPECT_GE(ContrastRatio(mark, colour), 3.0);
    }
}

// The ratio is the font height over 12 pixels and not below 1: 21 / 12 is 1.75, and 167 * 1.75 =
// 292.25 gives 292. Zero and NaN count as 1, which the first check below also proves, since NaN
// would fail any comparison.
TEST(FontRatio, ScalesOnlyAboveTheDesignFont) {
    const struct {
        double fontPixels;
        int design, scaled;
    } cases[] = {
        {12, 167, 167},                   // the design's font: the design itself
        {11, 167, 167},                   // smaller: never shrinks
        {0, 283, 283},                    // no font height known
        {kNaN, 283, 283}, {21, 167, 292}, // a 21-pixel message font: 1.75
        {18, 17, 26},                     // 25.5 rounds away from zero
        {24, 283, 566},
    };
    for (const auto& c : cases) {
        EXPECT_GE(FontRatio(c.fontPixels), 1.0) << c.fontPixels;
        EXPECT_EQ(ScaleByFont(c.design, FontRatio(c.fontPixels)), c.scaled) << c.fontPixels;
    }
}

// One weak colour is enough: on black, red reaches 5.25 but blue only about 2.4, so the design
// face is needed.
TEST(LabelFace, TakesTheDesignFaceWhereBlueOrRedFallBelowThreeToOne) {
    const struct {
        const char* name;
        Rgb window;
        bool designFace;
    } cases[] = {
        {"DesignFace", {240, 240, 240}, false},  {"White", {255, 255, 255}, false},
        {"FusionLight", {239, 239, 239}, false}, {"FusionDark", {53, 53, 53}, true},
        {"HighContrastBlack", {0, 0, 0}, true},  {"MidGrey", {128, 128, 128}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NeedsDesignFace(c.window), c.designFace) << c.name;
    // On the face the labels get, both colours and the disabled text keep at least 3:1.
    EXPECT_GE(ContrastRatio(RgbOf(RowColor::Blue), DesignFace), 3.0);
    EXPECT_GE(ContrastRatio(RgbOf(RowColor::Red), DesignFace), 3.0);
    EXPECT_GE(ContrastRatio(DesignDisabledText, DesignFace), 3.0);
    EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio({0, 0, 255}, {53, 53, 53}), 1.43, 0.01);
}

// 0 stands for no row. The caption is matched as text, not parsed as a number, so "03" and "+3"
// are refused.
TEST(RowOfCaption, TakesOnlyTheExactTextsOneToSeven) {
    const struct {
        const char* caption;
        int row;
    } cases[] = {
        {"1", 1},
        {"4", 4},
        {"7", 7},
        {"0", 0},
        {"8", 0},
        {"", 0},
        {"03", 0},
        {" 3", 0},
        {"3 ", 0},
        {"+3", 0},
        {"\xEF\xBC\x93", 0}, // fullwidth 3
        {"10", 0},
        {"-1", 0},
        {"3.0", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowOfCaption(c.caption), c.row) << '"' << c.caption << '"';
}

TEST(StartTarget, ReadsHoursThenTheClockThenMinutes) {
    std::vector<std::string> order;
    // The source and both callbacks write to the same list, which makes the order of the calls
    // visible.
    SetClockSource([&] {
        order.push_back("clock");
        return kStart;
    });
    const DateTime target = StartTarget(
        [&] {
            order.push_back("hours");
            return 1;
        },
        [&] {
            order.push_back("minutes");
            return 30;
        });
    // The source refers to local variables, so it has to go before they do.
    SetClockSource({});
    EXPECT_EQ(order, (std::vector<std::string>{"hours", "clock", "minutes"}));
    EXPECT_EQ(target, kStart + 0.0625);
}

TEST(StartTarget, AddsTheHoursToNowBeforeTheMinutes) {
    const struct {
        const char* name;
        int hours, minutes;
        DateTime now, target;
    } cases[] = {
        {"NothingIsNow", 0, 0, kStart, kStart},
        {"LargestIsAMinuteShortOfADay", 23, 59, kStart, 45367.38299189815},
        // Adding the duration as one sum, or the minutes first, would give 45118.52287033773.
        {"OrderOfTheAdditions", 14, 30, 45117.918703671065, 45118.522870337736},
    };
    for (const auto& c : cases) {
        SetClockSource([&] { return c.now; });
        // Compared bit for bit: the two sums named in the table differ only in the last digits of
        // a double, which a comparison with tolerance would let through.
        EXPECT_EQ(StartTarget([&] { return c.hours; }, [&] { return c.minutes; }), c.target) << c.name;
    }
    SetClockSource({});
}

} // namespace
} // namespace quorvel
