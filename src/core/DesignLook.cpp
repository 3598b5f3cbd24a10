/*
 * Adapts a design to the user's font, screen and colours, keeping no state between calls.
 * FontRatio gives the scale, FittingFontRatio lowers it to suit a work area, and KeepInside finds
 * a position for a frame of known size. The colour choices all rest on ContrastRatio, with
 * FocusMarkColor's black or white feeding both the focus ring and the check box edge.
 */
#include "DesignLook.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

double FontRatio(double fontPixels) {
    // Not a number and below the design both give the design.
    return fontPixels > kDesignFontPixels ? fontPixels / kDesignFontPixels : 1.0;
}

int ScaleByFont(int designPixels, double ratio) {
    // Halves round away from zero: 15 pixels at a ratio of 1.5 give 22.5 and so 23.
    return static_cast<int>(std::lround(designPixels * ratio));
}

double FittingFontRatio(double ratio, PixelSize design, PixelSize frame, PixelSize area) {
    if (!(ratio > 1.0))
        return 1.0;
    const auto fitting = [](int designPixels, int framePixels, int areaPixels, double upTo) {
        if (designPixels <= 0 || areaPixels <= 0)
            return upTo;
        return std::min(upTo, static_cast<double>(areaPixels - framePixels) / designPixels);
    };
    double fitted = fitting(design.width, frame.width, area.width, ratio);
    // The height starts from the width's result, so the tighter limit wins: a 400 by 300 design
    // with a 16 by 39 frame on an 800 by 600 area gets 1.96, then 1.87.
    fitted = fitting(design.height, frame.height, area.height, fitted);
    // What scales by the ratio is rounded to whole pixels: a half pixel more than the area holds is
    // one too many.
    while (fitted > 1.0 &&
           ((area.width > 0 && ScaleByFont(design.width, fitted) + frame.width > area.width) ||
            (area.height > 0 && ScaleByFont(design.height, fitted) + frame.height > area.height)))
        fitted = std::max(1.0, fitted - 1.0 / std::max({design.width, design.height, 1}));
    return std::max(1.0, fitted);
}

WindowPoint KeepInside(WindowPoint at, PixelSize size, const ScreenRect& area) {
    const auto beside = [](std::int64_t start, int length, std::int64_t areaStart, std::int64_t areaEnd) {
        return start >= areaEnd || start + length <= areaStart;
    };
    // A window on another screen is not this area's to keep.
    if (beside(at.left, size.width, area.left, area.right) ||
        beside(at.top, size.height, area.top, area.bottom))
        return at;
    const auto along = [](std::int64_t start, int length, std::int64_t areaStart, std::int64_t areaEnd) {
        // In an area from 0 to 1000, a length of 900 at 300 moves to 100; a length of 1200 would
        // give -200, so the area's start wins.
        return start + length <= areaEnd ? start : std::max(areaStart, areaEnd - length);
    };
    return {static_cast<std::int32_t>(along(at.left, size.width, area.left, area.right)),
            static_cast<std::int32_t>(along(at.top, size.height, area.top, area.bottom))};
}

namespace {

double Luminance(Rgb color) {
    // The weights below apply to linear light, so the sRGB curve is undone first.
    const auto linear = [](unsigned char channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

} // namespace

double ContrastRatio(Rgb a, Rgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The 0.05 keeps the divisor above zero; black against white gives 1.05 / 0.05 = 21, the
    // maximum.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool NeedsDesignFace(Rgb window) {
    return ContrastRatio(RgbOf(RowColor::Blue), window) < kLeastContrast ||
           ContrastRatio(RgbOf(RowColor::Red), window) < kLeastContrast;
}

Rgb FocusMarkColor(std::initializer_list<Rgb> under) {
    const auto least = [under](Rgb mark) {
        // Starting from the maximum, an empty list leaves both marks equal, and the tie gives
        // black.
        double ratio = 21.0;
        for (const Rgb& colour : under)
            ratio = std::min(ratio, ContrastRatio(mark, colour));
        return ratio;
    };
    constexpr Rgb black{0, 0, 0}, white{255, 255, 255};
    return least(black) >= least(white) ? black : white;
}

Rgb FocusRingColor(Rgb text, std::initializer_list<Rgb> under) {
    if (std::ranges::all_of(under,
                            [text](Rgb colour) { return ContrastRatio(text, colour) >= kLeastContrast; }))
        return text;
    return FocusMarkColor(under);
}

Rgb CheckBoxEdgeColor(Rgb window) {
    const Rgb mark = FocusMarkColor({window});
    Rgb best{0, 0, 0};
    double bestRatio = 0;
    for (int level = 0; level <= 255; ++level) {
        const auto channel = static_cast<unsigned char>(level);
        const Rgb grey{channel, channel, channel};
        const double ratio = std::min(ContrastRatio(grey, window), ContrastRatio(grey, mark));
        // The lower of the two contrasts decides, so the winner lies between window and mark: on
        // white, a mid grey at about 4.6:1 to both.
        if (ratio > bestRatio) {
            bestRatio = ratio;
            best = grey;
        }
    }
    return best;
}

} // namespace quorvel
