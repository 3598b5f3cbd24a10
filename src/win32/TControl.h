#pragma once

#include "Accessible.h"
#include "Win32.h"

#include <string>

namespace quorvel {
struct RunContext;
}

// A control's place in its window's design: client-area pixels at 96 pixels per inch.
struct DesignRect {
    int left, top, width, height;
};

// The window a control is made in, and what the control reaches through it: the window's run (the
// regional settings and the error dialog of what the control handles itself) and what screen readers
// are told.
struct ControlParent {
    HWND window;
    quorvel::RunContext& run;
    Accessibility& accessibility;
};

class TControl {
public:
    HWND Handle() const { return handle_; }
    void SetFont(HFONT font);
    // Places the control at its design rectangle scaled to the resolution.
    virtual void Layout(int dpi);

protected:
    TControl() = default;
    ~TControl() = default;
    // Creates the control in the parent's window, with the role screen readers are told.
    void CreateHandle(const ControlParent& parent, int id, const wchar_t* className, const std::wstring& text,
                      DWORD style, DWORD exStyle, DesignRect rect, long role);
    // A push button or check box with the focus shows it by a solid ring in the text colour, which
    // stands out from the face and from the unfocused look in every colour scheme: on a push button over
    // its border, on a check box around its box and caption. The ring is 2 pixels wide at the design's
    // font and scales with a larger one.
    void ShowFocusRing();

    HWND handle_ = nullptr;
    HFONT font_ = nullptr;
    DesignRect design_{};
    int placedDpi_ = 0; // the resolution the control's place is for

private:
    static LRESULT CALLBACK FocusProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR id, DWORD_PTR self);
    // The check box's parent draws the part of its ring that lies outside the check box.
    static LRESULT CALLBACK ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR id, DWORD_PTR self);
};
