#pragma once

#include "FormatSettings.h"

#include <string>
#include <string_view>

namespace quorvel {

// The keys that step a spin edit while it has the focus.
enum class StepKey { Up, Down, PageUp, PageDown };

// The value behind a whole-number spin edit. It is held as a number that a pasted fraction can make
// fractional, always within MinValue ... MaxValue; the text in the box is never corrected.
class SpinEditValue {
public:
    // The value rounded to the nearest whole number, an exact half to the even neighbour.
    int Value() const;
    // The held value itself.
    double Exact() const { return value_; }

    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    int Increment() const { return increment_; }
    // The value is limited to the new range (the maximum wins over an inverted range).
    // Returns whether the value changed, and with it the text the box should show.
    bool SetMinValue(int value);
    bool SetMaxValue(int value);
    void SetIncrement(int value) { increment_ = value; }

    // An assignment from code: limited to the range; when the value does not change, neither does
    // the text. Returns whether the value changed (then the box shows Text()).
    bool SetValue(int value);

    // The box's text changed (typed, pasted, cut): the value becomes the text read as a decimal
    // number with the regional separators, the present value as default, limited to the range. Text
    // that is not a number, and "nan", leave the value as it is. Returns whether the value changed;
    // the text stays as it is.
    bool FollowText(std::string_view text, const TFormatSettings& settings);

    // The arrows and the Up and Down keys: the held value changes by steps times Increment, limited
    // to the range, never wrapping. Returns whether the value changed (then the box shows Text()).
    bool Step(int steps);
    bool CanStepUp() const;
    bool CanStepDown() const;

    // The text the box shows after an assignment or a step: the whole-number value. Writing it is a
    // change of the text like any other, which the box passes to FollowText: after a step from a
    // fraction the held value becomes the whole number shown (2.5, Up: 3.5 shown as "4", then 4).
    std::string Text() const;

    // What typing (keys and an input method's text) may bring into the box: the digits, "+" and "-".
    // Anything else typed is dropped; pasted text and text set by another program come in whole.
    static bool Typable(char32_t c);

    // The steps of a key: one for Up and Down, ten for PageUp and PageDown.
    static int KeySteps(StepKey key);

private:
    bool Change(double value);
    double Limited(double value) const;

    double value_ = 0;
    int min_ = 0;
    int max_ = 100;
    int increment_ = 1;
};

// The steps of the mouse wheel over a spin edit: one a notch of 120 units, up for a positive delta. A
// finer wheel sends parts of a notch, which add up; what is left over waits for the next turn, and a
// turn the other way starts afresh.
class WheelSteps {
public:
    static constexpr int kNotch = 120;
    int Add(int delta);

private:
    int remainder_ = 0;
};

} // namespace quorvel
