#include "SettingsSteps.h"

#include "NumberText.h"
#include "SettingsDocument.h"
#include "SettingsFile.h"

namespace quorvel {

void LoadMainWindowSettings(MainWindowAccess& window) {
    const SettingsDocument ini = SettingsDocument::Open(SettingsFileOfThisRun());
    window.SetTop(ini.ReadInteger("Form1", "Top", MainWindowDesignPosition.top));
    window.SetLeft(ini.ReadInteger("Form1", "Left", MainWindowDesignPosition.left));
    for (int k = 0; k < RowCount; ++k) {
        const DateTime now = ReadClock();
        window.Targets()[k] = ini.ReadDateTime("SetTime", IntegerText(k), now);
    }
    for (int row = 1; row <= RowCount; ++row)
        window.SetChecked(row, ini.ReadBool("TimerEn", IntegerText(row), false));
}

void LoadSettingDialogSettings(WindowPositionAccess& dialog) {
    const SettingsDocument ini = SettingsDocument::Open(SettingsFileOfThisRun());
    dialog.SetTop(ini.ReadInteger("Form2", "Top", SettingDialogDesignPosition.top));
    dialog.SetLeft(ini.ReadInteger("Form2", "Left", SettingDialogDesignPosition.left));
}

void SaveSettingDialogSettings(const WindowPositionAccess& dialog) {
    SettingsDocument ini = SettingsDocument::Open(SettingsFileOfThisRun());
    ini.WriteInteger("Form2", "Top", dialog.Top());
    ini.WriteInteger("Form2", "Left", dialog.Left());
}

void SaveMainWindowSettings(const MainWindowAccess& window) {
    SettingsDocument ini = SettingsDocument::Open(SettingsFileOfThisRun());
    ini.WriteInteger("Form1", "Top", window.Top());
    ini.WriteInteger("Form1", "Left", window.Left());
    for (int k = 0; k < RowCount; ++k)
        ini.WriteDateTime("SetTime", IntegerText(k), window.Targets()[k]);
    for (int row = 1; row <= RowCount; ++row)
        ini.WriteBool("TimerEn", IntegerText(row), window.Checked(row));
}

} // namespace quorvel
