#pragma once

#include "Clock.h"
#include "ErrorDialog.h"
#include "FormatSettings.h"
#include "SettingsFile.h"
#include "SettingsSteps.h"

namespace quorvel {

// What one run of the program needs besides its two windows. The program's entry point makes it before
// any window and hands it to the application object and to each window at its creation; it lives until
// the program ends. A test makes one of its own, with its clock, regional settings, settings file and
// error dialog.
//
// Only the error dialog must be given; every other part is the program's when left out: the system's
// clock, the default separators (the program loads the user's with LoadRegionalSettings) and the
// settings file beside the executable.
struct RunContext {
    Clock clock{};
    // The program's one TFormatSettings: fixed once the run is made.
    const TFormatSettings formatSettings{};
    RunSettingsFile settingsFile{};
    SettingsRecord settingsRecord{};
    ErrorReporting errors;
};

} // namespace quorvel
