#pragma once

#include <cstdint>
#include <vector>

namespace quorvel {

// A rectangle in screen pixels: left and top inside, right and bottom just outside.
struct ScreenRect {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct WindowPoint {
    std::int32_t left = 0, top = 0;
    friend bool operator==(const WindowPoint&, const WindowPoint&) = default;
};

// Where a window whose stored frame position is `stored` is placed: exactly there when some part of
// its title bar (the frame's top `titleBarHeight` pixels, `frameWidth` wide) lies on one of the
// screens' work areas, negative positions included; at its design position when none does (a monitor
// since unplugged, a hand-edited position, coordinates the window system cannot hold). A width or
// height below one pixel counts as one; empty work areas are ignored, and with none left the stored
// position is kept, as nothing shows it is lost.
WindowPoint PlaceWindow(WindowPoint stored, WindowPoint design, int frameWidth, int titleBarHeight,
                        const std::vector<ScreenRect>& screens);

// Where a window opens when no position is stored for it: at `design`, unless its frame there (`width`
// × `height`) would overlap `other`, the frame of the program's other window (a larger font makes both
// larger); then just right of `other`, or else just below it, the first where the frame lies wholly on
// one work area (any place, when no work area is known); when neither does, at the design's left just
// below `other`'s title bar (its top `otherTitleBar` pixels), which so stays in sight.
WindowPoint PlaceClearOf(WindowPoint design, int width, int height, const ScreenRect& other,
                         int otherTitleBar, const std::vector<ScreenRect>& screens);

} // namespace quorvel
