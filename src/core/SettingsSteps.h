#pragma once

#include "WindowContract.h"

#include <array>
#include <cstdint>

namespace quorvel {

struct RunContext;

// What each window's creation could not read of the settings file, and what the user has set in the
// main window since: what the saves below may write. One for a run, kept by its RunContext.
struct SettingsRecord {
    bool mainWindowUnread = false;
    bool dialogUnread = false;
    // The dialog's creation read the file and found no position for it, neither Top nor Left: only then
    // may it open elsewhere than its design (PlaceClearOf). Unread, the file may hold one.
    bool dialogPositionMissing = false;
    std::array<bool, kRowCount> targetSet{};
    std::array<bool, kRowCount> stateSet{};
};

// The settings steps of the four handlers, each on the content at that moment of the run's settings
// file, with the run's clock and regional settings; each notes in the run's SettingsRecord what it
// could not read or what the user set. Errors are SettingsError, thrown at the step that failed; the
// steps before it have taken effect.
//
// Each save below opens the file once, stores its values one by one in the file's document, each as
// a write of its own would leave it, and then replaces the file once: one rewrite per save, whose
// bytes are those that a rewrite after every value would have left. Its errors are those of the open
// (`Unable to open file`) and of that one rewrite; a save that fails writes nothing, and the file
// keeps its old content whole.
//
// A window whose creation could not read the file (a lock held by a backup or a virus scanner, a file
// unreadable for a moment) shows its defaults, but its saves do not write those defaults over values
// that are stored: they write only what the user has set since, and leave the rest of the file as it
// is. The user sets a row's target and state with "開始" (SaveRowStarted), a row's state with its check
// box (SaveRowSwitched), and a window's position by moving it away from its design position, where
// such a creation leaves it. A save with nothing to write does not touch the file.
//
// A window whose position is not known (PositionKnown) keeps the stored one: no save writes it.

// The main window's creation: its position, then the seven targets (each missing one defaults to its
// own clock reading, taken just before it is read), then the seven on/off states. The positions are
// assigned as stored; the front-end then checks them against the screens (PlaceWindow) before the
// window is shown, and the file keeps them until a save writes the window's real position.
void LoadMainWindowSettings(MainWindowAccess& window, RunContext& run);
// The dialog's creation: its position, noting whether the file holds any (dialogPositionMissing).
void LoadSettingDialogSettings(WindowPositionAccess& dialog, RunContext& run);
// The dialog's position.
void SaveSettingDialogSettings(const WindowPositionAccess& dialog, RunContext& run);
// The main window's close (and the end of the session): its position, the seven targets and the seven
// on/off states.
void SaveMainWindowSettings(const MainWindowAccess& window, RunContext& run);

// What the user sets is on disk at once, so that a program killed without a close keeps it.
// "開始", after it gave the row (1 to 7; 0 for none) its target, switched it on and hid the dialog: the
// dialog's position, then what the main window's close saves, in the same one rewrite.
void SaveRowStarted(const WindowPositionAccess& dialog, const MainWindowAccess& window, int row,
                    RunContext& run);
// The user switched the row's check box (a click or a key; an assignment from code is no switch): what
// the main window's close saves.
void SaveRowSwitched(const MainWindowAccess& window, int row, RunContext& run);

} // namespace quorvel
