#include "DesignLook.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

double FontRatio(double fontPixels) {
    // Not a number and below the design both give the design.
    return fontPixels > kDesignFontPixels ? fontPixels / kDesignFontPixels : 1.0;
}

int ScaleByFont(int designPixels, double ratio) {
    return static_cast<int>(std::lround(designPixels * ratio));
}

namespace {

double Luminance(Rgb color) {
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
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool NeedsDesignFace(Rgb window) {
    return ContrastRatio(RgbOf(RowColor::Blue), window) < 3.0 ||
           ContrastRatio(RgbOf(RowColor::Red), window) < 3.0;
}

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

Rgb CheckBoxEdgeColor(Rgb window) {
    const Rgb mark = FocusMarkColor({window});
    Rgb best{0, 0, 0};
    double bestRatio = 0;
    for (int level = 0; level <= 255; ++level) {
        const auto channel = static_cast<unsigned char>(level);
        const Rgb grey{channel, channel, channel};
        const double ratio = std::min(ContrastRatio(grey, window), ContrastRatio(grey, mark));
        if (ratio > bestRatio) {
            bestRatio = ratio;
            best = grey;
        }
    }
    return best;
}

} // namespace quorvel
