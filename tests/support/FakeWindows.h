#pragma once

#include "WindowContract.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::test_windows {

using Log = std::vector<std::string>;

// The program's windows as the core's tests see them through the window contract: plain values that a
// test sets and reads, and a log of what the core assigned and showed ("Top=200", "3=on", "3 red", ...).
// A test that wants one log for several fakes and its clock points `into` at it.
template <class Access> class FakePositionOf : public Access {
public:
    std::int32_t top = 0, left = 0;
    bool positionKnown = true;
    mutable Log log;
    Log* into = nullptr;
    // Called at each reading of the position (Top), when set.
    std::function<void()> onPositionRead;

    std::int32_t Top() const override {
        if (onPositionRead)
            onPositionRead();
        return top;
    }
    std::int32_t Left() const override { return left; }
    void SetTop(std::int32_t value) override {
        top = value;
        Note("Top=" + std::to_string(value));
    }
    void SetLeft(std::int32_t value) override {
        left = value;
        Note("Left=" + std::to_string(value));
    }
    bool PositionKnown() const override { return positionKnown; }

protected:
    void Note(std::string entry) const { (into ? *into : log).push_back(std::move(entry)); }
};

// The main window: its rows' targets and check boxes, how it shows a row ("3 enabled", "3 red",
// "3 00:04", "3 words <label> / <check box> / <button>") and the run's end ("end").
class FakeMainWindow : public FakePositionOf<MainWindowSeam> {
public:
    std::array<DateTime, kRowCount> targets{};
    std::array<bool, kRowCount> checked{};
    // Called instead of logging "3=on" when set, before the state changes.
    std::function<void(int row, bool checked)> onSetChecked;

    std::array<DateTime, kRowCount>& Targets() override { return targets; }
    const std::array<DateTime, kRowCount>& Targets() const override { return targets; }
    bool Checked(int row) const override { return checked.at(row - 1); }
    void SetChecked(int row, bool value) override {
        if (onSetChecked)
            onSetChecked(row, value);
        else
            Note(std::to_string(row) + (value ? "=on" : "=off"));
        checked.at(row - 1) = value;
    }

    void SetLabelEnabled(int row, bool enabled) override {
        Note(std::to_string(row) + (enabled ? " enabled" : " disabled"));
    }
    void SetLabelColor(int row, RowColor color) override {
        Note(std::to_string(row) + (color == RowColor::Blue ? " blue" : " red"));
    }
    void SetLabelCaption(int row, std::string_view caption) override {
        Note(std::to_string(row) + " " + std::string(caption));
    }
    void SetRowWords(int row, std::string_view labelName, std::string_view checkBoxDescription,
                     std::string_view buttonDescription) override {
        Note(std::to_string(row) + " words " + std::string(labelName) + " / " +
             std::string(checkBoxDescription) + " / " + std::string(buttonDescription));
    }
    void EndRun() override { Note("end"); }
};

// The setting dialog: the row number it shows and its two boxes, each reading logged ("caption",
// "hours", "minutes"), hiding it ("hide"), and the hand-over to a row ("caption=3", "boxes=0:0",
// "hours described: timer 3", "shown for the hours").
class FakeSettingDialog : public FakePositionOf<SettingDialogSeam> {
public:
    std::string caption = "1";
    int hours = 0, minutes = 0;
    bool visible = false;

    std::string RowCaption() const override {
        Note("caption");
        return caption;
    }
    int HoursValue() const override {
        Note("hours");
        return hours;
    }
    int MinutesValue() const override {
        Note("minutes");
        return minutes;
    }
    void Hide() override {
        Note("hide");
        visible = false;
    }
    void SetRowCaption(std::string_view value) override {
        caption = value;
        Note("caption=" + caption);
    }
    void SetBoxValues(int hoursValue, int minutesValue) override {
        hours = hoursValue;
        minutes = minutesValue;
        Note("boxes=" + std::to_string(hours) + ":" + std::to_string(minutes));
    }
    void SetHoursDescription(std::string_view words) override {
        Note("hours described: " + std::string(words));
    }
    bool Visible() const override { return visible; }
    void ShowForHours() override {
        Note("shown for the hours");
        visible = true;
    }
};

} // namespace quorvel::test_windows
