/*
 * Wraps a top-level window: CreateHandle registers its class and creates it, WindowProc ties the
 * handle to the object, and HandleMessage gives the answers shared by the derived forms before the
 * system's default. SetDpi keeps the window's resolution in dpi_ and derives layoutDpi_, which
 * sizes the client area, so it has to run before anything calls Scaled. EnsureControls makes the
 * controls once, at creation or when the window is first needed. The placing methods measure the
 * outer frame in screen coordinates, let the quorvel functions choose a position and move through
 * MoveFrame.
 */
#include "Form.h"

#include "Application.h"
#include "Controls.h"
#include "Dpi.h"
#include "WindowKeys.h"
#include "WindowPlacement.h"

#include <optional>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace {

struct ClassIcons {
    HICON big;
    HICON small;
};

// The program's icon at the system's two sizes, loaded once for both window classes.
const ClassIcons& LoadClassIcons() {
    // The local static is filled on the first call and then reused. The icons are not destroyed
    // here, because the registered classes go on using them.
    static const ClassIcons kIcons = [] {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        const auto load = [instance](int width, int height) {
            return static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(width),
                                                 GetSystemMetrics(height), 0));
        };
        return ClassIcons{load(SM_CXICON, SM_CYICON), load(SM_CXSMICON, SM_CYSMICON)};
    }();
    return kIcons;
}

// A name that is already registered keeps its first procedure, so the one passed in a later call
// with that name is ignored.
void RegisterClassOnce(const wchar_t* className, WNDPROC procedure) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, className, &existing))
        return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = className;
    windowClass.hIcon = LoadClassIcons().big;
    windowClass.hIconSm = LoadClassIcons().small;
    if (!RegisterClassExW(&windowClass))
        throw std::runtime_error("Failed to create window");
}

// Collects work areas, so taskbars are left out. Returning TRUE even when a monitor gives no
// information skips that one and goes on with the rest.
BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM screens) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        reinterpret_cast<std::vector<quorvel::ScreenRect>*>(screens)->push_back(
            {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom});
    }
    return TRUE;
}

} // namespace

// The derived parts are gone by now, so messages sent while the window is destroyed here reach
// TForm::HandleMessage and no override.
TForm::~TForm() {
    Destroy();
}

void TForm::CreateHandle(const Design& formDesign) {
    design_ = formDesign;
    RegisterClassOnce(design_.className, &TForm::WindowProc);
    // The frame of the design's client area at 96 pixels per inch; FitClientArea rescales it when the
    // window opens at another resolution.
    RECT frame{0, 0, design_.clientWidth, design_.clientHeight};
    // The rectangle grows outward from the client area: with borders of 8 pixels, a width of 167
    // becomes -8 to 175, so the window is 183 wide. Hence the subtractions below.
    AdjustWindowRectEx(&frame, design_.style, FALSE, 0);
    const HWND window =
        CreateWindowExW(0, design_.className, design_.caption, design_.style, design_.position.left,
                        design_.position.top, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                        nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        throw std::runtime_error("Failed to create window");
    // The resolution is known only once the window stands on a monitor, and the controls and the
    // client size below depend on it.
    SetDpi(WindowDpi(window));
    // The class's icons are those of the system's resolution; every new icon costs the window
    // system a conversion, so the window gets its own only at another resolution.
    if (SystemMetricForDpi(SM_CXICON, dpi_) != GetSystemMetrics(SM_CXICON) ||
        SystemMetricForDpi(SM_CXSMICON, dpi_) != GetSystemMetrics(SM_CXSMICON))
        SetIcons();
    if (!design_.controlsWhenShown)
        EnsureControls();
    FitClientArea();
}

// The flag is set before the controls are made, so a call that comes in through a message
// meanwhile returns instead of creating them twice.
void TForm::EnsureControls() {
    if (hasControls_)
        return;
    hasControls_ = true;
    CreateControls();
    ApplyDpi();
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the object pointer given to CreateWindowExW. Storing handle_ here,
    // before CreateWindowExW returns, lets handlers use it during creation.
    if (message == WM_NCCREATE) {
        auto* created = static_cast<TForm*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = 0;
    RunHandler(form->Run(), [&] { result = form->HandleMessage(message, wParam, lParam); });
    // WM_NCDESTROY is the window's last message; clearing both links keeps Destroy from using a
    // dead handle.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->handle_ = nullptr;
    }
    return result;
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // DefWindowProc gives an activated window the focus, which brings WM_SETFOCUS and so
    // OnSetFocus.
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam));
        break;
    case WM_SETFOCUS:
        OnSetFocus();
        return 0;
    case DM_GETDEFID:
        return OnGetDefId();
    case WM_NOTIFY:
        if (const std::optional<LRESULT> answer = OnNotify(*reinterpret_cast<const NMHDR*>(lParam)))
            return *answer;
        break;
    case WM_SHOWWINDOW:
        OnShowWindow(wParam != FALSE);
        break;
    case WM_DPICHANGED:
        OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_GETOBJECT:
        // A screen reader asks: what the controls are called goes to the system's service first.
        ScreenReaders().StartAnnotations();
        break;
    default:
        break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

