#include "TControl.h"

#include "ControlDrawing.h"
#include "Dpi.h"
#include "SystemEventWatch.h"

#include <commctrl.h>

#include <stdexcept>

namespace {

// The messages by which a check box's state may change: set from code, or toggled by a click or the
// Space key (a BM_CLICK is a click).
bool MayToggle(UINT message) {
    return message == BM_SETCHECK || message == BM_CLICK || message == WM_KEYUP || message == WM_LBUTTONUP;
}

} // namespace

void TControl::CreateHandle(const ControlParent& parent, int id, const wchar_t* className,
                            const std::wstring& text, DWORD style, DWORD exStyle, DesignRect rect,
                            long role) {
    design_ = rect;
    handle_ = CreateWindowExW(exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, rect.left,
                              rect.top, rect.width, rect.height, parent.window,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                              nullptr);
    if (!handle_)
        throw std::runtime_error("Failed to create window");
    placedDpi_ = 96;
    parent.accessibility.SetAccessibleRole(handle_, role);
}

void TControl::SetFont(HFONT newFont) {
    font_ = newFont;
    // A control not on screen is drawn with its new font when it is first shown.
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(newFont), IsWindowVisible(handle_));
}

void TControl::Layout(int dpi) {
    if (dpi == placedDpi_)
        return;
    placedDpi_ = dpi;
    SetWindowPos(handle_, nullptr, ScaleForDpi(design_.left, dpi), ScaleForDpi(design_.top, dpi),
                 ScaleForDpi(design_.width, dpi), ScaleForDpi(design_.height, dpi),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK TControl::FocusProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR self) {
    // The windows have no default button (Return presses the focused one): the system's focus moves
    // would otherwise leave a push button looking focused after the focus has left it.
    if (message == BM_SETSTYLE && (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        wParam = (wParam & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_PUSHBUTTON;
    const bool checkBox = IsCheckBox(window);
    LRESULT result = 0;
    if (checkBox && MayToggle(message) && IsWindowVisible(window)) {
        // A check box's change of state is announced once, by the system's control or else here. A
        // toggle is a BM_SETCHECK the control sends itself, whose own watch announces it. A hidden
        // box's change (the states loaded at start-up) is nobody's to hear, and costs no watch.
        const LRESULT before = SendMessageW(window, BM_GETCHECK, 0, 0);
        const SystemEventWatch watch(window, EVENT_OBJECT_STATECHANGE);
        result = DefSubclassProc(window, message, wParam, lParam);
        if (SendMessageW(window, BM_GETCHECK, 0, 0) != before)
            watch.SendUnlessSent(EVENT_OBJECT_STATECHANGE);
    } else {
        result = DefSubclassProc(window, message, wParam, lParam);
    }
    const int layoutDpi = reinterpret_cast<TControl*>(self)->placedDpi_;
    switch (message) {
    case WM_PAINT:
        if (GetFocus() == window)
            DrawFocusRing(window, layoutDpi);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The part of a check box's ring outside its window.
        if (checkBox) {
            const RECT ring = CheckBoxRingInParent(window, layoutDpi);
            InvalidateRect(GetParent(window), &ring, TRUE);
        }
        InvalidateRect(window, nullptr, TRUE);
        break;
    // What the button may draw directly, without a paint that ends with the ring.
    case BM_SETSTATE:
    case BM_SETCHECK:
    case WM_UPDATEUISTATE:
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(GetParent(window), &TControl::ParentProcedure, reinterpret_cast<UINT_PTR>(self));
        RemoveWindowSubclass(window, &TControl::FocusProcedure, 0);
        break;
    default:
        break;
    }
    return result;
}

LRESULT CALLBACK TControl::ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR id, DWORD_PTR self) {
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    const auto* control = reinterpret_cast<const TControl*>(self);
    if (message == WM_PAINT && GetFocus() == control->handle_)
        DrawCheckBoxRingOutside(control->handle_, control->placedDpi_);
    else if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, &TControl::ParentProcedure, id);
    return result;
}

void TControl::ShowFocusRing() {
    SetWindowSubclass(handle_, &TControl::FocusProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    if (IsCheckBox(handle_))
        SetWindowSubclass(GetParent(handle_), &TControl::ParentProcedure, reinterpret_cast<UINT_PTR>(this),
                          reinterpret_cast<DWORD_PTR>(this));
}
