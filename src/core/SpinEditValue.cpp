#include "SpinEditValue.h"

#include "NumberText.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

int SpinEditValue::Value() const {
    // The held value always lies within the int range; the default rounding mode sends halves to even.
    return static_cast<int>(std::nearbyint(value_));
}

bool SpinEditValue::SetMinValue(int value) {
    min_ = value;
    return Change(value_);
}

bool SpinEditValue::SetMaxValue(int value) {
    max_ = value;
    return Change(value_);
}

bool SpinEditValue::SetValue(int value) {
    return Change(value);
}

bool SpinEditValue::FollowText(std::string_view text, const TFormatSettings& settings) {
    const double read = DecimalFromText(text, value_, settings);
    // "nan" reads as a number but names no value to hold.
    if (std::isnan(read))
        return false;
    return Change(read);
}

bool SpinEditValue::Step(int steps) {
    return Change(value_ + static_cast<double>(steps) * increment_);
}

bool SpinEditValue::CanStepUp() const {
    return value_ < max_;
}

bool SpinEditValue::CanStepDown() const {
    return value_ > min_;
}

std::string SpinEditValue::Text() const {
    return IntegerText(Value());
}

bool SpinEditValue::Typable(char32_t c) {
    return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-';
}

int SpinEditValue::KeySteps(StepKey key) {
    switch (key) {
    case StepKey::Up:
        return 1;
    case StepKey::Down:
        return -1;
    case StepKey::PageUp:
        return 10;
    case StepKey::PageDown:
        return -10;
    }
    return 0;
}

int WheelSteps::Add(int delta) {
    if ((delta > 0 && remainder_ < 0) || (delta < 0 && remainder_ > 0))
        remainder_ = 0;
    // The remainder stays below one notch; a delta counts for at most a thousand, so the sum cannot overflow.
    remainder_ += std::clamp(delta, -kNotch * 1000, kNotch * 1000);
    const int steps = remainder_ / kNotch;
    remainder_ -= steps * kNotch;
    return steps;
}

bool SpinEditValue::Change(double value) {
    const double limited = Limited(value);
    if (limited == value_)
        return false;
    value_ = limited;
    return true;
}

double SpinEditValue::Limited(double value) const {
    // The maximum wins over an inverted range, so the value stays within the int range either way.
    return std::min(std::max(value, static_cast<double>(min_)), static_cast<double>(max_));
}

} // namespace quorvel