// At deactivation the focus can still be on a control of this window, so this is the moment to
// remember it for OnSetFocus.
void TForm::OnActivate(int state) {
    if (state != WA_INACTIVE)
        return;
    const HWND focus = GetFocus();
    if (focus && IsChild(handle_, focus))
        focusedControl_ = focus;
}

void TForm::OnSetFocus() {
    // The window passes its focus on to the control that had it last, or to the first in tab order.
    HWND target = focusedControl_ && IsChild(handle_, focusedControl_) ? focusedControl_ : nullptr;
    // A null start gives the first tab stop. Before the controls exist there is none, and the
    // focus stays on the window.
    if (!target)
        target = GetNextDlgTabItem(handle_, nullptr, FALSE);
    if (target)
        SetFocus(target);
}

LRESULT TForm::OnGetDefId() {
    // Return clicks the push button that has the focus, as in a dialog (quorvel::ActionOfKey).
    const HWND focus = GetFocus();
    // Check boxes are buttons too but report neither push button flag, so they do not count here.
    const bool onButton =
        focus && IsChild(handle_, focus) &&
        (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
    if (quorvel::ActionOfKey(quorvel::WindowKey::Return, false, false, onButton) ==
        quorvel::KeyAction::PressFocusedButton)
        return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
    return 0;
}

// Other controls send NM_CUSTOMDRAW as well, so the class is checked. The buffer holds seven
// characters and the terminator: a longer name is cut, yet still cannot equal Button.
std::optional<LRESULT> TForm::OnNotify(const NMHDR& header) {
    wchar_t className[8] = {};
    if (header.code == NM_CUSTOMDRAW && GetClassNameW(header.hwndFrom, className, 8) &&
        lstrcmpiW(className, L"Button") == 0)
        return DrawButton(reinterpret_cast<const NMCUSTOMDRAW&>(header), layoutDpi_, dpi_);
    return std::nullopt;
}

void TForm::OnShowWindow(bool shown) {
    if (!shown)
        return;
    // WM_SHOWWINDOW comes before the window appears, so late controls are ready for the first
    // paint; they must also exist before the focus state below is passed down to them.
    EnsureControls();
    // The focus shows from the first moment, not only once the keyboard has been used.
    SendMessageW(handle_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

// dpi_ and layoutDpi_ come first, since the icons, fonts and layout read them. The suggested size
// is for the whole frame, so FitClientArea then corrects it for layoutDpi_.
void TForm::OnDpiChanged(int newDpi, const RECT& suggested) {
    SetDpi(newDpi);
    SetIcons();
    if (hasControls_)
        ApplyDpi();
    if (movingFromCode_) {
        // A position set by the program stays exactly where it was set.
        SetWindowPos(handle_, nullptr, movingTo_.x, movingTo_.y, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    FitClientArea();
}

void TForm::SetIcons() {
    // The window's own icons, which the system and the window managers prefer to the class's.
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const auto& [kind, width, height] :
         {std::tuple{ICON_BIG, SM_CXICON, SM_CYICON}, std::tuple{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}}) {
        // LR_SHARED leaves the icon to the system, so the one replaced here needs no destroying.
        // If loading fails, the previous icon stays.
        const auto icon =
            static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, SystemMetricForDpi(width, dpi_),
                                          SystemMetricForDpi(height, dpi_), LR_SHARED));
        if (icon)
            SendMessageW(handle_, WM_SETICON, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(icon));
    }
}

// Changes only the two numbers: fonts and positions follow in ApplyDpi, the frame in
// FitClientArea.
void TForm::SetDpi(int newDpi) {
    dpi_ = newDpi;
    layoutDpi_ = FittingLayoutDpi(handle_, dpi_, {design_.clientWidth, design_.clientHeight});
}

int TForm::Scaled(int designPixels) const {
    return ScaleForDpi(designPixels, layoutDpi_);
}

void TForm::FitClientArea() {
    RECT frame{};
    RECT client{};
    GetWindowRect(handle_, &frame);
    GetClientRect(handle_, &client);
    // The borders are the frame less the client. For a wanted width of 167, a frame of 183 and a
    // client of 160, this gives 167 + 183 - 160 = 190, and the client gains the missing 7.
    const int width = Scaled(design_.clientWidth) + (frame.right - frame.left) - client.right;
    const int height = Scaled(design_.clientHeight) + (frame.bottom - frame.top) - client.bottom;
    if (width != frame.right - frame.left || height != frame.bottom - frame.top)
        SetWindowPos(handle_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT TForm::FrameRect() const {
    RECT frame{};
    if (IsIconic(handle_) || IsZoomed(handle_)) {
        // A minimised or maximised window keeps the place it returns to as its normal position, in
        // work-area coordinates.
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(handle_, &placement);
        frame = placement.rcNormalPosition;
        MONITORINFO info{};
        info.cbSize = sizeof info;
        // With a 40-pixel taskbar at the top of the monitor, a stored top of 100 lies at 140 on
        // the screen.
        if (GetMonitorInfoW(MonitorFromRect(&frame, MONITOR_DEFAULTTOPRIMARY), &info))
            OffsetRect(&frame, info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top);
        return frame;
    }
    GetWindowRect(handle_, &frame);
    return frame;
}

std::int32_t TForm::FrameTop() const {
    return FrameRect().top;
}

std::int32_t TForm::FrameLeft() const {
    return FrameRect().left;
}

// SetWindowPos can deliver WM_DPICHANGED before it returns, when the move lands on a monitor of
// another resolution. The flag and the target are there for OnDpiChanged during that call.
void TForm::MoveFrame(int left, int top) {
    movingFromCode_ = true;
    movingTo_ = {left, top};
    SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    movingFromCode_ = false;
}

void TForm::SetFrameTop(std::int32_t top) {
    MoveFrame(FrameRect().left, top);
}

void TForm::SetFrameLeft(std::int32_t left) {
    MoveFrame(left, FrameRect().top);
}

void TForm::KeepOnScreen() {
    if (IsIconic(handle_))
        return;
    const RECT frame = FrameRect();
    POINT clientOrigin{0, 0};
    // The client's origin less the frame's top is the height of the title bar with its border.
    ClientToScreen(handle_, &clientOrigin);
    std::vector<quorvel::ScreenRect> screens;
    EnumDisplayMonitors(nullptr, nullptr, AddWorkArea, reinterpret_cast<LPARAM>(&screens));
    const quorvel::WindowPoint stored{frame.left, frame.top};
    quorvel::WindowPoint placed = quorvel::PlaceWindow(stored, design_.position, frame.right - frame.left,
                                                       clientOrigin.y - frame.top, screens);
    // A window that a larger font made larger shows whole on the monitor it is on.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    const RECT at{placed.left, placed.top, placed.left + (frame.right - frame.left),
                  placed.top + (frame.bottom - frame.top)};
    // layoutDpi_ exceeds dpi_ when the layout is larger than the resolution alone asks for; only
    // then does the position also go through KeepInside.
    if (layoutDpi_ > dpi_ && GetMonitorInfoW(MonitorFromRect(&at, MONITOR_DEFAULTTONEAREST), &monitor)) {
        placed = quorvel::KeepInside(
            placed, {at.right - at.left, at.bottom - at.top},
            {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom});
    }
    if (placed != stored)
        MoveFrame(placed.left, placed.top);
}

void TForm::KeepClearOf(const TForm& other, bool positionMissing) {
    const RECT frame = FrameRect();
    const quorvel::WindowPoint at{frame.left, frame.top};
    const RECT otherFrame = other.FrameRect();
    POINT otherClient{0, 0};
    ClientToScreen(other.handle_, &otherClient);
    std::vector<quorvel::ScreenRect> screens;
    EnumDisplayMonitors(nullptr, nullptr, AddWorkArea, reinterpret_cast<LPARAM>(&screens));
    const quorvel::WindowPoint placed =
        quorvel::PlaceClearOf(at, positionMissing, frame.right - frame.left, frame.bottom - frame.top,
                              {otherFrame.left, otherFrame.top, otherFrame.right, otherFrame.bottom},
                              otherClient.y - otherFrame.top, screens);
    if (placed != at)
        MoveFrame(placed.left, placed.top);
}

bool TForm::Visible() const {
    return IsWindowVisible(handle_) != FALSE;
}

void TForm::SetVisible(bool visible) {
    if (!visible) {
        ShowWindow(handle_, SW_HIDE);
        return;
    }
    if (Visible())
        return;
    // A window hidden while minimised would come back minimised with SW_SHOW, so it is restored.
    ShowWindow(handle_, IsIconic(handle_) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(handle_);
}

// The command is reduced to four ways of showing; just the maximised and normal ones ask for the
// foreground.
void TForm::ShowFirst(int command) {
    switch (command) {
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
        // Minimised, the window does not take the foreground from the program that started it.
        ShowWindow(handle_, SW_SHOWMINNOACTIVE);
        return;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        ShowWindow(handle_, SW_SHOWNOACTIVATE);
        return;
    case SW_SHOWMAXIMIZED:
        ShowWindow(handle_, SW_SHOWMAXIMIZED);
        SetForegroundWindow(handle_);
        return;
    default:
        // Shown normally, also when the launch asks for a hidden window: a program with no window
        // could only be ended by the end of the session.
        ShowWindow(handle_, SW_SHOWNORMAL);
        SetForegroundWindow(handle_);
        return;
    }
}

// DestroyWindow leads to WM_NCDESTROY, where WindowProc clears handle_, so a second call does
// nothing.
void TForm::Destroy() {
    if (handle_)
        DestroyWindow(handle_);
}
