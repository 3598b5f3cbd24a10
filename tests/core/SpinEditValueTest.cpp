/*
 * Checks the number behind a spin box: how text, steps, assignments and range changes move it, and
 * when a call reports a change. The tables turn each row into a test of its own, while the plain
 * tests follow call sequences that need checks in between. Much rests on one distinction: the box
 * holds an exact, possibly fractional number that steps and limits work on, while Value() and
 * Text() give it rounded to a whole number. The typing filter is checked without a box, and so is
 * the wheel, which turns deltas into step counts and keeps a remainder between calls.
 */
#include "SpinEditValue.h"

#include "QuotedText.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ios>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// One change of the box: its text replaced (typed, pasted, cut), or a step of the arrows or keys.
struct Change {
    // Null alone marks a step. An empty string is still a text change, so Text("", false) goes to
    // FollowText.
    const char* text = nullptr; // else a step
    int steps = 0;
    bool changed; // what the call returns
};

Change Text(const char* text, bool changed) {
    return {text, 0, changed};
}
Change Step(int steps, bool changed) {
    return {nullptr, steps, changed};
}

// One row: the box starts at startValue within 0 to maxValue, takes the changes in order, and is
// compared with the expected numbers after the last one.
struct ValueCase {
    const char* name;
    int maxValue; // 23: the hours box, 59: the minutes box
    int startValue;
    std::vector<Change> changes;
    // The number held, fraction included. The value below is this rounded, with halves going to
    // the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    double exact;
    int value;
    // Last and defaulted, so that rows can leave it out. With the settings given in two rows
    // below, "2,5" reads as 2.5 and "2.5" is refused.
    TFormatSettings settings = {};
};

// Limits apply to what is held, not just to what is shown. "99" is held as 23, so a step up
// changes nothing and a step down gives 22 at once. From 22.6 a step up would reach 23.6 and ends
// on 23.
const ValueCase kCases[] = {
    {"TypedAboveTheRangeIsLimited", 23, 0, {Text("99", true)}, 23, 23},
    {"MinutesBeyondTheRangeDoNotCarry", 59, 0, {Text("75", true)}, 59, 59},
    {"NegativeIsLimitedToZero", 23, 7, {Text("-5", true)}, 0, 0},
    {"EmptyBoxKeepsTheValue", 23, 7, {Text("", false)}, 7, 7},
    {"LoneSignKeepsTheValue", 23, 7, {Text("-", false)}, 7, 7},
    {"PlusSign", 23, 0, {Text("+7", true)}, 7, 7},
    {"PastedHalfRoundsDownToEven", 23, 0, {Text("2.5", true)}, 2.5, 2},
    {"PastedHalfRoundsUpToEven", 23, 0, {Text("3.5", true)}, 3.5, 4},
    {"PastedFractionRoundsToNearest", 59, 0, {Text("7.51", true)}, 7.51, 8},
    {"ExponentForm", 23, 0, {Text("1e1", true)}, 10, 10},
    {"NanKeepsTheValue", 23, 7, {Text("nan", false)}, 7, 7},
    {"SignedNanKeepsTheValue", 23, 7, {Text("-NaN", false)}, 7, 7},
    {"LettersKeepTheValue", 23, 7, {Text("abc", false)}, 7, 7},
    {"InfinityIsLimited", 23, 7, {Text("inf", true)}, 23, 23},
    {"RegionalDecimalSeparator", 23, 0, {Text("2,5", true)}, 2.5, 2, {'.', ',', ':'}},
    {"OtherDecimalSeparatorRefused", 23, 7, {Text("2.5", false)}, 7, 7, {'.', ',', ':'}},
    {"SameValueAgainChangesNothing", 23, 5, {Text("5", false), Text("05", false)}, 5, 5},
    {"UpStepsFromTheHeldFraction", 23, 0, {Text("2.5", true), Step(1, true)}, 3.5, 4},
    {"DownStepsFromTheHeldFraction", 23, 0, {Text("2.5", true), Step(-1, true)}, 1.5, 2},
    {"UpStopsAtTheTop", 23, 22, {Step(1, true), Step(1, false)}, 23, 23},
    {"DownStopsAtZero", 23, 1, {Step(-1, true), Step(-1, false)}, 0, 0},
    {"StepsNeverWrap", 59, 58, {Step(5, true)}, 59, 59},
    {"UpAfterALimitedTextChangesNothing", 23, 0, {Text("99", true), Step(1, false), Step(-1, true)}, 22, 22},
    {"StepAcrossTheTopFromAFraction", 23, 0, {Text("22.6", true), Step(1, true)}, 23, 23},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would show the row as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* out) {
    *out << c.name;
}

