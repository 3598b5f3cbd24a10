#pragma once

#include "TControl.h"

#include <string>
#include <string_view>

// A text that sizes itself to its caption. Its font colour is the system's until one is set; a
// disabled label is drawn greyed by the system.
class TLabel : public TControl {
public:
    void Create(const ControlParent& parent, int id, std::string_view caption, DesignRect rect, bool enabled);

    const std::string& Caption() const { return caption_; }
    // An unchanged caption, colour or state changes nothing on screen.
    void SetCaption(std::string_view text);
    void SetFontColor(COLORREF color);
    void SetEnabled(bool enabled);

    void Layout(int dpi) override;
    // The answer to WM_CTLCOLORSTATIC for this label.
    LRESULT ControlColor(HDC dc);

private:
    SIZE TextSize() const;
    void AutoSize();

    std::string caption_;
    COLORREF color_ = 0;
    bool ownColor_ = false;
    // The design's light face behind the text under a dark window colour, made when first needed.
    quorvel::GdiObject<HBRUSH> designFace_;
};
