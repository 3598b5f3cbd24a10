#include "SettingsSteps.h"

#include "NumberText.h"
#include "RunContext.h"
#include "SettingsDocument.h"
#include "SettingsFile.h"

#include <array>

namespace quorvel {
namespace {

// The document of the run's file, noting in `failed` whether it could not be read.
SettingsDocument OpenNoting(RunContext& run, bool& failed) {
    failed = false;
    try {
        return SettingsDocument::Open(run.settingsFile.File());
    } catch (...) {
        failed = true;
        throw;
    }
}

bool Moved(const WindowPositionAccess& window, WindowPoint design) {
    return window.Top() != design.top || window.Left() != design.left;
}

// What the user has set in the main window since its creation: "開始" gave the row (1 to 7) a target
// and switched it on; the user switched the row's check box on or off.
void NoteRowStarted(SettingsRecord& record, int row) {
    record.targetSet.at(row - 1) = true;
    record.stateSet.at(row - 1) = true;
}

void NoteRowSwitched(SettingsRecord& record, int row) {
    record.stateSet.at(row - 1) = true;
}

// Whether the dialog's save has its position to write.
bool DialogToSave(const WindowPositionAccess& dialog, const SettingsRecord& record) {
    return dialog.PositionKnown() && !(record.dialogUnread && !Moved(dialog, kSettingDialogDesignPosition));
}

void StoreDialog(const WindowPositionAccess& dialog, SettingsDocument& ini) {
    ini.StoreInteger("Form2", "Top", dialog.Top());
    ini.StoreInteger("Form2", "Left", dialog.Left());
}

// What the main window's save writes: all of it, or after a creation that could not read the file
// what the user set since.
struct MainWindowValues {
    bool position = false;
    std::array<bool, kRowCount> target{};
    std::array<bool, kRowCount> state{};
    bool any = false;
};

MainWindowValues MainWindowToSave(const MainWindowAccess& window, const SettingsRecord& record) {
    const bool all = !record.mainWindowUnread;
    MainWindowValues values;
    values.position = window.PositionKnown() && (all || Moved(window, kMainWindowDesignPosition));
    values.any = values.position;
    for (int k = 0; k < kRowCount; ++k) {
        values.target[k] = all || record.targetSet[k];
        values.state[k] = all || record.stateSet[k];
        values.any = values.any || values.target[k] || values.state[k];
    }
    return values;
}

void StoreMainWindow(const MainWindowAccess& window, const MainWindowValues& values, SettingsDocument& ini,
                     const TFormatSettings& formatSettings) {
    if (values.position) {
        ini.StoreInteger("Form1", "Top", window.Top());
        ini.StoreInteger("Form1", "Left", window.Left());
    }
    for (int k = 0; k < kRowCount; ++k) {
        if (values.target[k])
            ini.StoreDateTime("SetTime", IntegerText(k), window.Targets()[k], formatSettings);
    }
    for (int row = 1; row <= kRowCount; ++row) {
        if (values.state[row - 1])
            ini.StoreBool("TimerEn", IntegerText(row), window.Checked(row));
    }
}

// The dialog's values (when `dialog` is given and has any), then the main window's (when `window` is
// given), each stored in turn in the file's document and then written in one rewrite.
void SaveWindows(const WindowPositionAccess* dialog, const MainWindowAccess* window, RunContext& run) {
    const bool dialogValues = dialog != nullptr && DialogToSave(*dialog, run.settingsRecord);
    const MainWindowValues windowValues =
        window != nullptr ? MainWindowToSave(*window, run.settingsRecord) : MainWindowValues{};
    if (!dialogValues && !windowValues.any)
        return;
    SettingsDocument ini = SettingsDocument::Open(run.settingsFile.File());
    if (dialogValues)
        StoreDialog(*dialog, ini);
    if (windowValues.any)
        StoreMainWindow(*window, windowValues, ini, run.formatSettings);
    ini.Save();
}

} // namespace

void LoadMainWindowSettings(MainWindowAccess& window, RunContext& run) {
    SettingsRecord& record = run.settingsRecord;
    record.targetSet = {};
    record.stateSet = {};
    const SettingsDocument ini = OpenNoting(run, record.mainWindowUnread);
    window.SetTop(ini.ReadInteger("Form1", "Top", kMainWindowDesignPosition.top));
    window.SetLeft(ini.ReadInteger("Form1", "Left", kMainWindowDesignPosition.left));
    for (int k = 0; k < kRowCount; ++k) {
        const DateTime now = run.clock.ReadClock();
        window.Targets()[k] = ini.ReadDateTime("SetTime", IntegerText(k), now, run.formatSettings);
    }
    for (int row = 1; row <= kRowCount; ++row)
        window.SetChecked(row, ini.ReadBool("TimerEn", IntegerText(row), false));
}

void LoadSettingDialogSettings(WindowPositionAccess& dialog, RunContext& run) {
    run.settingsRecord.dialogPositionMissing = false;
    const SettingsDocument ini = OpenNoting(run, run.settingsRecord.dialogUnread);
    run.settingsRecord.dialogPositionMissing = !ini.Find("Form2", "Top") && !ini.Find("Form2", "Left");
    dialog.SetTop(ini.ReadInteger("Form2", "Top", kSettingDialogDesignPosition.top));
    dialog.SetLeft(ini.ReadInteger("Form2", "Left", kSettingDialogDesignPosition.left));
}

void SaveSettingDialogSettings(const WindowPositionAccess& dialog, RunContext& run) {
    SaveWindows(&dialog, nullptr, run);
}

void SaveMainWindowSettings(const MainWindowAccess& window, RunContext& run) {
    SaveWindows(nullptr, &window, run);
}

void SaveRowStarted(const WindowPositionAccess& dialog, const MainWindowAccess& window, int row,
                    RunContext& run) {
    if (row != 0)
        NoteRowStarted(run.settingsRecord, row);
    SaveWindows(&dialog, &window, run);
}

void SaveRowSwitched(const MainWindowAccess& window, int row, RunContext& run) {
    NoteRowSwitched(run.settingsRecord, row);
    SaveWindows(nullptr, &window, run);
}

} // namespace quorvel
