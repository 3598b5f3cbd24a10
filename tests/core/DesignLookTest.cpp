#include "DesignLook.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>

namespace quorvel {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FocusMarkColor, StandsOutFromEverythingUnderIt) {
    const struct {
        const char* scheme;
        std::initializer_list<Rgb> under;
        Rgb want;
    } cases[] = {
        {"light", {{239, 239, 239}, {255, 255, 255}, {171, 171, 171}}, {0, 0, 0}},
        {"dark", {{53, 53, 53}, {42, 42, 42}, {38, 38, 38}}, {255, 255, 255}},
        {"grey", {{128, 128, 128}, {91, 91, 91}}, {255, 255, 255}},
        {"grey with a white field", {{128, 128, 128}, {91, 91, 91}, {255, 255, 255}}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        const Rgb mark = FocusMarkColor(c.under);
        EXPECT_EQ(mark, c.want);
        for (const Rgb& colour : c.under)
            EXPECT_GE(ContrastRatio(mark, colour), 3.0);
    }
}

TEST(FontRatio, ScalesOnlyAboveTheDesignFont) {
    const struct {
        double fontPixels;
        int design, scaled;
    } cases[] = {
        {12, 167, 167},                   // the design's font: the design itself
        {11, 167, 167},                   // smaller: never shrinks
        {0, 283, 283},                    // no font height known
        {kNaN, 283, 283}, {21, 167, 292}, // a 21-pixel message font: 1.75
        {18, 17, 26},                     // 25.5 rounds away from zero
        {24, 283, 566},
    };
    for (const auto& c : cases) {
        EXPECT_GE(FontRatio(c.fontPixels), 1.0) << c.fontPixels;
        EXPECT_EQ(ScaleByFont(c.design, FontRatio(c.fontPixels)), c.scaled) << c.fontPixels;
    }
}

TEST(LabelFace, TakesTheDesignFaceWhereBlueOrRedFallBelowThreeToOne) {
    const struct {
        const char* name;
        Rgb window;
        bool designFace;
    } cases[] = {
        {"DesignFace", {240, 240, 240}, false},  {"White", {255, 255, 255}, false},
        {"FusionLight", {239, 239, 239}, false}, {"FusionDark", {53, 53, 53}, true},
        {"HighContrastBlack", {0, 0, 0}, true},  {"MidGrey", {128, 128, 128}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NeedsDesignFace(c.window), c.designFace) << c.name;
    // On the face the labels get, both colours and the disabled text keep at least 3:1.
    EXPECT_GE(ContrastRatio(RgbOf(RowColor::Blue), DesignFace), 3.0);
    EXPECT_GE(ContrastRatio(RgbOf(RowColor::Red), DesignFace), 3.0);
    EXPECT_GE(ContrastRatio(DesignDisabledText, DesignFace), 3.0);
    EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio({0, 0, 255}, {53, 53, 53}), 1.43, 0.01);
}

} // namespace
} // namespace quorvel
