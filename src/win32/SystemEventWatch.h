#pragma once

#include "Win32.h"

// Whether the system's control told screen readers of a change of its own object itself. Real
// Windows' buttons send EVENT_OBJECT_STATECHANGE when a check box's state changes, and its edit boxes
// EVENT_OBJECT_VALUECHANGE when their text changes; Wine's send neither. While a control handles a
// message that may make the change, a hook of the program's own thread hears that kind of event: in
// context, it is called while the event is sent, so that when the message has been handled the watch
// knows whether the control sent it. The count of what it heard is kept on the control's window.
class SystemEventWatch {
public:
    SystemEventWatch(HWND control, DWORD event)
        : control_(control) {
        start_ = reinterpret_cast<UINT_PTR>(GetPropW(control, kHeard));
        if (start_ == 0) {
            start_ = 1;
            owner_ = SetPropW(control, kHeard, reinterpret_cast<HANDLE>(start_)) != FALSE;
        }
        hook_ = SetWinEventHook(event, event, GetModuleHandleW(nullptr), &SystemEventWatch::Heard,
                                GetCurrentProcessId(), GetCurrentThreadId(), WINEVENT_INCONTEXT);
    }
    ~SystemEventWatch() {
        if (hook_)
            UnhookWinEvent(hook_);
        if (owner_)
            RemovePropW(control_, kHeard);
    }
    SystemEventWatch(const SystemEventWatch&) = delete;
    SystemEventWatch& operator=(const SystemEventWatch&) = delete;

    // Whether the control sent the event meanwhile. Where no hook could be set, the system's controls are
    // taken to do as documented, and to have sent it.
    bool Sent() const { return !hook_ || reinterpret_cast<UINT_PTR>(GetPropW(control_, kHeard)) > start_; }

    // Sends the event for the control's object where the control has not: once for one change.
    void SendUnlessSent(DWORD event) const {
        if (!Sent())
            NotifyWinEvent(event, control_, OBJID_CLIENT, CHILDID_SELF);
    }

private:
    static void CALLBACK Heard(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
        if (object != OBJID_CLIENT || child != CHILDID_SELF || !window)
            return;
        // Only a window being watched has the count.
        if (const auto count = reinterpret_cast<UINT_PTR>(GetPropW(window, kHeard)))
            SetPropW(window, kHeard, reinterpret_cast<HANDLE>(count + 1));
    }

    static constexpr const wchar_t* kHeard = L"Quorvel.EventsHeard";
    HWND control_;
    UINT_PTR start_ = 0;
    bool owner_ = false;
    HWINEVENTHOOK hook_ = nullptr;
};
