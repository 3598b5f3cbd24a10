#pragma once

#include "RowDisplay.h"
#include "WindowPlacement.h"

#include <initializer_list>

namespace quorvel {

// The designs are drawn for a system font 12 pixels high (9 points at 96 pixels per inch). A larger
// system font scales every position and size of a design by its ratio to that; a smaller one
// changes nothing.
inline constexpr int kDesignFontPixels = 12;
double FontRatio(double fontPixels);
int ScaleByFont(int designPixels, double ratio);

struct PixelSize {
    int width = 0, height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The ratio a window is scaled by: `ratio`, lowered where the window so scaled would not fit in `area`,
// the work area of its screen, to the largest at which it fits, but never below 1 (a design larger
// than the work area stays as designed). The window is its client area of `design` pixels, which
// scales, inside a frame that adds `frame` pixels, which does not. An empty area (no screen known)
// lowers nothing.
double FittingFontRatio(double ratio, PixelSize design, PixelSize frame, PixelSize area);

// Where a window that a larger font scaled up stands, so that all of it shows: at `at` (its frame's
// top-left corner), moved up and left just so far that its frame of `size` ends inside `area`, the
// work area it stands on, and never above or left of that area's top-left corner. A window that lies
// wholly inside, or beside the area, stays where it is.
WindowPoint KeepInside(WindowPoint at, PixelSize size, const ScreenRect& area);

// The labels' colours were chosen for a light face colour. Where the window colour gives blue or red
// less than 3:1, the labels draw their own background in that face colour instead.
inline constexpr Rgb kDesignFace{240, 240, 240};
// A disabled label's text on that face, at more than 3:1.
inline constexpr Rgb kDesignDisabledText{120, 120, 120};
double ContrastRatio(Rgb a, Rgb b);
// The contrast that the labels' large text and the focus rings need with what they are drawn on.
inline constexpr double kLeastContrast = 3.0;
bool NeedsDesignFace(Rgb window);

// The focused control's focus mark is a band two pixels wide along its edges, each of its pixels black
// or white: the one that contrasts more with every colour it is drawn over (at least 4.5:1 against a
// single colour).
inline constexpr int kFocusMarkWidth = 2;
Rgb FocusMarkColor(std::initializer_list<Rgb> under);
// The Windows program's focus ring is drawn in the scheme's text colour where that has kLeastContrast
// with every colour the ring lies on, and in FocusMarkColor(under) where it has not.
Rgb FocusRingColor(Rgb text, std::initializer_list<Rgb> under);

// An unchecked check box shows no more than its square, so the square's edge (a line one design pixel
// wide) must stand out from the window, at 3:1 or more wherever that can be had. It is drawn in the
// grey that stands out most from both the window and the focus mark's colour on that window: a focus
// mark drawn over the edge then stands out from it as well.
Rgb CheckBoxEdgeColor(Rgb window);

} // namespace quorvel
