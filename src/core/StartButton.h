#pragma once

#include "SettingsSteps.h"

#include <string>

namespace quorvel {

// What the setting dialog's "開始" needs of the dialog besides its position: the row number it shows,
// the values of its hours and minutes boxes, and hiding it.
class SettingDialogAccess : public WindowPositionAccess {
public:
    virtual std::string RowCaption() const = 0;
    virtual int HoursValue() const = 0;
    virtual int MinutesValue() const = 0;
    virtual void Hide() = 0;

protected:
    ~SettingDialogAccess() = default;
};

// "開始": the row of the dialog's caption (RowOfCaption) gets its target (StartTarget) and is switched on,
// which runs its change handler when it was off; a caption of no row changes no row. Then the dialog
// hides, and the settings file takes what SaveRowStarted saves.
void StartRow(SettingDialogAccess& dialog, MainWindowAccess& window);

} // namespace quorvel
