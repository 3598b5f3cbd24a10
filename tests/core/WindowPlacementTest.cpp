/*
 * Feeds positions, frames and screens to PlaceWindow and PlaceClearOf and compares the point each
 * returns. The first keeps a stored position while some pixel of the title bar lies on a screen
 * and otherwise gives the design position. The second moves a dialog that has no stored position
 * off another window's title bar. Both tables share the two screens defined near the top, and rows
 * sit exactly at an edge or one pixel past it.
 */
#include "WindowPlacement.h"

#include "RowName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

namespace quorvel {

// gtest finds a PrintTo through the namespace of its argument's type, so this one stands outside
// the unnamed namespace, while those of the case structs stand inside it with their types.
void PrintTo(const WindowPoint& point, std::ostream* out) {
    *out << "(" << point.left << ", " << point.top << ")";
}

namespace {

constexpr WindowPoint kDesign{68, 112};
constexpr int kWidth = 167;
constexpr int kTitleBar = 30;

// A 1920 × 1080 monitor with a 40-pixel task bar at its bottom, and to its right a 1280 × 1024 one.
const ScreenRect kLeftScreen{0, 0, 1920, 1040};
// Right and bottom are one past the last pixel: 1920 + 1280 gives 3200.
const ScreenRect kRightScreen{1920, 0, 3200, 1024};
// Copied into the rows of both tables during static initialization, which follows the order of
// definition, so it must stay above them.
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

const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The title bar spans 167 × 30 pixels from the stored corner. At left -166 it ends at 1 and still
// covers column 0; at -167 it ends at 0 and covers nothing. At 1850, 1030 its first 70 columns lie
// on the left screen, which ends at 1040, though the right one ends at 1024. The top -25536 is
// 40000 - 65536. With no screens, or only empty ones, there is nothing to judge by and the stored
// position stays.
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

class WindowPlacementTestPlaceWindow : public testing::TestWithParam<PlaceCase> {};

TEST_P(WindowPlacementTestPlaceWindow, KeepsAReachableTitleBarElseTakesTheDesign) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(PlaceWindow(c.stored, kDesign, kWidth, kTitleBar, c.screens), c.kept ? c.stored : kDesign);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowPlacementTestPlaceWindow, testing::ValuesIn(kCases),
                         quorvel::test_rows::RowName());

// A size of 0 counts as one pixel: the corner at 0, 0 is on the screen, the one at -1, 0 is not.
TEST(WindowPlacementTest, PlaceWindowCountsAFrameOfUnknownSizeWithItsCorner) {
    EXPECT_EQ(PlaceWindow({0, 0}, kDesign, 0, 0, kTwoScreens), (WindowPoint{0, 0}));
    EXPECT_EQ(PlaceWindow({-1, 0}, kDesign, 0, 0, kTwoScreens), kDesign);
}

// The setting dialog's frame at the design's 65, 15 when a large font makes it 470 × 110, beside a main
// window at 68, 112 of 300 × 520 with a 40-pixel title bar.
constexpr WindowPoint kDialogDesign{65, 15};
// At its design position the dialog covers columns 65 to 534 and rows 15 to 124.
constexpr int kDialogWidth = 470, kDialogHeight = 110;
const ScreenRect kMain{68, 112, 368, 632};

struct ClearCase {
    const char* name;
    WindowPoint at;
    bool positionMissing;
    ScreenRect other;
    std::vector<ScreenRect> screens;
    WindowPoint placed;
    // Last, so that a row can leave it out and get 40.
    int otherTitleBar = 40;
};

void PrintTo(const ClearCase& c, std::ostream* out) {
    *out << c.name;
}

// The places are tried in turn: right of the other window at its top, below it at its left, then
// under its title bar at the dialog's own left. With the other's top at -24, its title bar ends at
// 16 and covers row 15; the place to the right would start above the screen, so the dialog goes
// below, to 68, 496. An edge at kMax + 1 does not fit a 32-bit coordinate, which rules out the
// first two places even with no screen known.
const ClearCase kClearCases[] = {
    {"ClearOfTheOtherStaysAtTheDesign", kDialogDesign, true, {68, 200, 368, 720}, kTwoScreens, kDialogDesign},
    {"TouchingTheOtherIsClear", kDialogDesign, true, {68, 125, 368, 645}, kTwoScreens, kDialogDesign},
    {"CoveringTheTitleBarGoesRightOfTheOther", kDialogDesign, true, kMain, kTwoScreens, {368, 112}},
    // The other's title bar above the dialog's frame, its client area under it.
    {"CoveringOnlyTheOthersClientAreaStays",
     kDialogDesign,
     true,
     {68, -30, 368, 490},
     kTwoScreens,
     kDialogDesign},
    {"TouchingTheTitleBarsBottomStays", kDialogDesign, true, {68, -25, 368, 495}, kTwoScreens, kDialogDesign},
    {"LastPixelRowOfTheTitleBarCoveredMoves",
     kDialogDesign,
     true,
     {68, -24, 368, 496},
     kTwoScreens,
     {68, 496}},
    // A title bar of unknown height still counts with its top pixel row.
    {"TitleBarOfUnknownHeight", kDialogDesign, true, {68, 124, 368, 644}, kTwoScreens, {368, 124}, 0},
    {"NoRoomRightGoesBelow", kDialogDesign, true, {400, 100, 1600, 632}, {kLeftScreen}, {400, 632}},
    {"NoRoomRightNorBelowGoesUnderTheTitleBar",
     kDialogDesign,
     true,
     {0, 0, 700, 1000},
     {{0, 0, 1024, 1040}},
     {65, 40}},
    {"RightOfTheOtherOnTheSecondMonitor", kDialogDesign, true, {0, 0, 1920, 1000}, kTwoScreens, {1920, 0}},
    {"NoScreenKnownGoesRight", kDialogDesign, true, kMain, {}, {368, 112}},
    {"BeyondTheCoordinatesGoesUnderTheTitleBar",
     kDialogDesign,
     true,
     {0, 0, std::int64_t{kMax} + 1, std::int64_t{kMax} + 1},
     {},
     {65, 40}},
    // A stored position is the user's, wherever it is and whatever it covers: the design's own, beside a
    // main window stored at 40, 20 in the Windows program's frame at the default font (175 × 314), or
    // any other.
    {"StoredAtTheDesignStays", kDialogDesign, false, {40, 20, 215, 334}, kTwoScreens, kDialogDesign},
    {"NothingStoredThereGoesRight", kDialogDesign, true, {40, 20, 215, 334}, kTwoScreens, {215, 20}},
    {"StoredOnTheTitleBarStays", {100, 120}, false, kMain, kTwoScreens, {100, 120}},
};

class WindowPlacementTestPlaceClearOf : public testing::TestWithParam<ClearCase> {};

TEST_P(WindowPlacementTestPlaceClearOf, KeepsTheOthersTitleBarInSightWhenNothingIsStored) {
    const ClearCase& c = GetParam();
    EXPECT_EQ(PlaceClearOf(c.at, c.positionMissing, kDialogWidth, kDialogHeight, c.other, c.otherTitleBar,
                           c.screens),
              c.placed);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowPlacementTestPlaceClearOf, testing::ValuesIn(kClearCases),
                         quorvel::test_rows::RowName());

} // namespace
} // namespace quorvel
