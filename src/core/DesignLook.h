#pragma once

#include "RowDisplay.h"

#include <initializer_list>

namespace quorvel {

// The designs are drawn for a system font 12 pixels high (9 points at 96 pixels per inch). A larger
// system font scales every position and size of a design by its ratio to that; a smaller one
// changes nothing.
inline constexpr int kDesignFontPixels = 12;
double FontRatio(double fontPixels);
int ScaleByFont(int designPixels, double ratio);

// The labels' colours were chosen for a light face colour. Where the window colour gives blue or red
// less than 3:1, the labels draw their own background in that face colour instead.
inline constexpr Rgb kDesignFace{240, 240, 240};
// A disabled label's text on that face, at more than 3:1.
inline constexpr Rgb kDesignDisabledText{120, 120, 120};
double ContrastRatio(Rgb a, Rgb b);
bool NeedsDesignFace(Rgb window);

// The focused control's focus mark is a band two pixels wide along its edges, each of its pixels black
// or white: the one that contrasts more with every colour it is drawn over (at least 4.5:1 against a
// single colour).
inline constexpr int kFocusMarkWidth = 2;
Rgb FocusMarkColor(std::initializer_list<Rgb> under);

// An unchecked check box shows no more than its square, so the square's edge (a line one design pixel
// wide) must stand out from the window, at 3:1 or more wherever that can be had. It is drawn in the
// grey that stands out most from both the window and the focus mark's colour on that window: a focus
// mark drawn over the edge then stands out from it as well.
Rgb CheckBoxEdgeColor(Rgb window);

} // namespace quorvel
