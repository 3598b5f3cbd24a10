#include "Dpi.h"

#include "DesignLook.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

template <class Function> Function* UserFunction(const char* name) {
    static const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

using GetDpiForWindowFunction = UINT WINAPI(HWND);
using GetSystemMetricsForDpiFunction = int WINAPI(int, UINT);
using SystemParametersInfoForDpiFunction = BOOL WINAPI(UINT, UINT, PVOID, UINT, UINT);

bool HasGlyphs(HDC dc, HFONT font, std::wstring_view text) {
    const HGDIOBJ old = SelectObject(dc, font);
    std::vector<WORD> glyphs(text.size());
    const DWORD converted = GetGlyphIndicesW(dc, text.data(), static_cast<int>(text.size()), glyphs.data(),
                                             GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    if (converted == GDI_ERROR)
        return false;
    for (WORD glyph : glyphs) {
        if (glyph == 0xFFFF)
            return false;
    }
    return true;
}

// Faces with Japanese glyphs: those of Windows, then common free ones (as Wine finds them).
constexpr std::array<const wchar_t*, 9> JapaneseFaces{
    L"Yu Gothic UI",       L"Meiryo UI",  L"MS UI Gothic", L"Noto Sans CJK JP",   L"Noto Sans JP",
    L"Source Han Sans JP", L"IPAPGothic", L"TakaoPGothic", L"Droid Sans Fallback"};

} // namespace

int SystemDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

int WindowDpi(HWND window) {
    static const auto getDpiForWindow = UserFunction<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi > 0)
            return static_cast<int>(dpi);
    }
    return SystemDpi();
}

int ScaleForDpi(int designPixels, int dpi) {
    return MulDiv(designPixels, dpi, 96);
}

int SystemMetricForDpi(int index, int dpi) {
    static const auto forDpi = UserFunction<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
    if (forDpi)
        return forDpi(index, static_cast<UINT>(dpi));
    return MulDiv(GetSystemMetrics(index), dpi, SystemDpi());
}

LOGFONTW MessageFont(int dpi) {
    static const auto forDpi = UserFunction<SystemParametersInfoForDpiFunction>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi)))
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
    return static_cast<int>(std::lround(dpi * quorvel::FontRatio(pixelsAt96)));
}

HFONT CreateFontFor(const LOGFONTW& base, std::wstring_view text) {
    HFONT font = CreateFontIndirectW(&base);
    const HDC dc = GetDC(nullptr);
    if (!dc)
        return font;
    if (!HasGlyphs(dc, font, text)) {
        for (const wchar_t* face : JapaneseFaces) {
            LOGFONTW other = base;
            lstrcpynW(other.lfFaceName, face, LF_FACESIZE);
            other.lfCharSet = DEFAULT_CHARSET;
            HFONT candidate = CreateFontIndirectW(&other);
            wchar_t chosen[LF_FACESIZE] = {};
            const HGDIOBJ old = SelectObject(dc, candidate);
            GetTextFaceW(dc, LF_FACESIZE, chosen);
            SelectObject(dc, old);
            // The font mapper gives some other face for a name it does not know.
            if (lstrcmpiW(chosen, face) == 0 && HasGlyphs(dc, candidate, text)) {
                DeleteObject(font);
                font = candidate;
                break;
            }
            DeleteObject(candidate);
        }
    }
    ReleaseDC(nullptr, dc);
    return font;
}
