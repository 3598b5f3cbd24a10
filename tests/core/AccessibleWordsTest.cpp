#include "AccessibleWords.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(RowDescription, SaysTimeLeftBeforeTheTargetAndTimeSinceFromIt) {
    const struct {
        const char* name;
        RowDisplay shown;
        const char* description;
    } cases[] = {
        {"Ahead", {RowColor::Blue, "00:10"}, "00:10 left"},
        {"AtTheTarget", {RowColor::Red, "00:00"}, "00:00 since the target"},
        {"Past", {RowColor::Red, "00:10"}, "00:10 since the target"},
        {"NoTime", {RowColor::Red, std::string(NoTimeCaption)}, "no time"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowDescription(c.shown), c.description) << c.name;
    // Blue and red of the same text are told apart; the same display gives the same words.
    EXPECT_NE(RowDescription({RowColor::Blue, "00:10"}), RowDescription({RowColor::Red, "00:10"}));
    EXPECT_EQ(OffDescription, "off");
}

TEST(RowNames, TellTheSevenRowsApart) {
    EXPECT_EQ(SetButtonName(1), "set 1");
    EXPECT_EQ(SetButtonName(7), "set 7");
    EXPECT_EQ(TimerName(3), "timer 3");
    EXPECT_EQ(CheckBoxDescription(3, "00:10 left"), "timer 3, 00:10 left");
    EXPECT_EQ(CheckBoxDescription(5, OffDescription), "timer 5, off");
    EXPECT_EQ(LabelName(3, "00:10 since the target"), "timer 3, 00:10 since the target");
}

} // namespace
} // namespace quorvel
