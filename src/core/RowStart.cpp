#include "RowStart.h"

#include "NumberText.h"
#include "RowDisplay.h"
#include "RunContext.h"

namespace quorvel {

int RowOfCaption(std::string_view caption) {
    for (int row = 1; row <= kRowCount; ++row) {
        if (caption == IntegerText(row))
            return row;
    }
    return 0;
}

DateTime StartTarget(const std::function<int()>& hours, Clock& clock, const std::function<int()>& minutes) {
    const int h = hours();
    const DateTime now = clock.ReadClock();
    const int m = minutes();
    return (h / 24.0 + now) + m / 1440.0;
}

void StartRow(SettingDialogAccess& dialog, MainWindowAccess& window, RunContext& run) {
    const int row = RowOfCaption(dialog.RowCaption());
    if (row != 0) {
        window.Targets()[row - 1] = StartTarget([&] { return dialog.HoursValue(); }, run.clock,
                                                [&] { return dialog.MinutesValue(); });
        window.SetChecked(row, true);
    }
    dialog.Hide();
    SaveRowStarted(dialog, window, row, run);
}

} // namespace quorvel
