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

// Where the setting dialog opens, `at` being where its creation put it: there, unless the settings
// file held no position for it at all (`positionMissing`: neither its Top nor its Left, so that `at` is
// its design position) and its frame there (`width` × `height`) would cover part of the main window's
// title bar (the top `mainTitleBar` pixels of `mainFrame`), as it does when a larger font makes both
// windows larger. Then it opens just right of the main window, or else just below it, the first where
// its frame lies wholly on one work area (any place, when no work area is known); when neither does,
// at its left just below the main window's title bar, which so stays in sight. A stored position, even
// Top or Left alone, even one equal to the design's, is the user's: it is kept, whatever it covers.
WindowPoint PlaceClearOf(WindowPoint at, bool positionMissing, int width, int height,
                         const ScreenRect& mainFrame, int mainTitleBar,
                         const std::vector<ScreenRect>& screens);

} // namespace quorvel
