#pragma once

// The owners of what the windows get from the system besides kernel handles: GDI objects, device
// contexts and input contexts, each given back by the call that belongs to it.

#include "Win32Toolbox.h"

#include <imm.h>

namespace quorvel {

// Gets a handle for a window when it is made, and gives it back with the same window when it goes.
// Traits: struct { using Type = ...; static Type Get(HWND); static void Give(HWND, Type); }; a null
// handle is none.
template <class Traits> class WindowHandle {
public:
    using Type = typename Traits::Type;

    explicit WindowHandle(HWND window)
        : window_(window)
        , handle_(Traits::Get(window)) {}
    ~WindowHandle() {
        if (handle_)
            Traits::Give(window_, handle_);
    }
    WindowHandle(const WindowHandle&) = delete;
    WindowHandle& operator=(const WindowHandle&) = delete;

    Type get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HWND window_;
    Type handle_;
};

namespace win32_traits {

template <class Object> struct GdiObject : NullHandle<Object> {
    static void Free(Object object) { DeleteObject(object); }
};

struct MemoryDc : NullHandle<HDC> {
    static void Free(HDC dc) { DeleteDC(dc); }
};

struct WindowDc {
    using Type = HDC;
    static HDC Get(HWND window) { return GetDC(window); }
    static void Give(HWND window, HDC dc) { ReleaseDC(window, dc); }
};

struct InputContext {
    using Type = HIMC;
    static HIMC Get(HWND window) { return ImmGetContext(window); }
    static void Give(HWND window, HIMC context) { ImmReleaseContext(window, context); }
};

} // namespace win32_traits

// A font, brush or other GDI object of the program's own, deleted by DeleteObject. One that is still
// selected into a device context must not go before the context lets it go (SelectedObject).
template <class Object> using GdiObject = UniqueHandle<win32_traits::GdiObject<Object>>;
// A device context of CreateCompatibleDC, deleted by DeleteDC.
using MemoryDc = UniqueHandle<win32_traits::MemoryDc>;
// The device context of a window by GetDC (of the screen for no window), released by ReleaseDC.
using WindowDc = WindowHandle<win32_traits::WindowDc>;
// A window's input context by ImmGetContext, released by ImmReleaseContext.
using InputContext = WindowHandle<win32_traits::InputContext>;

// A GDI object selected into a device context while the owner lives; then what was selected before is
// selected again. Made after the context's own owner, it goes before it.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object)
        : dc_(dc)
        , old_(SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (old_)
            SelectObject(dc_, old_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

} // namespace quorvel