class SpinEditValueTestChanges : public testing::TestWithParam<ValueCase> {};

TEST_P(SpinEditValueTestChanges, FollowsTextAndSteps) {
    const ValueCase& c = GetParam();
    SpinEditValue spin;
    spin.SetMaxValue(c.maxValue);
    spin.SetValue(c.startValue);
    for (const Change& change : c.changes) {
        const bool changed = change.text ? spin.FollowText(change.text, c.settings) : spin.Step(change.steps);
        // EXPECT rather than ASSERT lets the remaining changes run after a mismatch, so the final
        // numbers are reported too.
        EXPECT_EQ(changed, change.changed) << (change.text ? change.text : "step");
    }
    // An exact comparison of doubles: "7.51" has to parse to the same double as the literal 7.51,
    // and sums such as 2.5 + 1 have no rounding error in binary.
    EXPECT_EQ(spin.Exact(), c.exact);
    EXPECT_EQ(spin.Value(), c.value);
    EXPECT_EQ(spin.Text(), std::to_string(c.value));
}

INSTANTIATE_TEST_SUITE_P(Table, SpinEditValueTestChanges, testing::ValuesIn(kCases),
                         quorvel::test_rows::RowName());

TEST(SpinEditValueTest, StartsAtZeroInZeroToAHundredByOne) {
    const SpinEditValue spin;
    EXPECT_EQ(spin.Value(), 0);
    EXPECT_EQ(spin.Text(), "0");
    EXPECT_EQ(spin.MinValue(), 0);
    EXPECT_EQ(spin.MaxValue(), 100);
    EXPECT_EQ(spin.Increment(), 1);
}

TEST(SpinEditValueTest, AssignmentIsLimitedAndAnUnchangedValueReportsNoChange) {
    SpinEditValue spin;
    spin.SetMaxValue(23);
    EXPECT_FALSE(spin.SetValue(0)); // the box keeps whatever text it shows
    EXPECT_TRUE(spin.SetValue(5));
    EXPECT_FALSE(spin.SetValue(5));
    EXPECT_TRUE(spin.SetValue(99));
    EXPECT_EQ(spin.Value(), 23);
    EXPECT_FALSE(spin.SetValue(40)); // limited to the value it already has
    EXPECT_TRUE(spin.SetValue(-1));
    EXPECT_EQ(spin.Value(), 0);

    // A held fraction is replaced by an assignment of its rounded value.
    spin.FollowText("2.5", TFormatSettings{});
    // Value() is already 2 here, but the held number is 2.5, so the assignment counts as a change.
    EXPECT_TRUE(spin.SetValue(2));
    EXPECT_EQ(spin.Exact(), 2);
}

TEST(SpinEditValueTest, ANewRangeLimitsTheValueAndTheMaximumWinsOverAnInvertedOne) {
    SpinEditValue spin;
    spin.SetValue(40);
    EXPECT_TRUE(spin.SetMaxValue(23));
    EXPECT_EQ(spin.Value(), 23);
    // Widening the range leaves the held 23 alone.
    EXPECT_FALSE(spin.SetMaxValue(30));
    EXPECT_TRUE(spin.SetMinValue(25));
    EXPECT_EQ(spin.Value(), 25);
    // The minimum of 50 now lies above the maximum of 30, and the value lands on 30. It is then
    // the only value possible: steps are refused both ways, and "40" is limited to 30 again.
    EXPECT_TRUE(spin.SetMinValue(50));
    EXPECT_EQ(spin.Value(), 30);
    EXPECT_FALSE(spin.CanStepUp());
    EXPECT_FALSE(spin.CanStepDown());
    EXPECT_FALSE(spin.FollowText("40", TFormatSettings{}));
    EXPECT_FALSE(spin.Step(1));
}

