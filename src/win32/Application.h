#pragma once

#include "Win32.h"

#include "FormHandlers.h"
#include "RunContext.h"

#include <string>
#include <string_view>
#include <utility>

// The error dialog's box (quorvel::ErrorDialogFunction): the message, the error icon, OK and Cancel,
// OK the default, modal for the whole program; closing the box counts as Cancel.
quorvel::ErrorAnswer ErrorBox(const std::string& title, const std::string& text);

// The run's error dialog for an error that escaped one of the program's handlers: returns after OK.
// Cancel, and a second error while the dialog is open, end the process at once with exit status 0.
void ShowException(quorvel::RunContext& run, std::string_view message) noexcept;

// Runs a handler of the program; an error that escapes it goes to the run's error dialog, so that no
// exception ever unwinds through the system's code. Returns whether the handler ran to its end.
template <class Handler> bool RunHandler(quorvel::RunContext& run, Handler&& handler) noexcept {
    return quorvel::RunHandler(std::forward<Handler>(handler),
                               [&run](std::string_view message) { ShowException(run, message); });
}

using quorvel::CreateForm;
