#include "DruvenikQuorvelSetting.h"

#include "Accessible.h"
#include "AccessibleWords.h"
#include "Application.h"
#include "Dpi.h"
#include "DruvenikQuorvelMain.h"
#include "NumberText.h"
#include "WindowKeys.h"

#include <commctrl.h>
#include <oleacc.h>

#include <utility>

using namespace quorvel;

TForm2* Form2 = nullptr;

namespace {

constexpr int kLabel1Id = 101;
constexpr int kLabel2Id = 102;
constexpr int kLabel3Id = 103;
constexpr int kSpinEdit1Id = 201;
constexpr int kSpinEdit2Id = 202;
constexpr int kButton1Id = 301;
constexpr int kUpDownOffset = 10;

constexpr std::string_view kHours = kHoursName;
constexpr std::string_view kMinutes = kMinutesName;
constexpr std::string_view kStart = "開始";

// A fixed frame with a title bar, the window menu and the minimise, maximise and close buttons.
constexpr DWORD kFixedFrame = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

} // namespace

TForm2::TForm2(WindowRun& windows, Accessibility& accessibility)
    : FormWithSeam(windows, accessibility) {
    // Hidden until a row opens it: its controls, with the search for a font with the Japanese glyphs
    // and the measuring of the labels, wait until then.
    CreateHandle({L"TForm2", L"タイマー設定", kFixedFrame, 263, 46, kSettingDialogDesignPosition, true});
    ScreenReaders().SetAccessibleRole(Handle(), ROLE_SYSTEM_DIALOG);
    RunHandler(Run(), [this] { FormCreate(); });
    KeepOnScreen();
    // Without a stored position, a larger font would have it cover the main window's title bar.
    if (Form1)
        KeepClearOf(*Form1, Windows().DialogOpensClear());
}

void TForm2::CreateControls() {
    // Creation order is window order, and tab order for the hours, the minutes and "開始". Each box's
    // caption, drawn after it, comes just before it, so that the system names the box after it.
    Label1.Create(AsParent(), kLabel1Id, "1", {8, 12, 10, 20}, true);
    Label2.Create(AsParent(), kLabel2Id, kHours, {88, 16, 24, 12}, true);
    SpinEdit1.Create(AsParent(), kSpinEdit1Id, kSpinEdit1Id + kUpDownOffset, {32, 10, 50, 26}, 23);
    Label3.Create(AsParent(), kLabel3Id, kMinutes, {176, 16, 12, 12}, true);
    SpinEdit2.Create(AsParent(), kSpinEdit2Id, kSpinEdit2Id + kUpDownOffset, {120, 10, 50, 26}, 59);
    Button1.Create(AsParent(), kButton1Id, kStart, {200, 10, 48, 25});
    // Where the system's rule is missing (Wine), and for the arrows, which it does not name.
    for (const auto& [box, name] : {std::pair{&SpinEdit1, kHours}, std::pair{&SpinEdit2, kMinutes}}) {
        ScreenReaders().SetAccessibleName(box->Edit(), name);
        ScreenReaders().SetAccessibleName(box->UpDown(), name);
    }
}

void TForm2::ApplyDpi() {
    const LOGFONTW base = MessageFont(Dpi());
    LOGFONTW number = base;
    number.lfHeight = -Scaled(20);
    GdiObject<HFONT> newFont(CreateFontIndirectW(&base));
    GdiObject<HFONT> newJapaneseFont =
        CreateFontFor(base, Wide(std::string(kHours) + std::string(kMinutes) + std::string(kStart)));
    GdiObject<HFONT> newNumberFont(CreateFontIndirectW(&number));
    SpinEdit1.SetFont(newFont.get());
    SpinEdit2.SetFont(newFont.get());
    Button1.SetFont(newJapaneseFont.get());
    Label1.SetFont(newNumberFont.get());
    Label2.SetFont(newJapaneseFont.get());
    Label3.SetFont(newJapaneseFont.get());
    SpinEdit1.Layout(LayoutDpi());
    SpinEdit2.Layout(LayoutDpi());
    Button1.Layout(LayoutDpi());
    Label1.Layout(LayoutDpi());
    Label2.Layout(LayoutDpi());
    Label3.Layout(LayoutDpi());
    // The fonts used until now go once every control has the new ones.
    font_ = std::move(newFont);
    japaneseFont_ = std::move(newJapaneseFont);
    numberFont_ = std::move(newNumberFont);
}

void TForm2::FormCreate() {
    Windows().LoadSettingDialog(*Form2);
}

void TForm2::OpenSetting(int row) {
    EnsureControls();
    Windows().OpenSetting(*this, row);
}

void TForm2::SetBoxValues(int hours, int minutes) {
    SpinEdit1.SetValue(hours);
    SpinEdit2.SetValue(minutes);
}

void TForm2::SetHoursDescription(std::string_view words) {
    ScreenReaders().SetAccessibleDescription(SpinEdit1.Edit(), words);
}

void TForm2::ShowForHours() {
    // The focus goes to the hours box straight away, so that no other control is left looking focused.
    SetFocusedControl(SpinEdit1.Edit());
    SetVisible(true);
    SetFocus(SpinEdit1.Edit());
    SendMessageW(SpinEdit1.Edit(), EM_SETSEL, 0, -1);
}

void TForm2::Button1Click() {
    Windows().Start(*this, *Form1);
}

LRESULT TForm2::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        if (const std::optional<LRESULT> answer = OnNotify(*reinterpret_cast<const NMHDR*>(lParam)))
            return *answer;
        break;
    case WM_CLOSE:
        OnClose();
        return 0;
    default:
        break;
    }
    return TForm::HandleMessage(message, wParam, lParam);
}

void TForm2::OnCommand(int id, int code) {
    // Escape (the dialog manager's IDCANCEL, which does not tell the modifiers) does what the close box
    // does (quorvel::ActionOfKey).
    if (id == IDCANCEL && ActionOfKey(WindowKey::Escape, false, true, false) == KeyAction::HideDialog)
        OnClose();
    else if (id == kButton1Id && code == BN_CLICKED)
        RunHandler(Run(), [this] { Button1Click(); });
    else if (id == kSpinEdit1Id && code == EN_CHANGE)
        RunHandler(Run(), [this] { SpinEdit1.TextChanged(); });
    else if (id == kSpinEdit2Id && code == EN_CHANGE)
        RunHandler(Run(), [this] { SpinEdit2.TextChanged(); });
}

std::optional<LRESULT> TForm2::OnNotify(const NMHDR& header) {
    if (header.code != UDN_DELTAPOS)
        return std::nullopt;
    const int delta = reinterpret_cast<const NMUPDOWN&>(header).iDelta;
    if (header.hwndFrom == SpinEdit1.UpDown())
        RunHandler(Run(), [&] { SpinEdit1.Stepped(delta); });
    else if (header.hwndFrom == SpinEdit2.UpDown())
        RunHandler(Run(), [&] { SpinEdit2.Stepped(delta); });
    return TRUE; // the up-down control keeps its own position
}

void TForm2::OnClose() {
    SetVisible(false);
}
