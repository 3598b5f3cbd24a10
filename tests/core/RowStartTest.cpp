#include "RowStart.h"

#include "QuotedText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quorvel {
namespace {

constexpr DateTime kStart = 45366.38368634259; // 2024-03-15 09:12:30.5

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
                         [](const testing::TestParamInfo<CaptionCase>& info) { return info.param.name; });

TEST(RowStartTest, StartTargetReadsHoursThenTheClockThenMinutes) {
    std::vector<std::string> order;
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
    SetClockSource({});
    EXPECT_EQ(order, (std::vector<std::string>{"hours", "clock", "minutes"}));
    EXPECT_EQ(target, kStart + 0.0625);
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

class RowStartTestStartTarget : public testing::TestWithParam<TargetCase> {
protected:
    void TearDown() override { SetClockSource({}); }
};

TEST_P(RowStartTestStartTarget, AddsTheHoursToNowBeforeTheMinutes) {
    const TargetCase& c = GetParam();
    SetClockSource([&] { return c.now; });
    EXPECT_EQ(StartTarget([&] { return c.hours; }, [&] { return c.minutes; }), c.target);
}

INSTANTIATE_TEST_SUITE_P(Table, RowStartTestStartTarget, testing::ValuesIn(kTargetCases),
                         [](const testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

} // namespace
} // namespace quorvel
