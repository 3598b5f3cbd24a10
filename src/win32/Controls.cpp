#include "Controls.h"

#include "Application.h"
#include "Dpi.h"
#include "DesignLook.h"

#include <commctrl.h>
#include <imm.h>
#include <oleacc.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <stdexcept>

void TControl::CreateHandle(const ControlParent& parent, int id, const wchar_t* className,
                            const std::wstring& text, DWORD style, DWORD exStyle, DesignRect rect,
                            long role) {
    design_ = rect;
    handle_ = CreateWindowExW(exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, rect.left,
                              rect.top, rect.width, rect.height, parent.window,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                              nullptr);
    if (!handle_)
        throw std::runtime_error("Failed to create window");
    placedDpi_ = 96;
    parent.accessibility.SetAccessibleRole(handle_, role);
}

void TControl::SetFont(HFONT newFont) {
    font_ = newFont;
    // A control not on screen is drawn with its new font when it is first shown.
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(newFont), IsWindowVisible(handle_));
}

void TControl::Layout(int dpi) {
    if (dpi == placedDpi_)
        return;
    placedDpi_ = dpi;
    SetWindowPos(handle_, nullptr, ScaleForDpi(design_.left, dpi), ScaleForDpi(design_.top, dpi),
                 ScaleForDpi(design_.width, dpi), ScaleForDpi(design_.height, dpi),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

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

LRESULT TLabel::ControlColor(HDC dc) const {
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
        static const HBRUSH kDesignFace = CreateSolidBrush(
            RGB(quorvel::kDesignFace.red, quorvel::kDesignFace.green, quorvel::kDesignFace.blue));
        SetBkColor(dc, RGB(quorvel::kDesignFace.red, quorvel::kDesignFace.green, quorvel::kDesignFace.blue));
        return reinterpret_cast<LRESULT>(kDesignFace);
    }
    SetBkColor(dc, face);
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void TCheckBox::Create(const ControlParent& parent, int id, std::string_view caption, DesignRect rect,
                       std::function<void()> handler) {
    onChange_ = std::move(handler);
    CreateHandle(parent, id, L"BUTTON", Wide(caption), BS_AUTOCHECKBOX | WS_TABSTOP, 0, rect,
                 ROLE_SYSTEM_CHECKBUTTON);
    ShowFocusRing();
}

void TCheckBox::SetChecked(bool value) {
    if (value == checked_)
        return;
    checked_ = value;
    SendMessageW(handle_, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    onChange_();
}

void TCheckBox::Clicked() {
    const bool shown = SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (shown == checked_)
        return;
    checked_ = shown;
    onChange_();
}

namespace {

quorvel::Rgb ToRgb(COLORREF c) {
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// The text colour, unless a scheme gives it too little contrast with what the ring lies on (a themed
// button is drawn in its theme's face, whatever the scheme; an edit box's ring lies on its field):
// then black or white.
COLORREF FocusColor(std::initializer_list<quorvel::Rgb> under) {
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    if (std::ranges::all_of(under, [&](quorvel::Rgb c) {
            return quorvel::ContrastRatio(ToRgb(text), c) >= quorvel::kLeastContrast;
        }))
        return text;
    const quorvel::Rgb mark = quorvel::FocusMarkColor(under);
    return RGB(mark.red, mark.green, mark.blue);
}

// The width of every focus ring, scaled with the layout and never thinner than the design's.
int FocusRingWidth(int layoutDpi) {
    return std::max(quorvel::kFocusMarkWidth, ScaleForDpi(quorvel::kFocusMarkWidth, layoutDpi));
}

// A band of `width` pixels just inside `outer`.
void FrameBand(HDC dc, RECT outer, int width, COLORREF color) {
    const quorvel::GdiObject<HBRUSH> brush(CreateSolidBrush(color));
    for (int i = 0; i < width; ++i) {
        FrameRect(dc, &outer, brush.get());
        InflateRect(&outer, -1, -1);
    }
}

bool IsCheckBox(HWND button) {
    const LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK;
    return style == BS_AUTOCHECKBOX || style == BS_CHECKBOX;
}

// The side of a check box's box: the system draws it for the monitor's resolution; where the layout is
// larger (a larger font), the program draws it at the layout's.
int BoxSize(HWND box, int layoutDpi) {
    return ScaleForDpi(13, std::max(layoutDpi, WindowDpi(box)));
}

// Where a check box's caption stands, beside its box, one pixel around the text.
RECT CaptionRect(HWND box, HDC dc, const RECT& rect, int layoutDpi) {
    wchar_t text[16] = {};
    const int length = GetWindowTextW(box, text, 16);
    const quorvel::SelectedObject selected(dc,
                                           reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text, length, &size);
    const int left = rect.left + BoxSize(box, layoutDpi) + ScaleForDpi(3, layoutDpi);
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
    InflateRect(&ring, width, width);
    return ring;
}

// A check box's ring in its parent's client coordinates.
RECT CheckBoxRingInParent(HWND box, int layoutDpi) {
    const quorvel::WindowDc dc(box);
    RECT ring = dc ? CheckBoxRing(box, dc.get(), layoutDpi) : RECT{};
    MapWindowPoints(box, GetParent(box), reinterpret_cast<POINT*>(&ring), 2);
    return ring;
}

// The focus ring: on a push button over its border, on a check box around its box and caption. What
// of a check box's ring lies outside its window, its parent draws (DrawCheckBoxRingOutside).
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
    ExcludeClipRect(dc.get(), inside.left, inside.top, inside.right, inside.bottom);
    FrameBand(dc.get(), ring, FocusRingWidth(layoutDpi), FocusColor({ToRgb(GetSysColor(COLOR_BTNFACE))}));
}

// Whether the system's control told screen readers of a change of its own object itself. Real
// Windows' buttons send EVENT_OBJECT_STATECHANGE when a check box's state changes, and its edit boxes
// EVENT_OBJECT_VALUECHANGE when their text changes; Wine's send neither. While a control handles a
// message that may make the change, a hook of the program's own thread hears that kind of event: in
// context, it is called while the event is sent, so that when the message has been handled the watch
// knows whether the control sent it. The count of what it heard is kept on the control's window.
class SystemEventWatch {
public:
    SystemEventWatch(HWND control, DWORD event)
        : control_(control) {
        start_ = reinterpret_cast<UINT_PTR>(GetPropW(control, kHeard));
        if (start_ == 0) {
            start_ = 1;
            owner_ = SetPropW(control, kHeard, reinterpret_cast<HANDLE>(start_)) != FALSE;
        }
        hook_ = SetWinEventHook(event, event, GetModuleHandleW(nullptr), &SystemEventWatch::Heard,
                                GetCurrentProcessId(), GetCurrentThreadId(), WINEVENT_INCONTEXT);
    }
    ~SystemEventWatch() {
        if (hook_)
            UnhookWinEvent(hook_);
        if (owner_)
            RemovePropW(control_, kHeard);
    }
    SystemEventWatch(const SystemEventWatch&) = delete;
    SystemEventWatch& operator=(const SystemEventWatch&) = delete;

    // Whether the control sent the event meanwhile. Where no hook could be set, the system's controls are
    // taken to do as documented, and to have sent it.
    bool Sent() const { return !hook_ || reinterpret_cast<UINT_PTR>(GetPropW(control_, kHeard)) > start_; }

    // Sends the event for the control's object where the control has not: once for one change.
    void SendUnlessSent(DWORD event) const {
        if (!Sent())
            NotifyWinEvent(event, control_, OBJID_CLIENT, CHILDID_SELF);
    }

private:
    static void CALLBACK Heard(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
        if (object != OBJID_CLIENT || child != CHILDID_SELF || !window)
            return;
        // Only a window being watched has the count.
        if (const auto count = reinterpret_cast<UINT_PTR>(GetPropW(window, kHeard)))
            SetPropW(window, kHeard, reinterpret_cast<HANDLE>(count + 1));
    }

    static constexpr const wchar_t* kHeard = L"Quorvel.EventsHeard";
    HWND control_;
    UINT_PTR start_ = 0;
    bool owner_ = false;
    HWINEVENTHOOK hook_ = nullptr;
};

// The messages by which a check box's state may change: set from code, or toggled by a click or the
// Space key (a BM_CLICK is a click).
bool MayToggle(UINT message) {
    return message == BM_SETCHECK || message == BM_CLICK || message == WM_KEYUP || message == WM_LBUTTONUP;
}

} // namespace

LRESULT DrawButton(const NMCUSTOMDRAW& draw, int layoutDpi, int dpi) {
    if (draw.dwDrawStage != CDDS_PREPAINT || layoutDpi <= dpi || !IsCheckBox(draw.hdr.hwndFrom))
        return CDRF_DODEFAULT;
    DrawCheckBox(draw.hdr.hwndFrom, draw.hdc, draw.rc, layoutDpi);
    return CDRF_SKIPDEFAULT;
}

LRESULT CALLBACK TControl::FocusProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR self) {
    // The windows have no default button (Return presses the focused one): the system's focus moves
    // would otherwise leave a push button looking focused after the focus has left it.
    if (message == BM_SETSTYLE && (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        wParam = (wParam & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_PUSHBUTTON;
    const bool checkBox = IsCheckBox(window);
    LRESULT result = 0;
    if (checkBox && MayToggle(message) && IsWindowVisible(window)) {
        // A check box's change of state is announced once, by the system's control or else here. A
        // toggle is a BM_SETCHECK the control sends itself, whose own watch announces it. A hidden
        // box's change (the states loaded at start-up) is nobody's to hear, and costs no watch.
        const LRESULT before = SendMessageW(window, BM_GETCHECK, 0, 0);
        const SystemEventWatch watch(window, EVENT_OBJECT_STATECHANGE);
        result = DefSubclassProc(window, message, wParam, lParam);
        if (SendMessageW(window, BM_GETCHECK, 0, 0) != before)
            watch.SendUnlessSent(EVENT_OBJECT_STATECHANGE);
    } else {
        result = DefSubclassProc(window, message, wParam, lParam);
    }
    const int layoutDpi = reinterpret_cast<TControl*>(self)->placedDpi_;
    switch (message) {
    case WM_PAINT:
        if (GetFocus() == window)
            DrawFocusRing(window, layoutDpi);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The part of a check box's ring outside its window.
        if (checkBox) {
            const RECT ring = CheckBoxRingInParent(window, layoutDpi);
            InvalidateRect(GetParent(window), &ring, TRUE);
        }
        InvalidateRect(window, nullptr, TRUE);
        break;
    // What the button may draw directly, without a paint that ends with the ring.
    case BM_SETSTATE:
    case BM_SETCHECK:
    case WM_UPDATEUISTATE:
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(GetParent(window), &TControl::ParentProcedure, reinterpret_cast<UINT_PTR>(self));
        RemoveWindowSubclass(window, &TControl::FocusProcedure, 0);
        break;
    default:
        break;
    }
    return result;
}

LRESULT CALLBACK TControl::ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR id, DWORD_PTR self) {
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    const auto* control = reinterpret_cast<const TControl*>(self);
    if (message == WM_PAINT && GetFocus() == control->handle_)
        DrawCheckBoxRingOutside(control->handle_, control->placedDpi_);
    else if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, &TControl::ParentProcedure, id);
    return result;
}

void TControl::ShowFocusRing() {
    SetWindowSubclass(handle_, &TControl::FocusProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    if (IsCheckBox(handle_))
        SetWindowSubclass(GetParent(handle_), &TControl::ParentProcedure, reinterpret_cast<UINT_PTR>(this),
                          reinterpret_cast<DWORD_PTR>(this));
}

void TButton::Create(const ControlParent& parent, int id, std::string_view caption, DesignRect rect) {
    CreateHandle(parent, id, L"BUTTON", Wide(caption), BS_PUSHBUTTON | WS_TABSTOP, 0, rect,
                 ROLE_SYSTEM_PUSHBUTTON);
    ShowFocusRing();
}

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
