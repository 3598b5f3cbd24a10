// The Win32 floor: the least a native Windows program with Quorvel's main window costs. One window
// with the same 21 controls at the same places (seven labels in a 24-pixel font, seven check boxes,
// seven buttons) in the system's message font, a one-second timer that does nothing, and nothing
// else: no dialog, no settings file, no regional settings, no icon. Like every Win32 program of its
// kind it has a manifest (floor_win32.manifest) asking for the common controls 6, whose visual styles
// draw its controls, and declaring its DPI awareness. desktop_windows.sh measures the real program
// against it.

#include <windows.h>

namespace {

constexpr int kRows = 7;
constexpr int kLabelTop[kRows] = {8, 48, 89, 128, 168, 208, 248};
constexpr int kCheckBoxTop[kRows] = {10, 50, 89, 130, 170, 210, 250};
constexpr int kButtonTop[kRows] = {12, 52, 92, 132, 172, 212, 252};
constexpr wchar_t kNumbers[kRows][2] = {L"1", L"2", L"3", L"4", L"5", L"6", L"7"};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CTLCOLORSTATIC:
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 255));
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_TIMER:
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND Child(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, int left, int top, int width,
           int height, HFONT font) {
    HWND child = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, left, top, width, height,
                                 parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = L"QuorvelFloor";
    RegisterClassW(&windowClass);

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    LOGFONTW large = metrics.lfMessageFont;
    large.lfHeight = -24;
    HFONT labelFont = CreateFontIndirectW(&large);

    RECT frame{0, 0, 167, 283};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Quorvel",
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 68, 112, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    for (int row = 0; row < kRows; ++row)
        Child(window, L"BUTTON", kNumbers[row], WS_TABSTOP | BS_AUTOCHECKBOX, 88, kCheckBoxTop[row], 29, 22,
              font);
    for (int row = 0; row < kRows; ++row)
        Child(window, L"BUTTON", L"set", WS_TABSTOP | BS_PUSHBUTTON, 120, kButtonTop[row], 32, 17, font);
    for (int row = 0; row < kRows; ++row)
        EnableWindow(Child(window, L"STATIC", L"00:00", SS_LEFT, 16, kLabelTop[row], 53, 24, labelFont),
                     FALSE);
    SetTimer(window, 1, 1000, nullptr);
    ShowWindow(window, show);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    DeleteObject(labelFont);
    DeleteObject(font);
    return static_cast<int>(message.wParam);
}
