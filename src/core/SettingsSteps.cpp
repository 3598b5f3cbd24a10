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
    if (!dialog.PositionKnown() ||
        (run.settingsRecord.dialogUnread && !Moved(dialog, kSettingDialogDesignPosition)))
        return;
    SettingsDocument ini = SettingsDocument::Open(run.settingsFile.File());
    ini.WriteInteger("Form2", "Top", dialog.Top());
    ini.WriteInteger("Form2", "Left", dialog.Left());
}

void SaveMainWindowSettings(const MainWindowAccess& window, RunContext& run) {
    const SettingsRecord& record = run.settingsRecord;
    const bool all = !record.mainWindowUnread;
    const bool position = window.PositionKnown() && (all || Moved(window, kMainWindowDesignPosition));
    std::array<bool, kRowCount> target{}, state{};
    bool any = position;
    for (int k = 0; k < kRowCount; ++k) {
        target[k] = all || record.targetSet[k];
        state[k] = all || record.stateSet[k];
        any = any || target[k] || state[k];
    }
    if (!any)
        return;

    SettingsDocument ini = SettingsDocument::Open(run.settingsFile.File());
    if (position) {
        ini.WriteInteger("Form1", "Top", window.Top());
        ini.WriteInteger("Form1", "Left", window.Left());
    }
    for (int k = 0; k < kRowCount; ++k) {
        if (target[k])
            ini.WriteDateTime("SetTime", IntegerText(k), window.Targets()[k], run.formatSettings);
    }
    for (int row = 1; row <= kRowCount; ++row) {
        if (state[row - 1])
            ini.WriteBool("TimerEn", IntegerText(row), window.Checked(row));
    }
}

void SaveRowStarted(const WindowPositionAccess& dialog, const MainWindowAccess& window, int row,
                    RunContext& run) {
    if (row != 0)
        NoteRowStarted(run.settingsRecord, row);
    SaveSettingDialogSettings(dialog, run);
    SaveMainWindowSettings(window, run);
}

void SaveRowSwitched(const MainWindowAccess& window, int row, RunContext& run) {
    NoteRowSwitched(run.settingsRecord, row);
    SaveMainWindowSettings(window, run);
}

} // namespace quorvel
