#pragma once

#include "Clock.h"
#include "TimerRows.h"
#include "WindowPlacement.h"

#include <array>
#include <cstdint>

namespace quorvel {

// Where the windows' designs put them: also the defaults of their stored positions.
inline constexpr WindowPoint MainWindowDesignPosition{68, 112};
inline constexpr WindowPoint SettingDialogDesignPosition{65, 15};

// What the settings file needs of a window: its position in screen pixels, the frame's top-left.
class WindowPositionAccess {
public:
    virtual std::int32_t Top() const = 0;
    virtual std::int32_t Left() const = 0;
    virtual void SetTop(std::int32_t top) = 0;
    virtual void SetLeft(std::int32_t left) = 0;

protected:
    ~WindowPositionAccess() = default;
};

// What the settings file needs of the main window besides its position: the rows' targets and their
// check boxes. SetChecked runs the row's change handler when the state changes, as a click would.
class MainWindowAccess : public WindowPositionAccess {
public:
    virtual std::array<DateTime, RowCount>& Targets() = 0;
    virtual const std::array<DateTime, RowCount>& Targets() const = 0;
    virtual bool Checked(int row) const = 0;
    virtual void SetChecked(int row, bool checked) = 0;

protected:
    ~MainWindowAccess() = default;
};

// The settings steps of the four handlers, each on the settings file's content at that moment
// (SettingsFileOfThisRun()). Errors are SettingsError, thrown at the step that failed; the steps before
// it have taken effect.

// The main window's creation: its position, then the seven targets (each missing one defaults to its
// own clock reading, taken just before it is read), then the seven on/off states. The positions are
// assigned as stored; the front-end then checks them against the screens (PlaceWindow) before the
// window is shown, and the file keeps them until a save writes the window's real position.
void LoadMainWindowSettings(MainWindowAccess& window);
// The dialog's creation: its position.
void LoadSettingDialogSettings(WindowPositionAccess& dialog);
// "開始", after the dialog has hidden: the dialog's position.
void SaveSettingDialogSettings(const WindowPositionAccess& dialog);
// The main window's close (and the end of the session): its position, the seven targets and the seven
// on/off states, one rewrite of the file each.
void SaveMainWindowSettings(const MainWindowAccess& window);

} // namespace quorvel
