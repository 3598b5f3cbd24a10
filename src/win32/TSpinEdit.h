#pragma once

#include "SpinEditValue.h"
#include "TControl.h"

#include <optional>
#include <string>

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
