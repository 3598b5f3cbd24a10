#pragma once

// What the core's Windows settings file and the Windows program share of the system's API: the one
// conversion between the core's UTF-8 and the system's UTF-16, and an owner for every kind of handle
// they get from the system, so that no handle is freed by a call of its own. The one place that
// includes the system's header, with the same settings for every file.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <imm.h>

#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

// UTF-8 to UTF-16 and back, nothing through the ANSI code page. Input that is not well-formed
// (invalid, overlong or cut-off UTF-8 sequences, encoded surrogates; UTF-16 with an unpaired
// surrogate) gives the empty string, never a text with replacement characters: a path that cannot be
// converted names no file at all rather than another one. The program's own texts are valid and
// always convert.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// Owns one handle and frees it once: when the owner goes, is assigned another, or is closed. Traits
// names the handle's type, the value that owns nothing and the call that frees it:
//   struct Traits { using Type = ...; static Type Empty(); static void Free(Type); };
template <class Traits> class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() = default;
    explicit UniqueHandle(Type handle)
        : handle_(handle) {}
    ~UniqueHandle() { Close(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept
        : handle_(std::exchange(other.handle_, Traits::Empty())) {}
    // The handle held until now is freed after the other one has been taken over.
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        const Type old = std::exchange(handle_, std::exchange(other.handle_, Traits::Empty()));
        if (old != Traits::Empty())
            Traits::Free(old);
        return *this;
    }

    Type get() const { return handle_; }
    explicit operator bool() const { return handle_ != Traits::Empty(); }
    // Frees the handle now.
    void Close() {
        if (*this)
            Traits::Free(std::exchange(handle_, Traits::Empty()));
    }

private:
    Type handle_ = Traits::Empty();
};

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

// What owns nothing: INVALID_HANDLE_VALUE for what CreateFileW and FindFirstFileW give, null for the
// rest.
struct InvalidHandleValue {
    using Type = HANDLE;
    static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
};

template <class Handle> struct NullHandle {
    using Type = Handle;
    static Handle Empty() { return nullptr; }
};

struct KernelHandle : InvalidHandleValue {
    static void Free(HANDLE handle) { CloseHandle(handle); }
};

struct FindHandle : InvalidHandleValue {
    static void Free(HANDLE handle) { FindClose(handle); }
};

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

// A kernel object's handle (a file, a folder, a token), freed by CloseHandle.
using KernelHandle = UniqueHandle<win32_traits::KernelHandle>;
// A search of FindFirstFileW or FindFirstFileExW, ended by FindClose.
using FindHandle = UniqueHandle<win32_traits::FindHandle>;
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
