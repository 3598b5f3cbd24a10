#pragma once

#include "Clock.h"
#include "WindowContract.h"

#include <functional>
#include <string>
#include <string_view>

namespace quorvel {

struct RunContext;

// The row that "開始" sets: the first of "1" ... "7" that equals the dialog's caption exactly, or 0.
int RowOfCaption(std::string_view caption);

// The target that "開始" gives a row: (hours / 24 + now) + minutes / 1440, reading the hours, then the
// clock, then the minutes, in that order.
DateTime StartTarget(const std::function<int()>& hours, Clock& clock, const std::function<int()>& minutes);

// "開始": the row of the dialog's caption (RowOfCaption) gets its target (StartTarget, on the run's
// clock) and is switched on, which runs its change handler when it was off; a caption of no row changes
// no row. Then the dialog hides, and the run's settings file takes what SaveRowStarted saves.
void StartRow(SettingDialogAccess& dialog, MainWindowAccess& window, RunContext& run);

} // namespace quorvel
