// Prints what a screen reader reads through MSAA from the program's two windows: one line per control,
// in z-order, of its window class, accessible name and description, separated by tabs, in UTF-8.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    if (!text || !*text)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size) - 1);
    return out;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM form) {
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    std::string name, description;
    IAccessible* accessible = nullptr;
    if (SUCCEEDED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void**>(&accessible))) &&
        accessible) {
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR text = nullptr;
        if (SUCCEEDED(accessible->get_accName(self, &text)) && text)
            name = Utf8(text);
        SysFreeString(text);
        text = nullptr;
        if (SUCCEEDED(accessible->get_accDescription(self, &text)) && text)
            description = Utf8(text);
        SysFreeString(text);
        accessible->Release();
    }
    std::printf("%s\t%s\t%s\t%s\n", reinterpret_cast<const char*>(form), Utf8(className).c_str(),
                name.c_str(), description.c_str());
    return TRUE;
}

} // namespace

int wmain() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (const char* form : {"TForm1", "TForm2"}) {
        const HWND window = FindWindowW(form[5] == '1' ? L"TForm1" : L"TForm2", nullptr);
        if (window)
            EnumChildWindows(window, PrintControl, reinterpret_cast<LPARAM>(form));
    }
    std::fflush(stdout);
    CoUninitialize();
    return 0;
}
