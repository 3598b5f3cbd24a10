/*
 * Checks the colours and sizes worked out for the windows' look: focus marks and rings, check box
 * edges, label faces, scaling by the font, and the place of a scaled window. Each group is a table
 * of rows run through one parameterised test, which compares the result with the wanted value and
 * often also checks the rule behind it, such as a least contrast or a fit on the screen. A plain
 * test at the end checks the fixed colours and the contrast formula itself.
 */
#include "DesignLook.h"

#include "RowName.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <ostream>

namespace quorvel {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The casts make the channels print as numbers; a channel of a character type would come out as a
// character.
void PrintRgb(const Rgb& colour, std::ostream* out) {
    *out << '(' << int(colour.red) << ", " << int(colour.green) << ", " << int(colour.blue) << ')';
}

struct FocusMarkCase {
    const char* name;
    // Holds only a view of its colours, and copying a row does not copy them. The rows must
    // therefore stay in a table of static lifetime; a row built inside a function would outlive
    // its colours once returned.
    std::initializer_list<Rgb> under;
    Rgb want;
};

void PrintTo(const FocusMarkCase& c, std::ostream* out) {
    *out << "under";
    for (const Rgb& colour : c.under) {
        *out << ' ';
        PrintRgb(colour, out);
    }
}

// The mark is judged by its worst contrast. Over greys 128 and 91, white has at least about 3.9:1
// and black only 3.1:1, so white wins. A white field beneath takes white down to 1:1, and black
// wins with the same 3.1:1.
const FocusMarkCase kFocusMarkCases[] = {
    {"Light", {{239, 239, 239}, {255, 255, 255}, {171, 171, 171}}, {0, 0, 0}},
    {"Dark", {{53, 53, 53}, {42, 42, 42}, {38, 38, 38}}, {255, 255, 255}},
    {"Grey", {{128, 128, 128}, {91, 91, 91}}, {255, 255, 255}},
    {"GreyWithAWhiteField", {{128, 128, 128}, {91, 91, 91}, {255, 255, 255}}, {0, 0, 0}},
};

class DesignLookTestFocusMarkColor : public testing::TestWithParam<FocusMarkCase> {};

TEST_P(DesignLookTestFocusMarkColor, StandsOutFromEverythingUnderIt) {
    const FocusMarkCase& c = GetParam();
    const Rgb mark = FocusMarkColor(c.under);
    EXPECT_EQ(mark, c.want);
    for (const Rgb& colour : c.under)
        EXPECT_GE(ContrastRatio(mark, colour), 3.0);
}

INSTANTIATE_TEST_SUITE_P(Table, DesignLookTestFocusMarkColor, testing::ValuesIn(kFocusMarkCases),
                         quorvel::test_rows::RowName());

// The Windows program's focus ring keeps the scheme's text colour wherever that stands out by 3:1 from
// everything under the ring, even where black or white would stand out more.
struct FocusRingCase {
    const char* name;
    Rgb text;
    std::initializer_list<Rgb> under;
    Rgb want;
};

void PrintTo(const FocusRingCase& c, std::ostream* out) {
    *out << c.name;
}

// The rows with greys 90 and 89 enclose the limit: black text has about 3.04:1 on the first and
// 2.998:1 on the second, where white takes over. Over 53 and 240 together neither black nor white
// reaches 3:1 with both; black is wanted because its worst contrast, about 1.7:1, beats white's
// 1.1:1.
const FocusRingCase kFocusRingCases[] = {
    {"LightScheme", {0, 0, 0}, {{240, 240, 240}}, {0, 0, 0}},
    {"HighContrastYellowText", {255, 255, 0}, {{0, 0, 0}}, {255, 255, 0}},
    {"TextJustAboveThreeToOne", {0, 0, 0}, {{90, 90, 90}}, {0, 0, 0}},
    {"TextJustBelowThreeToOne", {0, 0, 0}, {{89, 89, 89}}, {255, 255, 255}},
    {"TextTooFaintOverOneOfTheColours", {255, 255, 255}, {{53, 53, 53}, {240, 240, 240}}, {0, 0, 0}},
    {"GreyTextOnGrey", {128, 128, 128}, {{118, 118, 118}}, {0, 0, 0}},
};

class DesignLookTestFocusRingColor : public testing::TestWithParam<FocusRingCase> {};

TEST_P(DesignLookTestFocusRingColor, IsTheTextColourWhereThatStandsOut) {
    EXPECT_EQ(FocusRingColor(GetParam().text, GetParam().under), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Table, DesignLookTestFocusRingColor, testing::ValuesIn(kFocusRingCases),
                         quorvel::test_rows::RowName());

struct CheckBoxEdgeCase {
    const char* name;
    Rgb window, edge;
    double least; // contrast of the edge with the window, and of a focus mark over it with both
};

void PrintTo(const CheckBoxEdgeCase& c, std::ostream* out) {
    *out << "window ";
    PrintRgb(c.window, out);
}

// The edge has to stand out from two sides, the window and the focus mark drawn over it. On the
// window of grey 160, the edge of grey 85 has about 2.85:1 with the window and 2.82:1 with the
// black mark, so moving it either way would lower one of the two.
const CheckBoxEdgeCase kCheckBoxEdgeCases[] = {
    {"HighContrastBlack", {0, 0, 0}, {117, 117, 117}, 4.5},
    {"FusionDark", {53, 53, 53}, {137, 137, 137}, 3.4},
    // Black marks stand out more from mid-grey than white ones, and no grey between them and the
    // window reaches 3:1 with both: the edge is white.
    {"MidGrey", {128, 128, 128}, {255, 255, 255}, 3.9},
    {"FusionLight", {239, 239, 239}, {113, 113, 113}, 4.2},
    {"White", {255, 255, 255}, {117, 117, 117}, 4.5},
    // No grey has 3:1 with this window and with the focus mark's black: the best there is.
    {"LightGrey", {160, 160, 160}, {85, 85, 85}, 2.8},
};

class DesignLookTestCheckBoxEdge : public testing::TestWithParam<CheckBoxEdgeCase> {};

TEST_P(DesignLookTestCheckBoxEdge, StandsOutFromTheWindowAndFromAFocusMarkOverIt) {
    const CheckBoxEdgeCase& c = GetParam();
    const Rgb edge = CheckBoxEdgeColor(c.window);
    EXPECT_EQ(edge, c.edge);
    EXPECT_GE(ContrastRatio(edge, c.window), c.least);
    // The mark is chosen from both colours because it lies over the edge and the window at once.
    const Rgb mark = FocusMarkColor({edge, c.window});
    EXPECT_GE(ContrastRatio(mark, edge), c.least);
    EXPECT_GE(ContrastRatio(mark, c.window), c.least);
}

INSTANTIATE_TEST_SUITE_P(Table, DesignLookTestCheckBoxEdge, testing::ValuesIn(kCheckBoxEdgeCases),
                         quorvel::test_rows::RowName());

struct FontRatioCase {
    const char* name;
    double fontPixels;
    int design, scaled;
};

void PrintTo(const FontRatioCase& c, std::ostream* out) {
    *out << c.design << " pixels at a " << c.fontPixels << "-pixel font";
}

// The design font is 12 pixels high, so 21 pixels give 21 / 12 = 1.75 and 167 becomes 292.25,
// rounded to 292. A smaller font, a height of 0 and a NaN all count as a ratio of 1.
const FontRatioCase kFontRatioCases[] = {
    {"TheDesignFontGivesTheDesign", 12, 167, 167},
    {"ASmallerFontNeverShrinks", 11, 167, 167},
    {"NoFontHeightKnown", 0, 283, 283},
    {"NotANumber", kNaN, 283, 283},
    {"A21PixelMessageFontIs1Point75", 21, 167, 292},
    {"HalfPixelsRoundAwayFromZero", 18, 17, 26}, // 25.5
    {"TwiceTheDesignFont", 24, 283, 566},
};

class DesignLookTestFontRatio : public testing::TestWithParam<FontRatioCase> {};

TEST_P(DesignLookTestFontRatio, ScalesOnlyAboveTheDesignFont) {
    const FontRatioCase& c = GetParam();
    // Also fails for a NaN ratio, since comparisons with NaN are false.
    EXPECT_GE(FontRatio(c.fontPixels), 1.0);
    EXPECT_EQ(ScaleByFont(c.design, FontRatio(c.fontPixels)), c.scaled);
}

INSTANTIATE_TEST_SUITE_P(Table, DesignLookTestFontRatio, testing::ValuesIn(kFontRatioCases),
                         quorvel::test_rows::RowName());

struct FittingCase {
    const char* name;
    PixelSize screen; // its work area
    double fontPixels;
    PixelSize scaled; // the main window's client area
};

void PrintTo(const FittingCase& c, std::ostream* out) {
    *out << c.fontPixels << "-pixel font on " << c.screen.width << "x" << c.screen.height;
}

// The main window's client area of 167 x 283 design pixels, in a frame 8 pixels wider and 31 higher.
constexpr PixelSize kMainDesign{167, 283}, kFrame{8, 31};

// The frame is taken off the work area before the ratio is capped. On 1024x768 the client area may
// be 768 - 31 = 737 high, so the ratio is 737 / 283 = 2.604 instead of 32 / 12 = 2.667, and the
// width becomes 435. The 400-pixel width leaves 392, a ratio of 392 / 167 = 2.347. The cap does
// not go below 1, and a work area of 0 sets no cap.
const FittingCase kFittingCases[] = {
    {"DesignFontOn1024x768", {1024, 768}, 12, {167, 283}},
    {"ASmallerFontNeverShrinks", {1024, 768}, 11, {167, 283}},
    {"TwiceTheDesignFontFits1024x768", {1024, 768}, 24, {334, 566}},
    // 24 points at 96 pixels per inch: 2.67 times the design would be 755 high.
    {"24PointsOn1024x768FillTheHeight", {1024, 768}, 32, {435, 737}},
    {"24PointsOn1920x1080Fit", {1920, 1080}, 32, {445, 755}},
    {"24PointsOn800x600", {800, 600}, 32, {336, 569}},
    {"AWorkAreaShorterThanTheDesignKeepsTheDesign", {1024, 240}, 32, {167, 283}},
    {"ANarrowWorkAreaCapsByTheWidth", {400, 2000}, 32, {392, 664}},
    {"NoScreenKnown", {0, 0}, 32, {445, 755}},
};

class DesignLookTestFitting : public testing::TestWithParam<FittingCase> {};

TEST_P(DesignLookTestFitting, ScalesByTheFontAsFarAsTheWorkAreaHoldsTheWindow) {
    const FittingCase& c = GetParam();
    const double ratio = FittingFontRatio(FontRatio(c.fontPixels), kMainDesign, kFrame, c.screen);
    EXPECT_GE(ratio, 1.0);
    EXPECT_LE(ratio, FontRatio(c.fontPixels));
    const PixelSize scaled{ScaleByFont(kMainDesign.width, ratio), ScaleByFont(kMainDesign.height, ratio)};
    EXPECT_EQ(scaled, c.scaled);
    // At a ratio of 1 the window may be larger than the work area, as the design size is the
    // least, and without a known screen there is nothing to fit into.
    if (ratio > 1.0 && c.screen.width > 0) {
        EXPECT_LE(scaled.width + kFrame.width, c.screen.width);
        EXPECT_LE(scaled.height + kFrame.height, c.screen.height);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DesignLookTestFitting, testing::ValuesIn(kFittingCases),
                         quorvel::test_rows::RowName());

struct KeepInsideCase {
    const char* name;
    WindowPoint at;
    PixelSize size;
    WindowPoint want;
};

void PrintTo(const KeepInsideCase& c, std::ostream* out) {
    *out << c.size.width << "x" << c.size.height << " at " << c.at.left << "," << c.at.top;
}

// A 1024 x 768 screen whose work area ends above a 32-pixel panel.
constexpr ScreenRect kWorkArea{0, 0, 1024, 736};

// A window is moved just to the edge it crosses: 1024 - 443 = 581 from the left, or 736 - 736 = 0
// from the top. Ending exactly on the edge, 112 + 624 = 736, is still inside. The rows whose
// corner already lies outside the area, at top -10 or left 1100, are left where they are.
const KeepInsideCase kKeepInsideCases[] = {
    {"Inside", {68, 112}, {175, 314}, {68, 112}},
    {"EndingOnTheLastRow", {68, 112}, {175, 624}, {68, 112}},
    {"BelowTheBottomMovesUp", {68, 112}, {443, 736}, {68, 0}},
    {"PastTheRightMovesLeft", {900, 20}, {443, 600}, {581, 20}},
    {"LargerThanTheAreaStartsAtItsCorner", {68, 112}, {1100, 800}, {0, 0}},
    {"PartlyAboveTheAreaStays", {68, -10}, {443, 600}, {68, -10}},
    {"OnAnotherScreenStays", {1100, 112}, {443, 736}, {1100, 112}},
};

class DesignLookTestKeepInside : public testing::TestWithParam<KeepInsideCase> {};

TEST_P(DesignLookTestKeepInside, MovesAScaledWindowJustSoFarThatItShows) {
    const KeepInsideCase& c = GetParam();
    EXPECT_EQ(KeepInside(c.at, c.size, kWorkArea), c.want);
}

INSTANTIATE_TEST_SUITE_P(Table, DesignLookTestKeepInside, testing::ValuesIn(kKeepInsideCases),
                         quorvel::test_rows::RowName());

struct LabelFaceCase {
    const char* name;
    Rgb window;
    bool designFace;
};

void PrintTo(const LabelFaceCase& c, std::ostream* out) {
    *out << "window ";
    PrintRgb(c.window, out);
}

// The light windows keep their own face; the middle grey already needs the design face, as the
// dark ones do.
const LabelFaceCase kLabelFaceCases[] = {
    {"DesignFace", {240, 240, 240}, false},  {"White", {255, 255, 255}, false},
    {"FusionLight", {239, 239, 239}, false}, {"FusionDark", {53, 53, 53}, true},
    {"HighContrastBlack", {0, 0, 0}, true},  {"MidGrey", {128, 128, 128}, true},
};

class DesignLookTestLabelFace : public testing::TestWithParam<LabelFaceCase> {};

TEST_P(DesignLookTestLabelFace, TakesTheDesignFaceWhereBlueOrRedFallBelowThreeToOne) {
    EXPECT_EQ(NeedsDesignFace(GetParam().window), GetParam().designFace);
}

INSTANTIATE_TEST_SUITE_P(Table, DesignLookTestLabelFace, testing::ValuesIn(kLabelFaceCases),
                         quorvel::test_rows::RowName());

// The design face is the fallback for windows on which the row colours are too faint, so it must
// itself give both of them, and the disabled text, enough contrast.
TEST(DesignLookTest, OnTheDesignFaceBothColoursAndTheDisabledTextKeepThreeToOne) {
    EXPECT_GE(ContrastRatio(RgbOf(RowColor::Blue), kDesignFace), 3.0);
    EXPECT_GE(ContrastRatio(RgbOf(RowColor::Red), kDesignFace), 3.0);
    EXPECT_GE(ContrastRatio(kDesignDisabledText, kDesignFace), 3.0);
    // The two ends of the scale: (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    // Pure blue on the dark window has a luminance of 0.0722 against 0.0356, so (0.0722 + 0.05) /
    // (0.0356 + 0.05) = 1.43, far below 3:1.
    EXPECT_NEAR(ContrastRatio({0, 0, 255}, {53, 53, 53}), 1.43, 0.01);
}

} // namespace
} // namespace quorvel
