/*
 * Checks where windows open. PlaceWindow keeps a stored corner as long as some part of the title
 * bar, measured from that corner, lies on one of the screens, and otherwise returns the design
 * position. With no usable screen there is nothing to judge by, and the stored corner stays.
 * DialogDefaultPosition instead moves a dialog off the main window's title bar.
 */
#include "WindowPlacement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

namespace quorvel {

void PrintTo(const WindowPoint& point, std::ostream* out) {
    *out << "(" << point.left << ", " << point.top << ")";
}

namespace {

constexpr WindowPoint kDesign{68, 112};
constexpr int kWidth = 167;
constexpr int kTitleBar = 30;

// A 1920 × 1080 monitor with a 40-pixel task bar at its bottom, and to its right a 1280 × 1024 one.
const ScreenRect kLeftScreen{0, 0, 1920, 1040};
// Right and bottom are exclusive: this screen is 3200 - 1920 = 1280 wide, and column 3200 is no
// longer on it.
const ScreenRect kRightScreen{1920, 0, 3200, 1024};
// Has to be defined before kCases, which copies it during start-up in the order of this file.
const std::vector<ScreenRect> kTwoScreens{kLeftScreen, kRightScreen};

struct PlaceCase {
    const char* name;
    WindowPoint stored;
    std::vector<ScreenRect> screens;
    bool kept; // else the design position
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
    *out << c.name;
}

// Adding a width to this leaves the 32-bit range, which the case with the largest coordinates puts
// to the test.
const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// One shared pixel is enough: a left of -166 plus the width 167 ends at 1, so column 0 is covered,
// while -167 ends at 0 and covers nothing. The same holds for rows with -29 and -30. -25536 is
// 40000 - 65536.
const PlaceCase kCases[] = {
    {"Inside", {300, 200}, kTwoScreens, true},
    {"PartlyLeftAndAboveTheOrigin", {-100, -5}, kTwoScreens, true},
    {"LastPixelColumnOnTheScreen", {-kWidth + 1, 200}, kTwoScreens, true},
    {"JustLeftOfTheScreen", {-kWidth, 200}, kTwoScreens, false},
    {"LastPixelRowOfTheTitleBarOnTheScreen", {300, -kTitleBar + 1}, kTwoScreens, true},
    {"TitleBarJustAboveTheScreen", {300, -kTitleBar}, kTwoScreens, false},
    {"TitleBarOnTheWorkAreasLastRow", {300, 1039}, kTwoScreens, true},
    {"TitleBarOnTheTaskBar", {300, 1040}, kTwoScreens, false},
    {"OnTheSecondMonitor", {2500, 600}, kTwoScreens, true},
    {"SecondMonitorUnplugged", {2500, 600}, {kLeftScreen}, false},
    {"AcrossBothMonitors", {1850, 1030}, kTwoScreens, true},
    {"BelowTheShorterMonitor", {2500, 1030}, kTwoScreens, false},
    {"HandEditedTop", {300, 40000}, kTwoScreens, false},
    {"WrappedBySixteenBitCoordinates", {300, -25536}, kTwoScreens, false},
    {"LargestCoordinates", {kMax, kMax}, kTwoScreens, false},
    {"SmallestCoordinates", {kMin, kMin}, kTwoScreens, false},
    {"ScreenWithNegativeCoordinates", {-1200, 100}, {kLeftScreen, {-1280, 0, 0, 1024}}, true},
    {"NoScreenKnown", {300, 40000}, {}, true},
    {"OnlyEmptyScreens", {300, 40000}, {{0, 0, 0, 0}}, true},
};

class PlaceWindowCases : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceWindowCases, KeepsAReachableTitleBarElseTakesTheDesign) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(PlaceWindow(c.stored, kDesign, kWidth, kTitleBar, c.screens), c.kept ? c.stored : kDesign);
}

INSTANTIATE_TEST_SUITE_P(Table, PlaceWindowCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

// A title bar of size 0 would overlap nothing, so the corner counts as a point: column 0 is on the
// screen, -1 is not.
TEST(PlaceWindow, AFrameOfUnknownSizeCountsWithItsCorner) {
    EXPECT_EQ(PlaceWindow({0, 0}, kDesign, 0, 0, kTwoScreens), (WindowPoint{0, 0}));
    EXPECT_EQ(PlaceWindow({-1, 0}, kDesign, 0, 0, kTwoScreens), kDesign);
}

// The places are tried in order: the design's, above, right, below. At height 140 the dialog would
// end at 155, past 150, so it moves up to 150 - 140 = 10. At 532 by 122 there is no room above,
// but 408 + 532 = 940 fits within 1024; a width of 700 would reach 1108, which leaves the place
// below at 142.
TEST(DialogDefaultPosition, KeepsClearOfTheMainWindowsTitleBar) {
    const WindowPoint design{65, 15};
    const ScreenRect screen{0, 0, 1024, 768};
    const struct {
        const char* name;
        int width, height;
        ScreenRect titleBar;
        WindowPoint want;
    } cases[] = {
        {"clear of it at the design's size", 269, 72, {68, 112, 175, 132}, design},
        {"touching it only at its edge", 269, 97, {68, 112, 175, 132}, design},
        {"above it, where there is room", 269, 140, {68, 150, 175, 170}, {65, 10}},
        {"right of it at a large font", 532, 122, {68, 112, 408, 142}, {408, 15}},
        {"below its title bar when nothing else fits", 700, 122, {68, 112, 408, 142}, {65, 142}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DialogDefaultPosition(design, c.width, c.height, c.titleBar, screen), c.want);
    }
}

} // namespace
} // namespace quorvel