TEST(SpinEditValueTest, IncrementSetsTheStep) {
    SpinEditValue spin;
    spin.SetIncrement(5);
    EXPECT_TRUE(spin.Step(2));
    EXPECT_EQ(spin.Value(), 10);
    // 10 - 3 * 5 is -5, limited to 0. The call still reports a change because the value moved.
    EXPECT_TRUE(spin.Step(-3));
    EXPECT_EQ(spin.Value(), 0);
}

// The box rewrites its text after a step and follows its own text: the next step goes on from the
// whole number shown, so that every Up changes what the box shows.
TEST(SpinEditValueTest, AStepFromAFractionEndsOnTheWholeNumberShown) {
    SpinEditValue spin;
    spin.SetMaxValue(23);
    spin.FollowText("2.5", TFormatSettings{});
    ASSERT_TRUE(spin.Step(1));
    EXPECT_EQ(spin.Text(), "4");
    // The held 3.5 becomes the shown 4, which counts as a change. Without this call the next step
    // would give 4.5, which rounds to 4 again, and the box would seem stuck.
    EXPECT_TRUE(spin.FollowText(spin.Text(), TFormatSettings{}));
    EXPECT_EQ(spin.Exact(), 4);
    ASSERT_TRUE(spin.Step(1));
    EXPECT_EQ(spin.Text(), "5");
}

struct OfferCase {
    const char* name;
    const char* text;
    bool up, down;
};

void PrintTo(const OfferCase& c, std::ostream* out) {
    *out << test_text::Quoted(c.text);
}

// 22.6 shows as 23 and 0.4 as 0, yet both directions stay open, because the held number has not
// reached the limit.
const OfferCase kOfferCases[] = {
    {"Zero", "0", true, false},
    {"Inside", "12", true, true},
    {"Top", "23", false, true},
    {"FractionBelowTheTop", "22.6", true, true},
    {"FractionAboveZero", "0.4", true, true},
    {"TopWithADecimalPoint", "23.0", false, true},
};

class SpinEditValueTestOfferedSteps : public testing::TestWithParam<OfferCase> {};

TEST_P(SpinEditValueTestOfferedSteps, FollowTheHeldValueAgainstTheLimits) {
    const OfferCase& c = GetParam();
    SpinEditValue spin;
    spin.SetMaxValue(23);
    // Starting away from 0 makes the "Zero" row prove something: a new box already holds 0 and
    // would pass even if the text were ignored.
    spin.SetValue(7);
    spin.FollowText(c.text, TFormatSettings{});
    EXPECT_EQ(spin.CanStepUp(), c.up);
    EXPECT_EQ(spin.CanStepDown(), c.down);
}

INSTANTIATE_TEST_SUITE_P(Table, SpinEditValueTestOfferedSteps, testing::ValuesIn(kOfferCases),
                         quorvel::test_rows::RowName());

struct TypingCase {
    const char* name;
    char32_t character;
    bool typable;
};

// The cast makes the stream print a number, as in U+FF11. C++20 deletes the insertion of a
// char32_t into a char stream.
void PrintTo(const TypingCase& c, std::ostream* out) {
    *out << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(c.character);
}

