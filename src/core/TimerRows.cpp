/*
 * Holds the rules of the timer rows that need no window: what a tick shows, what a screen reader
 * is told, how designs scale, which colours stand out and how a start target is computed. A row's
 * display is made first and its description derived from it, and the check box and label texts are
 * then built on that description. The colour decisions all rest on one contrast calculation.
 */
#include "TimerRows.h"

#include "NumberText.h"
#include "RemainingTime.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

RowDisplay ShowRow(DateTime target, const TFormatSettings& settings) {
    // At the exact target time the comparison is false, so the row is already red.
    const RowColor color = ReadClock() < target ? RowColor::Blue : RowColor::Red;
    try {
        return {color, RemainingTimeText(target - ReadClock(), settings)};
    } catch (const EInvalidOp&) {
        // Only a hand-edited file gives such a target; the row says so instead of stopping the tick.
        return {RowColor::Red, std::string(NoTimeCaption)};
    }
}

std::string RowDescription(const RowDisplay& shown) {
    // Tested before the colour, or such a row would be described as time since the target.
    if (shown.caption == NoTimeCaption)
        return "no time";
    return shown.caption + (shown.color == RowColor::Blue ? " left" : " since the target");
}

std::string SetButtonName(int row) {
    return "set " + IntegerText(row);
}

std::string TimerName(int row) {
    return "timer " + IntegerText(row);
}

std::string CheckBoxDescription(int row, std::string_view rowDescription) {
    return TimerName(row) + ", " + std::string(rowDescription);
}

std::string LabelName(int row, std::string_view rowDescription) {
    return CheckBoxDescription(row, rowDescription);
}

double FontRatio(double fontPixels) {
    // Not a number and below the design both give the design.
    return fontPixels > DesignFontPixels ? fontPixels / DesignFontPixels : 1.0;
}

// Rounds to the nearest pixel, halves away from zero: a 15 pixel font gives the ratio 1.25, and 10
// design pixels become 12.5, then 13.
int ScaleByFont(int designPixels, double ratio) {
    return static_cast<int>(std::lround(designPixels * ratio));
}

namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white; the channels must be
// made linear before they are weighted.
double Luminance(Rgb color) {
    const auto linear = [](unsigned char channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

} // namespace

// The order of the colours does not matter. White on black gives 1.05 / 0.05 = 21, the largest
// ratio.
double ContrastRatio(Rgb a, Rgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool NeedsDesignFace(Rgb window) {
    return ContrastRatio(RgbOf(RowColor::Blue), window) < 3.0 ||
           ContrastRatio(RgbOf(RowColor::Red), window) < 3.0;
}

// Each mark is judged by its worst contrast among the colours. A tie goes to black, as does an
// empty list, where both keep 21.
Rgb FocusMarkColor(std::initializer_list<Rgb> under) {
    const auto least = [under](Rgb mark) {
        double ratio = 21.0;
        for (const Rgb& colour : under)
            ratio = std::min(ratio, ContrastRatio(mark, colour));
        return ratio;
    };
    constexpr Rgb black{0, 0, 0}, white{255, 255, 255};
    return least(black) >= least(white) ? black : white;
}

int RowOfCaption(std::string_view caption) {
    for (int row = 1; row <= RowCount; ++row) {
        if (caption == IntegerText(row))
            return row;
    }
    return 0;
}

// Separate statements fix the reading order, which operands of one expression would not guarantee.
// The result is in days: 1 hour 30 minutes adds 0.0625 to the clock reading.
DateTime StartTarget(const std::function<int()>& hours, const std::function<int()>& minutes) {
    const int h = hours();
    const DateTime now = ReadClock();
    const int m = minutes();
    return (h / 24.0 + now) + m / 1440.0;
}

} // namespace quorvel
