#include "RowStart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

constexpr DateTime kStart = 45366.38368634259; // 2024-03-15 09:12:30.5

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
        EXPECT_EQ(StartTarget([&] { return c.hours; }, [&] { return c.minutes; }), c.target) << c.name;
    }
    SetClockSource({});
}

} // namespace
} // namespace quorvel