// Slash and colon are the neighbours of '0' and '9' in ASCII, so they catch a digit range that is
// off by one. Point and 'e' cannot be typed, although FollowText accepts them in text such as
// "2.5" and "1e1".
const TypingCase kTypingCases[] = {
    {"Zero", U'0', true},
    {"Five", U'5', true},
    {"Nine", U'9', true},
    {"Plus", U'+', true},
    {"Minus", U'-', true},
    // Full-width digits from an input method, separators, letters, spaces, control characters.
    {"FullWidthOne", U'\uFF11', false},
    {"FullWidthPlus", U'\uFF0B', false},
    {"ArabicIndicOne", U'\u0661', false},
    {"Point", U'.', false},
    {"Comma", U',', false},
    {"LetterE", U'e', false},
    {"Space", U' ', false},
    {"Tab", U'\t', false},
    {"Slash", U'/', false},
    {"Colon", U':', false},
    {"Nul", U'\0', false},
};

class SpinEditValueTestTyping : public testing::TestWithParam<TypingCase> {};

TEST_P(SpinEditValueTestTyping, KeepsOnlyDigitsAndSigns) {
    EXPECT_EQ(SpinEditValue::Typable(GetParam().character), GetParam().typable);
}

INSTANTIATE_TEST_SUITE_P(Table, SpinEditValueTestTyping, testing::ValuesIn(kTypingCases),
                         quorvel::test_rows::RowName());

TEST(SpinEditValueTest, KeysStepByOneAndPagesByTen) {
    SpinEditValue spin;
    spin.SetMaxValue(59);
    ASSERT_TRUE(spin.Step(SpinEditValue::KeySteps(StepKey::PageUp)));
    EXPECT_EQ(spin.Value(), 10);
    ASSERT_TRUE(spin.Step(SpinEditValue::KeySteps(StepKey::Up)));
    EXPECT_EQ(spin.Value(), 11);
    ASSERT_TRUE(spin.Step(SpinEditValue::KeySteps(StepKey::PageDown)));
    EXPECT_EQ(spin.Value(), 1);
    // 1 - 10 is limited to 0 and still counts as a change; the Down after it finds the value at 0
    // and does not.
    ASSERT_TRUE(spin.Step(SpinEditValue::KeySteps(StepKey::PageDown)));
    EXPECT_EQ(spin.Value(), 0);
    EXPECT_FALSE(spin.Step(SpinEditValue::KeySteps(StepKey::Down)));
}

struct WheelCase {
    const char* name;
    std::vector<int> deltas;
    std::vector<int> steps; // after each delta
};

void PrintTo(const WheelCase& c, std::ostream* out) {
    *out << "deltas";
    for (int delta : c.deltas)
        *out << ' ' << delta;
}

// A step takes 120 units, and what is left waits for the next delta: 200 gives one step and keeps
// 80, and 40 more completes another. Turning back drops what is left: after 100, the deltas -30
// and -90 make -120 and so one step down, where a kept 100 would leave -20 and no step. One call
// gives at most 1000 steps either way in the last row.
const WheelCase kWheelCases[] = {
    {"NotchesUpAndDown", {120, 120, -120}, {1, 1, -1}},
    {"SeveralNotchesInOneMessage", {360, -240}, {3, -2}},
    {"FinerWheelAddsUp", {40, 40, 40, 60, 60}, {0, 0, 1, 0, 1}},
    {"TurnBackDropsTheRemainder", {100, -30, -90}, {0, 0, -1}},
    {"RemainderCarriesOver", {200, 40}, {1, 1}},
    {"HugeDeltaDoesNotOverflow", {INT_MAX, INT_MAX, INT_MIN}, {1000, 1000, -1000}},
};

class SpinEditValueTestWheel : public testing::TestWithParam<WheelCase> {};

TEST_P(SpinEditValueTestWheel, StepsANotchAtATime) {
    // One object takes all the deltas of a row, since the remainder has to survive from one Add to
    // the next.
    WheelSteps wheel;
    std::vector<int> steps;
    for (int delta : GetParam().deltas)
        steps.push_back(wheel.Add(delta));
    EXPECT_EQ(steps, GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Table, SpinEditValueTestWheel, testing::ValuesIn(kWheelCases),
                         quorvel::test_rows::RowName());

} // namespace
} // namespace quorvel
