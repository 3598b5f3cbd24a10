#pragma once

#include "RowDisplay.h"
#include "WindowContract.h"

#include <array>
#include <string>
#include <string_view>

namespace quorvel {

// What a row's label shows, and what a screen reader hears of the row: the label's accessible name and
// the accessible descriptions of the check box and the "set" button, each the row's number and words
// ("timer 3, 00:10 left"), so that the row is heard wherever in it the focus is.
struct RowView {
    std::string caption;
    RowColor color = RowColor::Blue;
    bool enabled = false;
    std::string labelName;
    std::string checkBoxDescription;
    std::string buttonDescription;
    friend bool operator==(const RowView&, const RowView&) = default;
};

// The main window's seven rows as they are shown, and the moments that change one: the tick of a
// switched-on row, switching it off and switching it on. Each moment shows only what it changed, so that
// screen readers hear a row's words only when they change: once a minute, at the target, when the row is
// switched on or off.
class TimerRows {
public:
    // Every row as designed: "00:00" in blue, disabled, off.
    TimerRows();

    const RowView& View(int row) const { return views_.at(row - 1); }

    // The whole of a row's view, once its label and check box are built.
    void ShowBuilt(TimerRowsAccess& window, int row);
    // The tick: rows 1 to 7 in turn. A switched-on row shows its target by ShowRow (two clock readings),
    // colour first; a row that is off is left as it is.
    void Tick(TimerRowsAccess& window, Clock& clock, const TFormatSettings& settings);
    // The row switch, by the state the row's check box shows: on enables the label and gives the row the
    // words of its target at once (two clock readings, as the tick takes), while the label keeps its text
    // and colour until the next tick; off disables it, shows "00:00", keeps the colour and says "off".
    // The target stays. A row loaded as on is so switched before the window first shows: it is heard
    // with its time from the start, and its first tick says nothing new.
    void Switch(TimerRowsAccess& window, int row, Clock& clock, const TFormatSettings& settings);

private:
    void Show(TimerRowsAccess& window, int row, RowView next);

    std::array<RowView, kRowCount> views_;
};

} // namespace quorvel
