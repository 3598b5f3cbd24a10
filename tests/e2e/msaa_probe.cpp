// What a screen reader reads through MSAA from the program's two windows, from another process.
//
//   msaa_probe            one line per window and control, in z-order: the form's class, the control's
//                         window class, role, name, value, description and state (hexadecimal),
//                         separated by tabs, in UTF-8; the window itself comes first, as class "-".
//   msaa_probe events S   for S seconds, one line per name or description change the main window's
//                         process announces: "name" or "description", the control's window class and
//                         control id, the object id, and the object's name and description as read then.
//   msaa_probe heard S    as "events", each line with one more field: "focused" when the control had the
//                         keyboard focus as the change came, "-" otherwise. A screen reader speaks the
//                         changes of the focused control, and only those.
//   msaa_probe changes S  for S seconds, one line per state or value change the main window's process
//                         announces: "state" or "value", the control's window class and control id, the
//                         object and child ids, and the object's value and state (hexadecimal) as read then.
//   msaa_probe rects      one line per control of the program's two windows: the form's class, the
//                         control's window class and id, and its window rectangle on the screen (left, top,
//                         right, bottom), as a magnifier finds it.
//   msaa_probe focus      the control that has the keyboard focus in the program's window thread, as
//                         its window's class, the control's window class and its id; nothing when the
//                         focus is in none of the program's windows.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// The first call returns the size in bytes with the terminating zero, because -1 makes it convert
// that too, and the resize drops it again: "開" needs 4 bytes, of which 3 are kept. A null BSTR
// stands for an empty string, so it is handled before the call.
std::string Utf8(const wchar_t* text) {
    if (!text || !*text)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size) - 1);
    return out;
}

// An object that does not answer leaves its texts empty and the state 0, so its line still has all
// its columns.
struct Read {
    std::string role, name, value, description;
    unsigned long state = 0;
};

// Reads the object itself or one of its simple children, as child says. MSAA also lets a role be a
// string, so the number is used once the type says VT_I4, and VariantClear frees whatever else
// came.
Read ReadObject(IAccessible* accessible, VARIANT child) {
    Read read;
    VARIANT role{};
    if (SUCCEEDED(accessible->get_accRole(child, &role)) && role.vt == VT_I4) {
        wchar_t text[128] = {};
        GetRoleTextW(static_cast<DWORD>(role.lVal), text, 128);
        read.role = Utf8(text);
    }
    VariantClear(&role);
    VARIANT state{};
    if (SUCCEEDED(accessible->get_accState(child, &state)) && state.vt == VT_I4)
        read.state = static_cast<unsigned long>(state.lVal);
    VariantClear(&state);
    const auto text = [&](HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
        BSTR value = nullptr;
        std::string out;
        // A getter may succeed with S_FALSE and leave no string, so the pointer is tested as well
        // as the result.
        if (SUCCEEDED((accessible->*get)(child, &value)) && value)
            out = Utf8(value);
        SysFreeString(value);
        return out;
    };
    read.name = text(&IAccessible::get_accName);
    read.value = text(&IAccessible::get_accValue);
    read.description = text(&IAccessible::get_accDescription);
    return read;
}

// OBJID_CLIENT asks for the control's own content rather than the frame around it. A window
// without an accessible object still gets its line, with empty columns.
void PrintWindow(const char* form, const char* className, HWND window) {
    IAccessible* accessible = nullptr;
    Read read;
    if (SUCCEEDED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                             reinterpret_cast<void**>(&accessible))) &&
        accessible) {
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        read = ReadObject(accessible, self);
        accessible->Release();
    }
    std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%lx\n", form, className, read.role.c_str(), read.name.c_str(),
                read.value.c_str(), read.description.c_str(), read.state);
}

// The LPARAM carries the form's name as a pointer, which is valid here because EnumChildWindows
// calls back before it returns. TRUE keeps the enumeration going.
BOOL CALLBACK PrintControl(HWND control, LPARAM form) {
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    PrintWindow(reinterpret_cast<const char*>(form), Utf8(className).c_str(), control);
    return TRUE;
}

// Whether "heard" lines tell if the control had the focus.
bool tellFocus = false;

bool HasFocus(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus == window;
}

// The object an event names, as a reader reads it then.
Read ReadEventObject(HWND window, LONG object, LONG child) {
    IAccessible* accessible = nullptr;
    VARIANT which{};
    Read read;
    if (SUCCEEDED(AccessibleObjectFromEvent(window, static_cast<DWORD>(object), static_cast<DWORD>(child),
                                            &accessible, &which)) &&
        accessible) {
        read = ReadObject(accessible, which);
        accessible->Release();
    }
    return read;
}

