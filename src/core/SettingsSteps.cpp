/*
 * Carries window positions, row targets and check states between the windows and the settings
 * file. Each load opens the document afresh and records in one per-run record whether that failed;
 * the saves consult the record to choose between writing everything and writing just what the user
 * has set since. The two row handlers note the user's change there first, then call the ordinary
 * saves. A window's load has to come before its saves, because it sets the flags they go by.
 */
#include "SettingsSteps.h"

#include "NumberText.h"
#include "SettingsDocument.h"
#include "SettingsFile.h"

#include <array>

namespace quorvel {
namespace {

// What each window's creation could not read, and what the user has set in the main window since.
struct Unread {
    bool mainWindow = false;
    bool dialog = false;
    std::array<bool, RowCount> targetSet{};
    std::array<bool, RowCount> stateSet{};
};

Unread& ThisRun() {
    static Unread run;
    return run;
}

// The document at the path, noting in `failed` whether it could not be read.
SettingsDocument OpenNoting(bool& failed) {
    // Cleared first, so that a later creation which does read the file brings back full saves. On
    // failure the exception leaves the load before it has set anything in the window.
    failed = false;
    try {
        return SettingsDocument::Open(SettingsFileOfThisRun());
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
void NoteRowStarted(int row) {
    // Rows count from 1, the arrays from 0. at() throws std::out_of_range for a row outside 1 to
    // 7, so a row of 0 must be held back before this call.
    ThisRun().targetSet.at(row - 1) = true;
    ThisRun().stateSet.at(row - 1) = true;
}

void NoteRowSwitched(int row) {
    ThisRun().stateSet.at(row - 1) = true;
}

} // namespace

void LoadMainWindowSettings(MainWindowAccess& window) {
    ThisRun().targetSet = {};
    ThisRun().stateSet = {};
    const SettingsDocument ini = OpenNoting(ThisRun().mainWindow);
    window.SetTop(ini.ReadInteger("Form1", "Top", MainWindowDesignPosition.top));
    window.SetLeft(ini.ReadInteger("Form1", "Left", MainWindowDesignPosition.left));
    for (int k = 0; k < RowCount; ++k) {
        const DateTime now = ReadClock();
        // Targets are stored under 0 to 6, states under 1 to 7: row 3 has its target in SetTime 2
        // and its state in TimerEn 3. Changing either numbering would lose stored values.
        window.Targets()[k] = ini.ReadDateTime("SetTime", IntegerText(k), now);
    }
    // Runs after the targets are in place, since SetChecked can run the row's change handler.
    for (int row = 1; row <= RowCount; ++row)
        window.SetChecked(row, ini.ReadBool("TimerEn", IntegerText(row), false));
}

void LoadSettingDialogSettings(WindowPositionAccess& dialog) {
    const SettingsDocument ini = OpenNoting(ThisRun().dialog);
    dialog.SetTop(ini.ReadInteger("Form2", "Top", SettingDialogDesignPosition.top));
    dialog.SetLeft(ini.ReadInteger("Form2", "Left", SettingDialogDesignPosition.left));
}

void SaveSettingDialogSettings(const WindowPositionAccess& dialog) {
    if (!dialog.PositionKnown() || (ThisRun().dialog && !Moved(dialog, SettingDialogDesignPosition)))
        return;
    SettingsDocument ini = SettingsDocument::Open(SettingsFileOfThisRun());
    ini.WriteInteger("Form2", "Top", dialog.Top());
    ini.WriteInteger("Form2", "Left", dialog.Left());
}

void SaveMainWindowSettings(const MainWindowAccess& window) {
    // After a failed load, starting row 3 sets index 2 of both arrays, so SetTime 2 and TimerEn 3
    // are written and the other rows' entries are left alone.
    const bool all = !ThisRun().mainWindow;
    const bool position = window.PositionKnown() && (all || Moved(window, MainWindowDesignPosition));
    std::array<bool, RowCount> target{}, state{};
    bool any = position;
    for (int k = 0; k < RowCount; ++k) {
        target[k] = all || ThisRun().targetSet[k];
        state[k] = all || ThisRun().stateSet[k];
        any = any || target[k] || state[k];
    }
    if (!any)
        return;

    SettingsDocument ini = SettingsDocument::Open(SettingsFileOfThisRun());
    if (position) {
        ini.WriteInteger("Form1", "Top", window.Top());
        ini.WriteInteger("Form1", "Left", window.Left());
    }
    for (int k = 0; k < RowCount; ++k) {
        if (target[k])
            ini.WriteDateTime("SetTime", IntegerText(k), window.Targets()[k]);
    }
    for (int row = 1; row <= RowCount; ++row) {
        if (state[row - 1])
            ini.WriteBool("TimerEn", IntegerText(row), window.Checked(row));
    }
}

// The note outlives a save that throws, so a later save still writes this row.
void SaveRowStarted(const WindowPositionAccess& dialog, const MainWindowAccess& window, int row) {
    if (row != 0)
        NoteRowStarted(row);
    SaveSettingDialogSettings(dialog);
    SaveMainWindowSettings(window);
}

void SaveRowSwitched(const MainWindowAccess& window, int row) {
    NoteRowSwitched(row);
    SaveMainWindowSettings(window);
}

} // namespace quorvel
