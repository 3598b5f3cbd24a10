#pragma once

#include "Win32.h"

#include "CreateForm.h"
#include "RunContext.h"
#include "RunHandler.h"

#include <string>
#include <string_view>
#include <utility>

// The error dialog's box (quorvel::ErrorDialogFunction): the message, the error icon, OK and Cancel,
// OK the default, modal for the whole program; closing the box counts as Cancel.
quorvel::ErrorAnswer ErrorBox(const std::string& title, const std::string& text);

// Every handler of the program runs through RunHandler, its errors reported in the run's error dialog
// (quorvel::ReportHandlerError), so that no exception ever unwinds through the system's code.
using quorvel::CreateForm;
using quorvel::RunHandler;
