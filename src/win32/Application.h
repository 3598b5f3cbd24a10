#pragma once

#include "Win32.h"

#include "FormHandlers.h"

#include <string>
#include <string_view>
#include <utility>

// The error dialog for an error that escaped one of the program's handlers: returns after OK. Cancel,
// and a second error while the dialog is open, end the process at once with exit status 0.
void ShowException(std::string_view message) noexcept;

// Runs a handler of the program; an error that escapes it goes to the error dialog, so that no
// exception ever unwinds through the system's code. Returns whether the handler ran to its end.
template <class Handler> bool RunHandler(Handler&& handler) noexcept {
    return quorvel::RunHandler(std::forward<Handler>(handler), &ShowException);
}

using quorvel::CreateForm;
