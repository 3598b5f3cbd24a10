#include "Dpi.h"

#include "DesignLook.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

template <class Function> Function* UserFunction(const char* name) {
    static const HMODULE kUser32 = GetModuleHandleW(L"user32.dll");
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(kUser32, name)));
}

using GetDpiForWindowFunction = UINT WINAPI(HWND);
using GetSystemMetricsForDpiFunction = int WINAPI(int, UINT);
using SystemParametersInfoForDpiFunction = BOOL WINAPI(UINT, UINT, PVOID, UINT, UINT);

bool HasGlyphs(HDC dc, HFONT font, std::wstring_view text) {
    std::vector<WORD> glyphs(text.size());
    const quorvel::SelectedObject selected(dc, font);
    const DWORD converted = GetGlyphIndicesW(dc, text.data(), static_cast<int>(text.size()), glyphs.data(),
                                             GGI_MARK_NONEXISTING_GLYPHS);
    if (converted == GDI_ERROR)
        return false;
    for (WORD glyph : glyphs) {
        if (glyph == 0xFFFF)
            return false;
    }
    return true;
}

// Whether the font mapper gave the font the face of that name: for a name it does not know, it gives
// some other face.
bool HasFace(HDC dc, HFONT font, const wchar_t* face) {
    wchar_t chosen[LF_FACESIZE] = {};
    const quorvel::SelectedObject selected(dc, font);
    GetTextFaceW(dc, LF_FACESIZE, chosen);
    return lstrcmpiW(chosen, face) == 0;
}

// Faces with Japanese glyphs: those of Windows, then common free ones (as Wine finds them).
constexpr std::array<const wchar_t*, 9> kJapaneseFaces{
    L"Yu Gothic UI",       L"Meiryo UI",  L"MS UI Gothic", L"Noto Sans CJK JP",   L"Noto Sans JP",
    L"Source Han Sans JP", L"IPAPGothic", L"TakaoPGothic", L"Droid Sans Fallback"};

} // namespace

int SystemDpi() {
    const quorvel::WindowDc screen(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
    return dpi > 0 ? dpi : 96;
}

int WindowDpi(HWND window) {
    static const auto kGetDpiForWindow = UserFunction<GetDpiForWindowFunction>("GetDpiForWindow");
    if (kGetDpiForWindow && window) {
        const UINT dpi = kGetDpiForWindow(window);
        if (dpi > 0)
            return static_cast<int>(dpi);
    }
    return SystemDpi();
}

int ScaleForDpi(int designPixels, int dpi) {
    // MulDiv rounds to the nearest pixel and keeps a 64-bit product: 17 design pixels at 144 give
    // 25.5, so 26.
    return MulDiv(designPixels, dpi, 96);
}

int SystemMetricForDpi(int index, int dpi) {
    static const auto kForDpi = UserFunction<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
    if (kForDpi)
        return kForDpi(index, static_cast<UINT>(dpi));
    return MulDiv(GetSystemMetrics(index), dpi, SystemDpi());
}

LOGFONTW MessageFont(int dpi) {
    static const auto kForDpi =
        UserFunction<SystemParametersInfoForDpiFunction>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (kForDpi && kForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi)))
        return metrics.lfMessageFont;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi, SystemDpi());
        return metrics.lfMessageFont;
    }
    LOGFONTW font{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfHeight = MulDiv(font.lfHeight, dpi, SystemDpi());
    return font;
}

int LayoutDpiFor(int dpi) {
    const LOGFONTW font = MessageFont(dpi);
    // A negative height is the characters' height, a positive one the cell's: both near enough.
    const double pixelsAt96 = std::abs(font.lfHeight) * 96.0 / dpi;
    // Bringing the height back to 96 first keeps the monitor's own scale from counting twice: -18
    // at 144 is 12, and a ratio of 1.25 for that would give 180.
    return static_cast<int>(std::lround(dpi * quorvel::FontRatio(pixelsAt96)));
}

int FittingLayoutDpi(HWND window, int dpi, quorvel::PixelSize design) {
    const int wanted = LayoutDpiFor(dpi);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (wanted <= dpi || !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return wanted;
    RECT frame{};
    RECT client{};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    const quorvel::PixelSize extent{(frame.right - frame.left) - client.right,
                                    (frame.bottom - frame.top) - client.bottom};
    const quorvel::PixelSize area{monitor.rcWork.right - monitor.rcWork.left,
                                  monitor.rcWork.bottom - monitor.rcWork.top};
    const double ratio = quorvel::FittingFontRatio(
        static_cast<double>(wanted) / dpi, {ScaleForDpi(design.width, dpi), ScaleForDpi(design.height, dpi)},
        extent, area);
    int layout = std::max(dpi, static_cast<int>(std::floor(dpi * ratio)));
    const auto fits = [&](int at) {
        return ScaleForDpi(design.width, at) + extent.width <= area.width &&
               ScaleForDpi(design.height, at) + extent.height <= area.height;
    };
    while (layout > dpi && !fits(layout))
        --layout;
    return layout;
}

quorvel::GdiObject<HFONT> CreateFontFor(const LOGFONTW& base, std::wstring_view text) {
    quorvel::GdiObject<HFONT> font(CreateFontIndirectW(&base));
    const quorvel::WindowDc screen(nullptr);
    if (!screen || HasGlyphs(screen.get(), font.get(), text))
        return font;
    for (const wchar_t* face : kJapaneseFaces) {
        LOGFONTW other = base;
        lstrcpynW(other.lfFaceName, face, LF_FACESIZE);
        other.lfCharSet = DEFAULT_CHARSET;
        quorvel::GdiObject<HFONT> candidate(CreateFontIndirectW(&other));
        if (HasFace(screen.get(), candidate.get(), face) && HasGlyphs(screen.get(), candidate.get(), text))
            return candidate;
    }
    return font;
}
