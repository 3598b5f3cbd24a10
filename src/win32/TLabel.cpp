#include "TLabel.h"

#include "DesignLook.h"
#include "Dpi.h"

#include <oleacc.h>

#include <algorithm>

void TLabel::Create(const ControlParent& parent, int id, std::string_view text, DesignRect rect,
                    bool enabled) {
    caption_ = text;
    CreateHandle(parent, id, L"STATIC", Wide(text), SS_LEFT | SS_NOPREFIX | (enabled ? 0 : WS_DISABLED), 0,
                 rect, ROLE_SYSTEM_STATICTEXT);
}

void TLabel::SetCaption(std::string_view text) {
    if (text == caption_)
        return;
    caption_ = text;
    SetWindowTextW(handle_, Wide(text).c_str());
    AutoSize();
}

void TLabel::SetFontColor(COLORREF newColor) {
    if (ownColor_ && newColor == color_)
        return;
    color_ = newColor;
    ownColor_ = true;
    InvalidateRect(handle_, nullptr, TRUE);
}

void TLabel::SetEnabled(bool enabled) {
    if ((IsWindowEnabled(handle_) != FALSE) != enabled)
        EnableWindow(handle_, enabled);
}

void TLabel::Layout(int dpi) {
    const SIZE size = TextSize();
    SetWindowPos(handle_, nullptr, ScaleForDpi(design_.left, dpi), ScaleForDpi(design_.top, dpi), size.cx,
                 size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE TLabel::TextSize() const {
    // Measured in a memory DC: it draws with the screen's metrics, and unlike the label's own DC it
    // costs no round trip to the window system.
    const std::wstring text = Wide(caption_);
    const quorvel::MemoryDc dc(CreateCompatibleDC(nullptr));
    if (!dc)
        return {};
    const quorvel::SelectedObject selected(dc.get(), font_ ? static_cast<HGDIOBJ>(font_)
                                                           : GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.get(), &metrics);
    return {size.cx, std::max<LONG>(size.cy, metrics.tmHeight)};
}

void TLabel::AutoSize() {
    const SIZE size = TextSize();
    RECT now{};
    GetClientRect(handle_, &now);
    if (now.right != size.cx || now.bottom != size.cy)
        SetWindowPos(handle_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT TLabel::ControlColor(HDC dc) {
    if (ownColor_)
        SetTextColor(dc, color_);
    // The labels' colours were chosen for a light face: under a dark window colour a label draws its
    // own background in that face. High-contrast schemes are left as the system draws them.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    const bool highContrast = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
                              (contrast.dwFlags & HCF_HIGHCONTRASTON);
    if (!highContrast && quorvel::NeedsDesignFace({GetRValue(face), GetGValue(face), GetBValue(face)})) {
        const COLORREF designFace =
            RGB(quorvel::kDesignFace.red, quorvel::kDesignFace.green, quorvel::kDesignFace.blue);
        if (!designFace_)
            designFace_ = quorvel::GdiObject<HBRUSH>(CreateSolidBrush(designFace));
        SetBkColor(dc, designFace);
        return reinterpret_cast<LRESULT>(designFace_.get());
    }
    SetBkColor(dc, face);
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}
