#pragma once

#include "Win32.h"

#include <memory>
#include <string_view>

// Names, descriptions and roles for screen readers. A control given one answers the readers' request
// for its object (WM_GETOBJECT) with the system's own object for it, told what the program says; the
// system's annotation service is given the names and descriptions too, where it keeps them (Wine's
// keeps nothing). A name or description that changes is announced once as a change, never read out on
// its own.
//
// Loading the system's accessibility libraries and starting COM and the service takes a while (some
// 70 ms under Wine), so it all waits until a reader first asks for an object of one of the program's
// windows (WM_GETOBJECT); what controls are given before that is kept and given then. A run without a
// reader never loads them.
//
// One for the program, made by its entry point before any window and ended after the last: it ends the
// service and COM.
class Accessibility {
public:
    Accessibility();
    ~Accessibility();
    Accessibility(const Accessibility&) = delete;
    Accessibility& operator=(const Accessibility&) = delete;

    bool StartAnnotations();

    void SetAccessibleName(HWND control, std::string_view name);
    void SetAccessibleDescription(HWND control, std::string_view description);
    // One of the system's ROLE_SYSTEM_ roles, for windows whose kind the system may not tell (Wine calls
    // every window a client area) or tells otherwise (the setting dialog is a dialog).
    void SetAccessibleRole(HWND control, long role);

    // What it has told and the service it tells it through, known to the controls' objects.
    class State;

private:
    std::shared_ptr<State> state_;
};
