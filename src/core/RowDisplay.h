#pragma once

#include "Clock.h"
#include "FormatSettings.h"

#include <string>
#include <string_view>

namespace quorvel {

// The main window's seven timer rows, numbered 1 to 7 on screen.
inline constexpr int kRowCount = 7;

// What a row that is off shows, and what a row shows for a target without a remaining time (not a
// number, or hundreds of millions of years away).
inline constexpr std::string_view kOffCaption = "00:00";
inline constexpr std::string_view kNoTimeCaption = "--:--";

// The two colours of a row's label, as red, green, blue.
enum class RowColor { Blue, Red };
struct Rgb {
    unsigned char red, green, blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
constexpr Rgb RgbOf(RowColor color) {
    return color == RowColor::Blue ? Rgb{0, 0, 255} : Rgb{255, 0, 0};
}

// What one tick shows in a switched-on row.
struct RowDisplay {
    RowColor color;
    std::string caption;
    friend bool operator==(const RowDisplay&, const RowDisplay&) = default;
};

// The tick's rule for a switched-on row: the colour from a first clock reading (blue while it is
// earlier than the target, red from the target on), the caption from a second one, the remaining
// time as "hh:nn". A target that has no remaining time shows kNoTimeCaption in red; nothing is reported.
RowDisplay ShowRow(DateTime target, Clock& clock, const TFormatSettings& settings);

} // namespace quorvel
