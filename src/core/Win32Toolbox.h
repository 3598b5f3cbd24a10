#pragma once

// What the core's Windows code (the settings file, the clock, the regional settings) and the Windows
// program share of the system's API: the one conversion between the core's UTF-8 and the system's
// UTF-16, and owners for the kernel handles and system memory they get, so that no handle is freed by
// a call of its own. The one place that includes the system's header, with the same settings for
// every file. The window side's owners (GDI objects, device and input contexts) are the Windows
// program's own.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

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

struct LocalMemory : NullHandle<HLOCAL> {
    static void Free(HLOCAL memory) { LocalFree(memory); }
};

} // namespace win32_traits

// A kernel object's handle (a file, a folder, a token), freed by CloseHandle.
using KernelHandle = UniqueHandle<win32_traits::KernelHandle>;
// A search of FindFirstFileW or FindFirstFileExW, ended by FindClose.
using FindHandle = UniqueHandle<win32_traits::FindHandle>;
// Memory that the system allocated for the caller (a security descriptor, a formatted message), freed
// by LocalFree.
using LocalMemory = UniqueHandle<win32_traits::LocalMemory>;

} // namespace quorvel
