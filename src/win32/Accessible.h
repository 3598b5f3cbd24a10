#pragma once

#include "Win32.h"

#include <string_view>

// Names and descriptions for screen readers, given to a control through the system's annotation
// service. Where the system has none (Wine), the controls keep the names the system gives them.

// Starts COM and the service on the user-interface thread; returns whether the service is there.
bool StartAccessibleAnnotations();
void EndAccessibleAnnotations();

void SetAccessibleName(HWND control, std::string_view name);
// A changed description is announced as a change, never read out on its own.
void SetAccessibleDescription(HWND control, std::string_view description);
