#pragma once

#include "RunHandler.h"

#include <utility>

namespace quorvel {

// What a window's close does once its OnClose handler has run.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// The main window's close: its OnClose handler runs through RunHandler with the close action preset to
// caFree, the main window's. Returns whether the program ends. An error that escapes the handler goes to
// `report` and abandons the close: the window stays open, and a later close runs the handler again.
template <class FormClose, class Report> bool CloseMainForm(FormClose&& formClose, Report&& report) noexcept {
    TCloseAction action = TCloseAction::caFree;
    return RunHandler([&] { formClose(action); }, std::forward<Report>(report)) &&
           action == TCloseAction::caFree;
}

} // namespace quorvel
