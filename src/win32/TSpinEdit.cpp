#include "TSpinEdit.h"

#include "Application.h"
#include "ControlDrawing.h"
#include "Dpi.h"
#include "RunContext.h"
#include "SystemEventWatch.h"

#include <commctrl.h>
#include <imm.h>
#include <oleacc.h>

#include <stdexcept>

void TSpinEdit::Create(const ControlParent& parent, int editId, int upDownId, DesignRect rect, int maxValue) {
    run_ = &parent.run;
    design_ = rect;
    value_.SetMaxValue(maxValue);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    edit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", Wide(value_.Text()).c_str(),
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, rect.left,
                            rect.top, rect.width, rect.height, parent.window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(editId)), instance, nullptr);
    // The up-down control keeps a position of its own that never moves: every step is refused at
    // UDN_DELTAPOS and done on the value here, so it never reaches an end and never touches the text.
    upDown_ = CreateWindowExW(0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE, rect.left + rect.width, rect.top,
                              0, rect.height, parent.window,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(upDownId)), instance, nullptr);
    if (!edit_ || !upDown_)
        throw std::runtime_error("Failed to create window");
    SendMessageW(upDown_, UDM_SETRANGE32, 0, 2);
    SendMessageW(upDown_, UDM_SETPOS32, 0, 1);
    UDACCEL oneAtATime{0, 1};
    SendMessageW(upDown_, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&oneAtATime));
    SetWindowSubclass(edit_, &TSpinEdit::EditProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    parent.accessibility.SetAccessibleRole(edit_, ROLE_SYSTEM_TEXT);
    parent.accessibility.SetAccessibleRole(upDown_, ROLE_SYSTEM_SPINBUTTON);
}

void TSpinEdit::SetFont(HFONT font) {
    SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), IsWindowVisible(edit_));
}

