#include "WindowPlacement.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace quorvel {

// The sums are made in 64 bits, as a stored position near the 32-bit limit plus a width would
// overflow.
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
        // Strict comparison means that touching edges share no pixel. On a screen from 0 to 1920,
        // a title bar starting at 1919 keeps its place; one starting at 1920 does not.
        if (std::max(titleBar.left, screen.left) < std::min(titleBar.right, screen.right) &&
            std::max(titleBar.top, screen.top) < std::min(titleBar.bottom, screen.bottom))
            return stored;
    }
    // Without any screen to measure against, nothing says the stored position is lost.
    return anyScreen ? design : stored;
}

WindowPoint PlaceClearOf(WindowPoint at, bool positionMissing, int width, int height,
                         const ScreenRect& mainFrame, int mainTitleBar,
                         const std::vector<ScreenRect>& screens) {
    if (!positionMissing)
        return at;
    const auto frame = [&](std::int64_t left, std::int64_t top) {
        return ScreenRect{left, top, left + std::max(width, 1), top + std::max(height, 1)};
    };
    const auto overlaps = [](const ScreenRect& a, const ScreenRect& b) {
        return std::max(a.left, b.left) < std::min(a.right, b.right) &&
               std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
    };
    // A title bar whose height is not known yet still counts with its top pixel row.
    const ScreenRect titleBar{mainFrame.left, mainFrame.top, mainFrame.right,
                              mainFrame.top + std::max(mainTitleBar, 1)};
    if (!overlaps(frame(at.left, at.top), titleBar))
        return at;
    const auto fits = [&](const ScreenRect& placed) {
        bool anyScreen = false;
        for (const ScreenRect& screen : screens) {
            if (screen.left >= screen.right || screen.top >= screen.bottom)
                continue;
            anyScreen = true;
            if (placed.left >= screen.left && placed.top >= screen.top && placed.right <= screen.right &&
                placed.bottom <= screen.bottom)
                return true;
        }
        return !anyScreen;
    };
    // Positions are 32-bit: a place beyond them is no place.
    const auto point = [](std::int64_t left, std::int64_t top) -> std::optional<WindowPoint> {
        constexpr auto low = std::numeric_limits<std::int32_t>::min();
        constexpr auto high = std::numeric_limits<std::int32_t>::max();
        if (left < low || left > high || top < low || top > high)
            return std::nullopt;
        return WindowPoint{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top)};
    };
    for (const auto& [left, top] :
         {std::pair{mainFrame.right, mainFrame.top}, std::pair{mainFrame.left, mainFrame.bottom}}) {
        if (fits(frame(left, top)))
            if (const auto placed = point(left, top))
                return *placed;
    }
    return point(at.left, mainFrame.top + std::max(mainTitleBar, 0)).value_or(at);
}

} // namespace quorvel
