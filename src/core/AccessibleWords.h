#pragma once

#include "RowDisplay.h"

#include <string>
#include <string_view>

namespace quorvel {

// What a screen reader is told about a row, in words that follow the row rule: "hh:nn left" before the
// target, "hh:nn since the target" from it on, "off" for a row that is off. It follows the row's colour
// and caption, but for a row just switched on, which has its words at once and its caption at the next
// tick.
std::string RowDescription(const RowDisplay& shown);
inline constexpr std::string_view kOffDescription = "off";

// Accessible names and descriptions that tell the seven rows apart: the "set" buttons are "set 1" ...
// "set 7"; a row's check box, and the dialog's hours box while it sets the row, say "timer N"; the
// descriptions of the check box and of the "set" button and the time label's name add the row's
// description ("timer 3, 00:10 left", "timer 3, off"), while the label shows only "hh:nn".
std::string SetButtonName(int row);
std::string TimerName(int row);
std::string CheckBoxDescription(int row, std::string_view rowDescription);
std::string SetButtonDescription(int row, std::string_view rowDescription);
std::string LabelName(int row, std::string_view rowDescription);

// The names of the dialog's two boxes, the texts of the labels after them.
inline constexpr std::string_view kHoursName = "時間";
inline constexpr std::string_view kMinutesName = "分";

} // namespace quorvel
