#pragma once

#include "Clock.h"
#include "FormatSettings.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvel {

// The main window's seven timer rows, numbered 1 to 7 on screen.
inline constexpr int RowCount = 7;

// What a row that is off shows, and what a row shows for a target without a remaining time (not a
// number, or hundreds of millions of years away).
inline constexpr std::string_view OffCaption = "00:00";
inline constexpr std::string_view NoTimeCaption = "--:--";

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
// time as "hh:nn". A target that has no remaining time shows NoTimeCaption in red; nothing is reported.
RowDisplay ShowRow(DateTime target, const TFormatSettings& settings = FormatSettings());

// What a screen reader is told about a row, in words that follow the row rule: "hh:nn left" before the
// target, "hh:nn since the target" from it on, "off" for a row that is off. It changes only when the
// row's colour or caption does.
std::string RowDescription(const RowDisplay& shown);
inline constexpr std::string_view OffDescription = "off";

// Accessible names and descriptions that tell the seven rows apart: the "set" buttons are "set 1" ...
// "set 7"; a row's check box, and the dialog's hours box while it sets the row, say "timer N"; the
// check box's description and the time label's name add the row's description ("timer 3, 00:10 left",
// "timer 3, off"), while the label shows only "hh:nn".
std::string SetButtonName(int row);
std::string TimerName(int row);
std::string CheckBoxDescription(int row, std::string_view rowDescription);
std::string LabelName(int row, std::string_view rowDescription);

// The names of the dialog's two boxes, the texts of the labels after them.
inline constexpr std::string_view HoursName = "時間";
inline constexpr std::string_view MinutesName = "分";

// The designs are drawn for a system font 12 pixels high (9 points at 96 pixels per inch). A larger
// system font scales every position and size of a design by its ratio to that; a smaller one
// changes nothing.
inline constexpr int DesignFontPixels = 12;
double FontRatio(double fontPixels);
int ScaleByFont(int designPixels, double ratio);

// The labels' colours were chosen for a light face colour. Where the window colour gives blue or red
// less than 3:1, the labels draw their own background in that face colour instead.
inline constexpr Rgb DesignFace{240, 240, 240};
// A disabled label's text on that face, at more than 3:1.
inline constexpr Rgb DesignDisabledText{120, 120, 120};
double ContrastRatio(Rgb a, Rgb b);
bool NeedsDesignFace(Rgb window);

// The focused control's focus mark is a band two pixels wide along its edges, each of its pixels black
// or white: the one that contrasts more with every colour it is drawn over (at least 4.5:1 against a
// single colour).
inline constexpr int FocusMarkWidth = 2;
Rgb FocusMarkColor(std::initializer_list<Rgb> under);

// The row that "開始" sets: the first of "1" ... "7" that equals the dialog's caption exactly, or 0.
int RowOfCaption(std::string_view caption);

// The target that "開始" gives a row: (hours / 24 + now) + minutes / 1440, reading the hours, then the
// clock, then the minutes, in that order.
DateTime StartTarget(const std::function<int()>& hours, const std::function<int()>& minutes);

} // namespace quorvel
