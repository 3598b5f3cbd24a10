#pragma once

#include "DesignLook.h"
#include "Win32.h"

#include <string_view>

// Layouts are designed at 96 pixels per inch and scaled to the monitor's resolution. The functions of
// per-monitor scaling are looked up at run time: older systems lack them and get the system's scale.

int SystemDpi();
int WindowDpi(HWND window);
int ScaleForDpi(int designPixels, int dpi);
int SystemMetricForDpi(int index, int dpi);

// The system's font for message boxes and dialogs, the default of every control, at a resolution.
LOGFONTW MessageFont(int dpi);

// The resolution a design is laid out for on a monitor of `dpi`: raised by the ratio of the system's
// message font to the design's font when it is larger (quorvel::FontRatio), else `dpi` itself.
int LayoutDpiFor(int dpi);
// LayoutDpiFor(dpi) for `window`, whose client area is `design` pixels at 96 pixels per inch: lowered
// as far as the whole window (its frame as it is now, which does not scale) must be to fit the work
// area of the monitor it is on (quorvel::FittingFontRatio), but never below `dpi`.
int FittingLayoutDpi(HWND window, int dpi, quorvel::PixelSize design);

// A font like `base` that can draw every character of `text`: `base` itself when its face has the
// glyphs, else the same size in a face of the system that has them (the dialog's Japanese texts on a
// system whose dialog font has none).
quorvel::GdiObject<HFONT> CreateFontFor(const LOGFONTW& base, std::wstring_view text);