void CALLBACK Changed(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
    const bool focused = tellFocus && HasFocus(window);
    const Read read = ReadEventObject(window, object, child);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    std::printf("%s\t%s\t%d\t%ld\t%s\t%s", event == EVENT_OBJECT_NAMECHANGE ? "name" : "description",
                Utf8(className).c_str(), GetDlgCtrlID(window), static_cast<long>(object), read.name.c_str(),
                read.description.c_str());
    std::fputs(tellFocus ? (focused ? "\tfocused\n" : "\t-\n") : "\n", stdout);
    std::fflush(stdout);
}

void CALLBACK StateOrValueChanged(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                                  DWORD) {
    const Read read = ReadEventObject(window, object, child);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    std::printf("%s\t%s\t%d\t%ld\t%ld\t%s\t%lx\n", event == EVENT_OBJECT_STATECHANGE ? "state" : "value",
                Utf8(className).c_str(), GetDlgCtrlID(window), static_cast<long>(object),
                static_cast<long>(child), read.value.c_str(), read.state);
    std::fflush(stdout);
}

// Listens to the main window's process for the events from first to last, or also for `also`, for some
// seconds.
int Listen(int seconds, DWORD first, DWORD last, DWORD also, WINEVENTPROC heard) {
    const HWND main = FindWindowW(L"TForm1", nullptr);
    if (!main)
        return 1;
    DWORD process = 0;
    GetWindowThreadProcessId(main, &process);
    const HWINEVENTHOOK hook =
        SetWinEventHook(first, last, nullptr, heard, process, 0, WINEVENT_OUTOFCONTEXT);
    const HWINEVENTHOOK more =
        also ? SetWinEventHook(also, also, nullptr, heard, process, 0, WINEVENT_OUTOFCONTEXT) : nullptr;
    if (!hook || (also && !more))
        return 1;
    std::printf("listening\n");
    std::fflush(stdout);
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    UnhookWinEvent(hook);
    if (more)
        UnhookWinEvent(more);
    return 0;
}

BOOL CALLBACK PrintRect(HWND control, LPARAM form) {
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    RECT rect{};
    GetWindowRect(control, &rect);
    std::printf("%s\t%s\t%d\t%ld\t%ld\t%ld\t%ld\n", reinterpret_cast<const char*>(form),
                Utf8(className).c_str(), GetDlgCtrlID(control), rect.left, rect.top, rect.right, rect.bottom);
    return TRUE;
}

int Focus() {
    const HWND main = FindWindowW(L"TForm1", nullptr);
    if (!main)
        return 1;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info) || !info.hwndFocus)
        return 0;
    wchar_t form[64] = {};
    wchar_t className[64] = {};
    GetClassNameW(GetAncestor(info.hwndFocus, GA_ROOT), form, 64);
    GetClassNameW(info.hwndFocus, className, 64);
    std::printf("%s\t%s\t%d\n", Utf8(form).c_str(), Utf8(className).c_str(), GetDlgCtrlID(info.hwndFocus));
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int status = 0;
    if (argc == 3 && (std::wcscmp(argv[1], L"events") == 0 || std::wcscmp(argv[1], L"heard") == 0)) {
        tellFocus = std::wcscmp(argv[1], L"heard") == 0;
        status = Listen(_wtoi(argv[2]), EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE, 0, Changed);
    } else if (argc == 3 && std::wcscmp(argv[1], L"changes") == 0) {
        status = Listen(_wtoi(argv[2]), EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_STATECHANGE,
                        EVENT_OBJECT_VALUECHANGE, StateOrValueChanged);
    } else if (argc == 2 && std::wcscmp(argv[1], L"rects") == 0) {
        for (const wchar_t* form : {L"TForm1", L"TForm2"}) {
            if (const HWND window = FindWindowW(form, nullptr))
                EnumChildWindows(window, PrintRect,
                                 reinterpret_cast<LPARAM>(form[5] == L'1' ? "TForm1" : "TForm2"));
        }
    } else if (argc == 2 && std::wcscmp(argv[1], L"focus") == 0) {
        status = Focus();
    } else {
        for (const char* form : {"TForm1", "TForm2"}) {
            const HWND window = FindWindowW(form[5] == '1' ? L"TForm1" : L"TForm2", nullptr);
            if (!window)
                continue;
            PrintWindow(form, "-", window);
            EnumChildWindows(window, PrintControl, reinterpret_cast<LPARAM>(form));
        }
    }
    std::fflush(stdout);
    CoUninitialize();
    return status;
}
