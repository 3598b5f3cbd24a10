#pragma once

#include "CloseAction.h"
#include "TimerRows.h"
#include "WindowContract.h"

#include <functional>
#include <string_view>

namespace quorvel {

struct RunContext;

// What a run of the program's two windows does, whatever the toolkit: the rows as shown and the moments
// that change them (the tick, the switch, "開始"), the settings steps of the windows' handlers, the
// hand-over of the dialog to a row, the close and the end of the session. The program's entry point makes
// one beside its RunContext, before any window, and hands it to each window at its creation; it lives
// until the program ends. The windows' handlers call it with their own seam (the window itself), and the
// handlers that a window system's callback runs go through RunHandler.
class WindowRun {
public:
    explicit WindowRun(RunContext& run)
        : run_(run) {}
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    RunContext& Run() const { return run_; }
    const TimerRows& Rows() const { return rows_; }

    // The main window's creation: each row's whole view once its label and check box are built, then
    // the window's settings (its FormCreate).
    void RowBuilt(TimerRowsAccess& window, int row);
    void LoadMainWindow(MainWindowAccess& window);
    // The dialog's creation (its FormCreate): its position, noting whether the file holds one; then
    // whether it opens clear of the main window (WindowPlacement's PlaceClearOf: only where the file held
    // no position for it).
    void LoadSettingDialog(WindowPositionAccess& dialog);
    bool DialogOpensClear() const;

    // Timer1Timer: the tick of every switched-on row. Once the run has ended, a tick shows nothing.
    void Tick(TimerRowsAccess& window);
    // A row's check box changed (its CheckBoxNChange handler), by a click or from code.
    void Switch(TimerRowsAccess& window, int row);
    // The user's click or key on a row's check box, after its change handler: on disk at once.
    void Switched(const MainWindowAccess& window, int row);

    // OpenSetting: hands the dialog to the row (its number, both boxes at 0, the hours box described by
    // the row's name); a hidden dialog then shows ready to type the hours, so that a Space or Return
    // meant for "set" starts nothing, while a visible one stays where it is, neither raised nor
    // activated.
    void OpenSetting(SettingDialogSeam& dialog, int row);
    // "開始" (the dialog's Button1Click): RowStart's StartRow.
    void Start(SettingDialogAccess& dialog, MainWindowAccess& window);

    // What the main window's close saves (its FormClose).
    void SaveMainWindow(const MainWindowAccess& window);
    // The main window's close: its OnClose handler (`formClose`, which saves) runs through RunHandler
    // (CloseMainForm). A close whose handler failed is abandoned: the error goes to the run's error
    // dialog, the window stays open, and a later close runs the handler again. Otherwise the run ends
    // (EndRun). Returns whether it ended; a close once the run has ended does nothing.
    bool Close(MainWindowSeam& window, const std::function<void(TCloseAction&)>& formClose) noexcept;
    bool Ended() const { return ended_; }

    // The end of the session, a stop signal or the loss of the display: saves what a close saves, without
    // closing, every time it comes. No dialog can be shown then: an error goes to `note` (standard error,
    // the debugger's output) and the program goes on.
    void SaveOnSessionEnd(const MainWindowAccess& window,
                          const std::function<void(std::string_view)>& note) noexcept;

private:
    RunContext& run_;
    TimerRows rows_;
    bool ended_ = false;
};

} // namespace quorvel
