#pragma once

#include "Clock.h"
#include "RowDisplay.h"
#include "WindowPlacement.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

// The window contract: what the core asks of the program's two windows. A front-end implements these
// seams on its windows (the main window MainWindowSeam, the setting dialog SettingDialogSeam) and makes
// their widgets; what the windows do is the core's (WindowRun, WindowKeys), which reaches them through
// these seams alone.
//
// The names of the windows and their handlers (TForm1, TForm2, the references Form1 and Form2, which
// are assigned before each window's construction so that its creation handler reaches its own window
// through them, DruvenikQuorvelMain, DruvenikQuorvelSetting, FormCreate, FormClose, Timer1Timer,
// OpenSetting, and the seven one-line handlers per row kind, CheckBox1Change ... Button7Click) are the
// design's: the front-ends keep them.

// Where the windows' designs put them: also the defaults of their stored positions.
inline constexpr WindowPoint kMainWindowDesignPosition{68, 112};
inline constexpr WindowPoint kSettingDialogDesignPosition{65, 15};

// What the settings file needs of a window: its position in screen pixels, the frame's top-left.
class WindowPositionAccess {
public:
    virtual std::int32_t Top() const = 0;
    virtual std::int32_t Left() const = 0;
    virtual void SetTop(std::int32_t top) = 0;
    virtual void SetLeft(std::int32_t left) = 0;
    // Whether the window system tells where the window is. Where it does not (a Wayland session), the
    // position reads as the screen's corner and placing the window does nothing.
    virtual bool PositionKnown() const { return true; }

protected:
    ~WindowPositionAccess() = default;
};

// What the settings file needs of the main window besides its position: the rows' targets and their
// check boxes. SetChecked runs the row's change handler when the state changes, as a click would.
class MainWindowAccess : public WindowPositionAccess {
public:
    virtual std::array<DateTime, kRowCount>& Targets() = 0;
    virtual const std::array<DateTime, kRowCount>& Targets() const = 0;
    virtual bool Checked(int row) const = 0;
    virtual void SetChecked(int row, bool checked) = 0;

protected:
    ~MainWindowAccess() = default;
};

// What the rows need of the main window besides its targets and check boxes: its way of showing a row.
// The setters are called in the order a row is drawn (the label's state, its colour, its caption, then
// the words), each only with a change, but for a row just built, which is given everything. Each of the
// row's three objects tells screen readers of its new words in one event of its own; a reader speaks
// the change of the one that has the focus, so that a change is heard once wherever the focus is in
// the row. (Keeping the others quiet instead would leave a reader's copy of their words stale.)
class TimerRowsAccess : public MainWindowAccess {
public:
    virtual void SetLabelEnabled(int row, bool enabled) = 0;
    virtual void SetLabelColor(int row, RowColor color) = 0;
    virtual void SetLabelCaption(int row, std::string_view caption) = 0;
    virtual void SetRowWords(int row, std::string_view labelName, std::string_view checkBoxDescription,
                             std::string_view buttonDescription) = 0;

protected:
    ~TimerRowsAccess() = default;
};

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

// The main window as a run of the two windows needs it (WindowRun): its rows, and the end of the run once
// its close has saved (the timer stops and the event loop ends, also while the dialog is visible).
class MainWindowSeam : public TimerRowsAccess {
public:
    virtual void EndRun() = 0;

protected:
    ~MainWindowSeam() = default;
};

// The setting dialog as a run of the two windows needs it: "開始"'s reads, and the hand-over to a row
// (OpenSetting): the row number it shows, both boxes' values, what a screen reader hears of the hours
// box, whether it is visible, and showing it (restored when minimised, and active) with the focus in the
// hours box and its text selected.
class SettingDialogSeam : public SettingDialogAccess {
public:
    virtual void SetRowCaption(std::string_view caption) = 0;
    virtual void SetBoxValues(int hours, int minutes) = 0;
    virtual void SetHoursDescription(std::string_view words) = 0;
    virtual bool Visible() const = 0;
    virtual void ShowForHours() = 0;

protected:
    ~SettingDialogSeam() = default;
};

} // namespace quorvel
