#include "WindowPlacement.h"

#include <algorithm>

namespace quorvel {

WindowPoint PlaceWindow(WindowPoint stored, WindowPoint design, int frameWidth, int titleBarHeight,
                        const std::vector<ScreenRect>& screens) {
    // A frame whose measures are not known yet still counts with its top-left pixel.
    const ScreenRect titleBar{stored.left, stored.top, std::int64_t{stored.left} + std::max(frameWidth, 1),
                              std::int64_t{stored.top} + std::max(titleBarHeight, 1)};
    bool anyScreen = false;
    for (const ScreenRect& screen : screens) {
        if (screen.left >= screen.right || screen.top >= screen.bottom)
            continue;
        anyScreen = true;
        if (std::max(titleBar.left, screen.left) < std::min(titleBar.right, screen.right) &&
            std::max(titleBar.top, screen.top) < std::min(titleBar.bottom, screen.bottom))
            return stored;
    }
    // Without any screen to measure against, nothing says the stored position is lost.
    return anyScreen ? design : stored;
}

} // namespace quorvel
