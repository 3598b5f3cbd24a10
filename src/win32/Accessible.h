#pragma once

#include "Win32.h"

#include <string_view>

// Names and descriptions for screen readers, given to a control through the system's annotation
// service. Where the system has none (Wine), the controls keep the names the system gives them.
//
// Starting COM and the service takes a while on some systems (some 70 ms under Wine), so it waits
// until the main window is on screen; what controls are given before that is kept and given then.
bool StartAccessibleAnnotations();
void EndAccessibleAnnotations();

void SetAccessibleName(HWND control, std::string_view name);
// A changed description is announced as a change, never read out on its own.
void SetAccessibleDescription(HWND control, std::string_view description);
