#pragma once

#include "Accessible.h"
#include "SpinEditValue.h"
#include "Win32.h"

#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
    LRESULT ControlColor(HDC dc) const;

private:
    SIZE TextSize() const;
    void AutoSize();

    std::string caption_;
    COLORREF color_ = 0;
    bool ownColor_ = false;
};

// A check box whose change handler runs once for every change of its state: a click or the Space key
// (BN_CLICKED), or an assignment of the other state from code. Assigning the state it has runs nothing.
// Screen readers hear each change once, as a state change of its object: from the system's control
// where it sends one (real Windows), else from the program (Wine).
class TCheckBox : public TControl {
public:
    void Create(const ControlParent& parent, int id, std::string_view caption, DesignRect rect,
                std::function<void()> onChange);

    bool Checked() const { return checked_; }
    void SetChecked(bool value);
    // BN_CLICKED: the user toggled the box.
    void Clicked();

private:
    bool checked_ = false;
    std::function<void()> onChange_;
};

// NM_CUSTOMDRAW of a button, sent to its window: a check box whose layout is larger than the system
// draws its box (a font larger than the design's) is drawn whole at its layout's size. Everything else
// is left to the system.
LRESULT DrawButton(const NMCUSTOMDRAW& draw, int layoutDpi, int dpi);

class TButton : public TControl {
public:
    void Create(const ControlParent& parent, int id, std::string_view caption, DesignRect rect);
};

// A whole-number spin edit: an edit box with an up-down control beside it. Typing, by keys or through
// an input method, is limited to the digits, "+" and "-" with the editing keys; pasting, and text set
// by another program, bring in any text. The value follows every text change and the text is never
// corrected; the arrows, the Up, Down, PageUp and PageDown keys and the mouse wheel step the value and
// then rewrite the text, with the caret after it. The value is read with the regional settings of its
// window's run, and an error of what the box handles itself goes to the run's error dialog. Screen
// readers hear each change of the text once, as a value change of the box's object, from the system's
// edit box where it sends one, else from the program. The focused box shows a ring over its border, as
// wide as the buttons'.
class TSpinEdit {
public:
    void Create(const ControlParent& parent, int editId, int upDownId, DesignRect rect, int maxValue);

    HWND Edit() const { return edit_; }
    HWND UpDown() const { return upDown_; }
    void SetFont(HFONT font);
    void Layout(int dpi);

    int Value() const { return value_.Value(); }
    void SetValue(int newValue);

    // EN_CHANGE of the edit box.
    void TextChanged();
    // UDN_DELTAPOS of the up-down control: a step up for a positive delta, down for a negative one.
    // The box takes the focus.
    void Stepped(int delta);
    // WM_MOUSEWHEEL over the box or its arrows: one step a notch. The box takes the focus.
    void Wheel(int delta);

private:
    static LRESULT CALLBACK EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR self);
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    std::wstring Text() const;
    // The box's border, which its focus ring covers while it has the focus.
    LRESULT OnNcCalcSize(LPARAM lParam);
    void PaintFrame() const;
    // The edit box's messages: the answer, or nothing when the box handles the message as it would.
    std::optional<LRESULT> OnChar(wchar_t c);
    std::optional<LRESULT> OnImeChar(wchar_t c);
    LRESULT OnImeComposition(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetFocus(WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> OnKeyDown(WPARAM key);
    void OnMouseWheel(int delta);
    void Step(int steps);
    void ShowValue();
    void PutCaretAtEnd();

    quorvel::RunContext* run_ = nullptr;
    quorvel::SpinEditValue value_;
    quorvel::WheelSteps wheel_;
    HWND edit_ = nullptr;
    HWND upDown_ = nullptr;
    DesignRect design_{};
    int placedDpi_ = 96; // the resolution the box's layout is for
};
