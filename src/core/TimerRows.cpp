#include "TimerRows.h"

#include "AccessibleWords.h"

#include <utility>

namespace quorvel {
namespace {

void SetWords(RowView& view, int row, std::string_view words) {
    view.labelName = LabelName(row, words);
    view.checkBoxDescription = CheckBoxDescription(row, words);
    view.buttonDescription = SetButtonDescription(row, words);
}

} // namespace

TimerRows::TimerRows() {
    for (int row = 1; row <= kRowCount; ++row) {
        RowView& view = views_[row - 1];
        view.caption = kOffCaption;
        SetWords(view, row, kOffDescription);
    }
}

void TimerRows::ShowBuilt(TimerRowsAccess& window, int row) {
    const RowView& view = View(row);
    window.SetLabelEnabled(row, view.enabled);
    window.SetLabelColor(row, view.color);
    window.SetLabelCaption(row, view.caption);
    window.SetRowWords(row, view.labelName, view.checkBoxDescription, view.buttonDescription);
}

void TimerRows::Tick(TimerRowsAccess& window, Clock& clock, const TFormatSettings& settings) {
    for (int row = 1; row <= kRowCount; ++row) {
        if (!window.Checked(row))
            continue;
        const RowDisplay shown = ShowRow(window.Targets()[row - 1], clock, settings);
        RowView next = View(row);
        next.color = shown.color;
        next.caption = shown.caption;
        SetWords(next, row, RowDescription(shown));
        Show(window, row, std::move(next));
    }
}

void TimerRows::Switch(TimerRowsAccess& window, int row, Clock& clock, const TFormatSettings& settings) {
    RowView next = View(row);
    if (window.Checked(row)) {
        next.enabled = true;
        SetWords(next, row, RowDescription(ShowRow(window.Targets()[row - 1], clock, settings)));
    } else {
        next.enabled = false;
        next.caption = kOffCaption;
        SetWords(next, row, kOffDescription);
    }
    Show(window, row, std::move(next));
}

void TimerRows::Show(TimerRowsAccess& window, int row, RowView next) {
    const RowView& view = View(row);
    if (next.enabled != view.enabled)
        window.SetLabelEnabled(row, next.enabled);
    if (next.color != view.color)
        window.SetLabelColor(row, next.color);
    if (next.caption != view.caption)
        window.SetLabelCaption(row, next.caption);
    if (next.labelName != view.labelName)
        window.SetRowWords(row, next.labelName, next.checkBoxDescription, next.buttonDescription);
    views_.at(row - 1) = std::move(next);
}

} // namespace quorvel
