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

// Where the dialog stands while no position of its own is stored: at its design position, unless its
// frame (`width` x `height`) would cover the main window's title bar there, as at a large system font.
// Then just above the main window, else just right of it, else just below its title bar: the first
// that lies wholly in the work area `screen`, or the last.
WindowPoint DialogDefaultPosition(WindowPoint design, int width, int height, const ScreenRect& mainTitleBar,
                                  const ScreenRect& screen);

} // namespace quorvel
