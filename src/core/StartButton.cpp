#include "StartButton.h"

#include "RowStart.h"

namespace quorvel {

void StartRow(SettingDialogAccess& dialog, MainWindowAccess& window) {
    const int row = RowOfCaption(dialog.RowCaption());
    if (row != 0) {
        window.Targets()[row - 1] =
            StartTarget([&] { return dialog.HoursValue(); }, [&] { return dialog.MinutesValue(); });
        window.SetChecked(row, true);
    }
    dialog.Hide();
    SaveRowStarted(dialog, window, row);
}

} // namespace quorvel
