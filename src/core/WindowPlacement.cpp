#include "WindowPlacement.h"

#include <algorithm>
#include <cstdint>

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

namespace {

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool Inside(const ScreenRect& inner, const ScreenRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

WindowPoint DialogDefaultPosition(WindowPoint design, int width, int height, const ScreenRect& mainTitleBar,
                                  const ScreenRect& screen) {
    const auto frame = [&](std::int64_t left, std::int64_t top) {
        return ScreenRect{left, top, left + width, top + height};
    };
    if (!Overlap(frame(design.left, design.top), mainTitleBar))
        return design;
    const ScreenRect places[] = {frame(design.left, mainTitleBar.top - height),
                                 frame(mainTitleBar.right, design.top),
                                 frame(design.left, mainTitleBar.bottom)};
    ScreenRect chosen = places[2];
    for (const ScreenRect& place : places) {
        if (Inside(place, screen)) {
            chosen = place;
            break;
        }
    }
    return {static_cast<std::int32_t>(std::clamp<std::int64_t>(chosen.left, INT32_MIN, INT32_MAX)),
            static_cast<std::int32_t>(std::clamp<std::int64_t>(chosen.top, INT32_MIN, INT32_MAX))};
}

} // namespace quorvel
