#pragma once

#include "Clock.h"

#include <functional>
#include <string_view>

namespace quorvel {

// The row that "開始" sets: the first of "1" ... "7" that equals the dialog's caption exactly, or 0.
int RowOfCaption(std::string_view caption);

// The target that "開始" gives a row: (hours / 24 + now) + minutes / 1440, reading the hours, then the
// clock, then the minutes, in that order.
DateTime StartTarget(const std::function<int()>& hours, const std::function<int()>& minutes);

} // namespace quorvel
