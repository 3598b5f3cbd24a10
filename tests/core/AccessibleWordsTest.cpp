/*
 * Pins the exact words that describe a row: a table runs RowDescription over colours and captions,
 * and two plain tests check that the colour alone changes the words and how names and descriptions
 * are put together from a row's number and its words. Whole strings are compared, so a changed
 * space or comma fails.
 */
#include "AccessibleWords.h"

#include "RowName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quorvel {
namespace {

struct DescriptionCase {
    const char* name;
    RowDisplay shown;
    const char* description;
};

void PrintTo(const DescriptionCase& row, std::ostream* out) {
    *out << (row.shown.color == RowColor::Blue ? "blue " : "red ") << row.shown.caption;
}

// The colour picks the wording, not the caption: "00:00" in red already reads "since the target".
// The row without a time is red too, yet it gives "no time" alone, with no "since" after it.
const DescriptionCase kDescriptionCases[] = {
    {"Ahead", {RowColor::Blue, "00:10"}, "00:10 left"},
    {"AtTheTarget", {RowColor::Red, "00:00"}, "00:00 since the target"},
    {"Past", {RowColor::Red, "00:10"}, "00:10 since the target"},
    {"NoTime", {RowColor::Red, std::string(kNoTimeCaption)}, "no time"},
};

class AccessibleWordsTestRowDescription : public testing::TestWithParam<DescriptionCase> {};

TEST_P(AccessibleWordsTestRowDescription, SaysTimeLeftBeforeTheTargetAndTimeSinceFromIt) {
    EXPECT_EQ(RowDescription(GetParam().shown), GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(Table, AccessibleWordsTestRowDescription, testing::ValuesIn(kDescriptionCases),
                         quorvel::test_rows::RowName());

TEST(AccessibleWordsTest, RowDescriptionTellsBlueFromRedOfTheSameText) {
    EXPECT_NE(RowDescription({RowColor::Blue, "00:10"}), RowDescription({RowColor::Red, "00:10"}));
}

TEST(AccessibleWordsTest, RowNamesTellTheSevenRowsApart) {
    EXPECT_EQ(SetButtonName(1), "set 1");
    EXPECT_EQ(SetButtonName(7), "set 7");
    EXPECT_EQ(TimerName(3), "timer 3");
    EXPECT_EQ(CheckBoxDescription(3, "00:10 left"), "timer 3, 00:10 left");
    EXPECT_EQ(CheckBoxDescription(5, kOffDescription), "timer 5, off");
    EXPECT_EQ(LabelName(3, "00:10 since the target"), "timer 3, 00:10 since the target");
    // The "set" button keeps its name and is described by its row's words, as the check box is.
    EXPECT_EQ(SetButtonDescription(5, "00:00 since the target"), "timer 5, 00:00 since the target");
}

} // namespace
} // namespace quorvel
