/*
 * Measures and draws check boxes, and rings the focused control in a colour chosen against what
 * lies under it. BoxSize and CaptionRect are the shared measure: DrawCheckBox paints by them and
 * CheckBoxRing surrounds the same places. A check box's ring reaches past its window, so
 * DrawFocusRing draws the part inside and DrawCheckBoxRingOutside the part in the parent; the two
 * must agree in place, width and colour.
 */
#include "ControlDrawing.h"

#include "Dpi.h"

#include <algorithm>

quorvel::Rgb ToRgb(COLORREF c) {
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

COLORREF FocusColor(std::initializer_list<quorvel::Rgb> under) {
    const quorvel::Rgb ring = quorvel::FocusRingColor(ToRgb(GetSysColor(COLOR_BTNTEXT)), under);
    return RGB(ring.red, ring.green, ring.blue);
}

int FocusRingWidth(int layoutDpi) {
    return std::max(quorvel::kFocusMarkWidth, ScaleForDpi(quorvel::kFocusMarkWidth, layoutDpi));
}

// FrameRect paints a border one pixel wide, so the band is built of nested frames: a width of 2 on
// a square from 0 to 10 frames 0 to 10, then 1 to 9. The rectangle is a copy, so the caller's
// stays as it was.
void FrameBand(HDC dc, RECT outer, int width, COLORREF color) {
    const quorvel::GdiObject<HBRUSH> brush(CreateSolidBrush(color));
    for (int i = 0; i < width; ++i) {
        FrameRect(dc, &outer, brush.get());
        InflateRect(&outer, -1, -1);
    }
}

bool IsCheckBox(HWND button) {
    // The button's kind is one number in the low style bits and not a set of flags, so it is
    // masked out and compared whole. Three-state boxes and radio buttons do not count.
    const LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK;
    return style == BS_AUTOCHECKBOX || style == BS_CHECKBOX;
}

namespace {

// The side of a check box's box: the system draws it for the monitor's resolution; where the layout is
// larger (a larger font), the program draws it at the layout's.
int BoxSize(HWND box, int layoutDpi) {
    // A layout of 144 in a window at 96 takes 144, and so does a layout of 96 in a window at 144.
    return ScaleForDpi(13, std::max(layoutDpi, WindowDpi(box)));
}

// Where a check box's caption stands, beside its box, one pixel around the text.
RECT CaptionRect(HWND box, HDC dc, const RECT& rect, int layoutDpi) {
    // Room for 15 characters and the ending null. DrawCheckBox reads the caption with the same
    // limit, so what is measured is what is drawn.
    wchar_t text[16] = {};
    const int length = GetWindowTextW(box, text, 16);
    const quorvel::SelectedObject selected(dc,
                                           reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text, length, &size);
    const int left = rect.left + BoxSize(box, layoutDpi) + ScaleForDpi(3, layoutDpi);
    // In a rectangle from 0 to 30, text 16 high starts at 7 and the result runs from 6 to 24. A
    // long caption is stopped at the rectangle's right edge.
    const int top = (rect.top + rect.bottom - size.cy) / 2;
    return {left - 1, top - 1, std::min<LONG>(left + size.cx + 1, rect.right), top + size.cy + 1};
}

void DrawCheckBox(HWND box, HDC dc, const RECT& rect, int layoutDpi) {
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    const int size = BoxSize(box, layoutDpi);
    const int top = (rect.top + rect.bottom - size) / 2;
    RECT square{rect.left, top, rect.left + size, top + size};
    const LRESULT state = SendMessageW(box, BM_GETSTATE, 0, 0);
    const bool enabled = IsWindowEnabled(box) != FALSE;
    DrawFrameControl(dc, &square, DFC_BUTTON,
                     DFCS_BUTTONCHECK | ((state & BST_CHECKED) ? DFCS_CHECKED : 0) |
                         ((state & BST_PUSHED) ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
    wchar_t text[16] = {};
    GetWindowTextW(box, text, 16);
    RECT caption = CaptionRect(box, dc, rect, layoutDpi);
    const quorvel::SelectedObject selected(dc,
                                           reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // DT_NOPREFIX draws an ampersand as itself, just as the measuring in CaptionRect counted it.
    DrawTextW(dc, text, -1, &caption, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
}

// Where a check box's ring goes, in its client coordinates: around its box and its caption. Its left
// side lies left of the check box's window, in its parent's, against the box (the label before it leaves
// no more room at a large font).
RECT CheckBoxRing(HWND box, HDC dc, int layoutDpi) {
    RECT client{};
    GetClientRect(box, &client);
    const int size = BoxSize(box, layoutDpi);
    const int top = (client.top + client.bottom - size) / 2;
    const RECT square{client.left, top, client.left + size, top + size};
    const RECT caption = CaptionRect(box, dc, client, layoutDpi);
    RECT ring{};
    UnionRect(&ring, &square, &caption);
    const int width = FocusRingWidth(layoutDpi);
    // The box begins at the client's left edge, so a width of 2 puts the ring's left side at -2.
    InflateRect(&ring, width, width);
    return ring;
}

} // namespace

RECT CheckBoxRingInParent(HWND box, int layoutDpi) {
    const quorvel::WindowDc dc(box);
    RECT ring = dc ? CheckBoxRing(box, dc.get(), layoutDpi) : RECT{};
    MapWindowPoints(box, GetParent(box), reinterpret_cast<POINT*>(&ring), 2);
    return ring;
}

void DrawFocusRing(HWND button, int layoutDpi) {
    const quorvel::WindowDc dc(button);
    if (!dc)
        return;
    RECT rect{};
    GetClientRect(button, &rect);
    const int width = FocusRingWidth(layoutDpi);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (IsCheckBox(button))
        rect = CheckBoxRing(button, dc.get(), layoutDpi);
    else if (const COLORREF drawn = GetPixel(dc.get(), 2, rect.bottom / 2); drawn != CLR_INVALID)
        face = drawn;
    FrameBand(dc.get(), rect, width, FocusColor({ToRgb(face)}));
}

void DrawCheckBoxRingOutside(HWND box, int layoutDpi) {
    const HWND parent = GetParent(box);
    const RECT ring = CheckBoxRingInParent(box, layoutDpi);
    const quorvel::WindowDc dc(parent);
    if (!dc)
        return;
    RECT inside{};
    GetClientRect(box, &inside);
    MapWindowPoints(box, parent, reinterpret_cast<POINT*>(&inside), 2);
    // Keeps the parent's drawing off the check box's own window, where DrawFocusRing draws.
    ExcludeClipRect(dc.get(), inside.left, inside.top, inside.right, inside.bottom);
    FrameBand(dc.get(), ring, FocusRingWidth(layoutDpi), FocusColor({ToRgb(GetSysColor(COLOR_BTNFACE))}));
}

LRESULT DrawButton(const NMCUSTOMDRAW& draw, int layoutDpi, int dpi) {
    // A layout of 144 against a dpi of 96 is drawn here; 96 against 96 is left to the system.
    // Skipping the default drawing means that DrawCheckBox must paint everything, the background
    // included.
    if (draw.dwDrawStage != CDDS_PREPAINT || layoutDpi <= dpi || !IsCheckBox(draw.hdr.hwndFrom))
        return CDRF_DODEFAULT;
    DrawCheckBox(draw.hdr.hwndFrom, draw.hdc, draw.rc, layoutDpi);
    return CDRF_SKIPDEFAULT;
}