void TSpinEdit::Layout(int dpi) {
    placedDpi_ = dpi;
    const int arrows = SystemMetricForDpi(SM_CXVSCROLL, dpi);
    const int left = ScaleForDpi(design_.left, dpi);
    const int top = ScaleForDpi(design_.top, dpi);
    const int width = ScaleForDpi(design_.width, dpi);
    const int height = ScaleForDpi(design_.height, dpi);
    // The border follows the layout's ring width.
    SetWindowPos(edit_, nullptr, left, top, width - arrows, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    SetWindowPos(upDown_, nullptr, left + width - arrows, top, arrows, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TSpinEdit::SetValue(int newValue) {
    if (value_.SetValue(newValue))
        ShowValue();
}

void TSpinEdit::TextChanged() {
    value_.FollowText(Utf8(Text()), run_->formatSettings);
}

void TSpinEdit::Stepped(int delta) {
    // A click on the arrows takes the focus into the box, so that what is typed next goes there.
    if (GetFocus() != edit_) {
        SetFocus(edit_);
        PutCaretAtEnd();
    }
    // A click is one step; the arrows' own wheel handling may send several notches at once.
    if (delta != 0)
        Step(delta);
}

void TSpinEdit::Wheel(int delta) {
    if (GetFocus() != edit_) {
        SetFocus(edit_);
        PutCaretAtEnd();
    }
    if (const int steps = wheel_.Add(delta))
        Step(steps);
}

void TSpinEdit::PutCaretAtEnd() {
    const int length = GetWindowTextLengthW(edit_);
    SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(length), length);
}

void TSpinEdit::Step(int steps) {
    if (value_.Step(steps))
        ShowValue();
}

void TSpinEdit::ShowValue() {
    // The text changes, and EN_CHANGE reads back the value it was written from. The caret goes after
    // the number, so that digits typed next are added to it.
    SetWindowTextW(edit_, Wide(value_.Text()).c_str());
    PutCaretAtEnd();
}

namespace {

// The editing keys that come as characters: backspace, tab, and Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z (copy,
// paste, cut, undo).
bool EditingKey(wchar_t c) {
    switch (c) {
    case L'\b':
    case L'\t':
    case 0x03:
    case 0x16:
    case 0x18:
    case 0x1A:
        return true;
    default:
        return false;
    }
}

bool Typable(wchar_t c) {
    return quorvel::SpinEditValue::Typable(c);
}

// The text an input method has just committed, the characters that typing may bring in kept.
std::wstring CommittedText(HWND window) {
    const quorvel::InputContext context(window);
    if (!context)
        return {};
    std::wstring text;
    const LONG bytes = ImmGetCompositionStringW(context.get(), GCS_RESULTSTR, nullptr, 0);
    if (bytes > 0) {
        text.resize(static_cast<std::size_t>(bytes) / sizeof(wchar_t));
        ImmGetCompositionStringW(context.get(), GCS_RESULTSTR, text.data(), static_cast<DWORD>(bytes));
    }
    std::erase_if(text, [](wchar_t c) { return !Typable(c); });
    return text;
}

// The messages by which an edit box's text may change: typing, editing, an input method, text set from
// code or by another program, and the steps of the keys and the wheel.
bool MayChangeText(UINT message) {
    switch (message) {
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_IME_CHAR:
    case WM_IME_COMPOSITION:
    case WM_SETTEXT:
    case EM_REPLACESEL:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case WM_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

} // namespace

LRESULT CALLBACK TSpinEdit::EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR self) {
    auto* spinEdit = reinterpret_cast<TSpinEdit*>(self);
    if (!MayChangeText(message) || !IsWindowVisible(window))
        return spinEdit->OnMessage(window, message, wParam, lParam);
    // A change of the text, the box's value for screen readers, is announced once: by the system's edit
    // box, or else here. A change made inside another (the text a step writes) is announced there. A
    // hidden box's change (the dialog's boxes as it is built) is nobody's to hear, and costs no watch.
    const std::wstring before = spinEdit->Text();
    const SystemEventWatch watch(window, EVENT_OBJECT_VALUECHANGE);
    const LRESULT result = spinEdit->OnMessage(window, message, wParam, lParam);
    if (spinEdit->Text() != before)
        watch.SendUnlessSent(EVENT_OBJECT_VALUECHANGE);
    return result;
}

LRESULT TSpinEdit::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHAR:
        if (const std::optional<LRESULT> answer = OnChar(static_cast<wchar_t>(wParam)))
            return *answer;
        break;
    case WM_IME_CHAR:
        if (const std::optional<LRESULT> answer = OnImeChar(static_cast<wchar_t>(wParam)))
            return *answer;
        break;
    // Text from an input method is typed text: the composition is shown by the system's input method
    // window rather than in the box, and what it commits comes in with only the typable characters.
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_IME_COMPOSITION:
        return OnImeComposition(wParam, lParam);
    case WM_SETFOCUS:
        return OnSetFocus(wParam, lParam);
    case WM_KILLFOCUS: {
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        RedrawWindow(edit_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        return result;
    }
    case WM_NCCALCSIZE:
        return OnNcCalcSize(lParam);
    case WM_NCPAINT: {
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        PaintFrame();
        return result;
    }
    case WM_KEYDOWN:
        if (const std::optional<LRESULT> answer = OnKeyDown(wParam))
            return *answer;
        break;
    case WM_MOUSEWHEEL:
        OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, &TSpinEdit::EditProcedure, 0);
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

std::wstring TSpinEdit::Text() const {
    const int length = GetWindowTextLengthW(edit_);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(edit_, text.data(), length + 1)));
    return text;
}

LRESULT TSpinEdit::OnNcCalcSize(LPARAM lParam) {
    // The box's border is as wide as its focus ring, which covers it: the system's edge at the
    // design's font, wider at a larger one. The first rectangle is the window's, and becomes the client's.
    auto* rect = reinterpret_cast<RECT*>(lParam);
    const int band = FocusRingWidth(placedDpi_);
    InflateRect(rect, -band, -band);
    return 0;
}

void TSpinEdit::PaintFrame() const {
    struct FrameDcTraits {
        using Type = HDC;
        static HDC Get(HWND window) { return GetWindowDC(window); }
        static void Give(HWND window, HDC dc) { ReleaseDC(window, dc); }
    };
    const quorvel::WindowHandle<FrameDcTraits> dc(edit_);
    if (!dc)
        return;
    RECT outer{};
    GetWindowRect(edit_, &outer);
    OffsetRect(&outer, -outer.left, -outer.top);
    const int band = FocusRingWidth(placedDpi_);
    const COLORREF field = GetSysColor(COLOR_WINDOW);
    if (GetFocus() == edit_) {
        // The ring lies on the box, over its border, as a push button's lies on the button: it stands out
        // from the box's field.
        FrameBand(dc.get(), outer, band, FocusColor({ToRgb(field)}));
        return;
    }
    // The system draws its edge along the outside; a wider border is the field's colour within it.
    const int edge = SystemMetricForDpi(SM_CXEDGE, WindowDpi(edit_));
    if (band > edge) {
        InflateRect(&outer, -edge, -edge);
        FrameBand(dc.get(), outer, band - edge, field);
    }
}

std::optional<LRESULT> TSpinEdit::OnChar(wchar_t c) {
    if (c == 0x01) { // Ctrl+A selects everything
        SendMessageW(edit_, EM_SETSEL, 0, -1);
        return 0;
    }
    if (!Typable(c) && !EditingKey(c))
        return 0;
    return std::nullopt;
}

std::optional<LRESULT> TSpinEdit::OnImeChar(wchar_t c) {
    if (!Typable(c))
        return 0;
    return std::nullopt;
}

LRESULT TSpinEdit::OnImeComposition(WPARAM wParam, LPARAM lParam) {
    if (lParam & GCS_RESULTSTR) {
        const std::wstring committed = CommittedText(edit_);
        if (!committed.empty())
            SendMessageW(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(committed.c_str()));
        lParam &=
            ~static_cast<LPARAM>(GCS_RESULTSTR | GCS_RESULTREADSTR | GCS_RESULTCLAUSE | GCS_RESULTREADCLAUSE);
    }
    return lParam ? DefWindowProcW(edit_, WM_IME_COMPOSITION, wParam, lParam) : 0;
}

LRESULT TSpinEdit::OnSetFocus(WPARAM wParam, LPARAM lParam) {
    // Entering the box selects its text, so that typing replaces it; a click then places the caret.
    const LRESULT result = DefSubclassProc(edit_, WM_SETFOCUS, wParam, lParam);
    SendMessageW(edit_, EM_SETSEL, 0, -1);
    RedrawWindow(edit_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return result;
}

std::optional<LRESULT> TSpinEdit::OnKeyDown(WPARAM key) {
    const std::optional<quorvel::StepKey> step = [key]() -> std::optional<quorvel::StepKey> {
        switch (key) {
        case VK_UP:
            return quorvel::StepKey::Up;
        case VK_DOWN:
            return quorvel::StepKey::Down;
        case VK_PRIOR:
            return quorvel::StepKey::PageUp;
        case VK_NEXT:
            return quorvel::StepKey::PageDown;
        default:
            return std::nullopt;
        }
    }();
    if (!step)
        return std::nullopt;
    RunHandler(*run_, [&] { Step(quorvel::SpinEditValue::KeySteps(*step)); });
    return 0;
}

void TSpinEdit::OnMouseWheel(int delta) {
    RunHandler(*run_, [&] { Wheel(delta); });
}
