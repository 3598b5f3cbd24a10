#include "WindowRun.h"

#include "AccessibleWords.h"
#include "NumberText.h"
#include "RowStart.h"
#include "RunContext.h"
#include "RunHandler.h"
#include "SettingsSteps.h"

#include <exception>

namespace quorvel {

void WindowRun::RowBuilt(TimerRowsAccess& window, int row) {
    rows_.ShowBuilt(window, row);
}

void WindowRun::LoadMainWindow(MainWindowAccess& window) {
    LoadMainWindowSettings(window, run_);
}

void WindowRun::LoadSettingDialog(WindowPositionAccess& dialog) {
    LoadSettingDialogSettings(dialog, run_);
}

bool WindowRun::DialogOpensClear() const {
    return run_.settingsRecord.dialogPositionMissing;
}

void WindowRun::Tick(TimerRowsAccess& window) {
    if (!ended_)
        rows_.Tick(window, run_.clock, run_.formatSettings);
}

void WindowRun::Switch(TimerRowsAccess& window, int row) {
    rows_.Switch(window, row, run_.clock, run_.formatSettings);
}

void WindowRun::Switched(const MainWindowAccess& window, int row) {
    SaveRowSwitched(window, row, run_);
}

void WindowRun::OpenSetting(SettingDialogSeam& dialog, int row) {
    dialog.SetRowCaption(IntegerText(row));
    dialog.SetBoxValues(0, 0);
    dialog.SetHoursDescription(TimerName(row));
    if (!dialog.Visible())
        dialog.ShowForHours();
}

void WindowRun::Start(SettingDialogAccess& dialog, MainWindowAccess& window) {
    StartRow(dialog, window, run_);
}

void WindowRun::SaveMainWindow(const MainWindowAccess& window) {
    SaveMainWindowSettings(window, run_);
}

bool WindowRun::Close(MainWindowSeam& window, const std::function<void(TCloseAction&)>& formClose) noexcept {
    if (ended_)
        return false;
    if (!CloseMainForm(formClose, [this](std::string_view message) { ReportHandlerError(run_, message); }))
        return false;
    ended_ = true;
    window.EndRun();
    return true;
}

void WindowRun::SaveOnSessionEnd(const MainWindowAccess& window,
                                 const std::function<void(std::string_view)>& note) noexcept {
    RunHandler([&] { SaveMainWindow(window); },
               [&](std::string_view message) {
                   try {
                       note(message);
                   } catch (...) {
                       // Nowhere to tell it: the session goes on ending.
                   }
               });
}

} // namespace quorvel
