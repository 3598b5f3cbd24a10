/*
 * Builds the main window's seven rows and passes its window messages on to Windows(), which shows
 * results through the setters here for label text, colour and accessible words. Clicks, one-second
 * ticks, closing and the end of the session enter at HandleMessage. Rows count from 1 while the
 * control arrays and layout tables count from 0, so lookups subtract 1. In the constructor the
 * window must exist before the timer is set and FormCreate runs.
 */
#include "DruvenikQuorvelMain.h"

#include "Accessible.h"
#include "AccessibleWords.h"
#include "Application.h"
#include "Clock.h"
#include "Dpi.h"
#include "DruvenikQuorvelSetting.h"
#include "NumberText.h"
#include "RowDisplay.h"

using namespace quorvel;

TForm1* Form1 = nullptr;

namespace {

// A control's id is its base plus the row, so row 3 has label 103, check box 203 and button 303.
// OnCommand tells the kinds apart by these ranges, which must not overlap.
constexpr int kLabelId = 100;
constexpr int kCheckBoxId = 200;
constexpr int kButtonId = 300;

// The tops are in design pixels and follow no single formula: the labels go 48, 89, 128, so a
// fixed step of 40 would move row 3.
constexpr std::array<int, kRowCount> kLabelTops{8, 48, 89, 128, 168, 208, 248};
constexpr std::array<int, kRowCount> kCheckBoxTops{10, 50, 89, 130, 170, 210, 250};
constexpr std::array<int, kRowCount> kButtonTops{12, 52, 92, 132, 172, 212, 252};

using Handler = void (TForm1::*)();
constexpr std::array<Handler, kRowCount> kCheckBoxHandlers{
    &TForm1::CheckBox1Change, &TForm1::CheckBox2Change, &TForm1::CheckBox3Change, &TForm1::CheckBox4Change,
    &TForm1::CheckBox5Change, &TForm1::CheckBox6Change, &TForm1::CheckBox7Change};
constexpr std::array<Handler, kRowCount> kButtonHandlers{
    &TForm1::Button1Click, &TForm1::Button2Click, &TForm1::Button3Click, &TForm1::Button4Click,
    &TForm1::Button5Click, &TForm1::Button6Click, &TForm1::Button7Click};

// RGB puts red in the lowest byte, so pure red is 0x0000FF and not 0xFF0000.
COLORREF ColorRef(RowColor color) {
    const Rgb rgb = RgbOf(color);
    return RGB(rgb.red, rgb.green, rgb.blue);
}

} // namespace

// The pointer arrays are filled before the body because CreateHandle, with its last design field
// false, calls CreateControls at once, and that reaches the controls through them.
TForm1::TForm1(WindowRun& windows, Accessibility& accessibility)
    : FormWithSeam(windows, accessibility)
    , labels_{&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7}
    , checkBoxes_{&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4, &CheckBox5, &CheckBox6, &CheckBox7}
    , buttons_{&Button1, &Button2, &Button3, &Button4, &Button5, &Button6, &Button7} {
    // The labels repaint alone when their text changes: the window does not paint its background under
    // its controls.
    CreateHandle({L"TForm1", L"Quorvel", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 167, 283,
                  kMainWindowDesignPosition, false});
    SetTimer(Handle(), Timer1, 1000, nullptr);
    RunHandler(Run(), [this] { FormCreate(); });
    KeepOnScreen();
}

void TForm1::CreateControls() {
    // Creation order is tab order: the check boxes, then the buttons.
    for (int row = 1; row <= kRowCount; ++row) {
        // The stored callback keeps its own copy of row, because it can run after this loop has
        // ended; the inner lambda may borrow it, since RunHandler runs it within the call.
        CheckBox(row).Create(
            AsParent(), kCheckBoxId + row, IntegerText(row), {88, kCheckBoxTops[row - 1], 29, 22},
            [this, row] { RunHandler(Run(), [&] { (this->*kCheckBoxHandlers[row - 1])(); }); });
    }
    for (int row = 1; row <= kRowCount; ++row) {
        buttons_[row - 1]->Create(AsParent(), kButtonId + row, "set", {120, kButtonTops[row - 1], 32, 17});
        ScreenReaders().SetAccessibleName(buttons_[row - 1]->Handle(), SetButtonName(row));
    }
    // The labels come last, so when RowBuilt is called all three controls of that row exist.
    for (int row = 1; row <= kRowCount; ++row) {
        const RowView& design = Windows().Rows().View(row);
        Label(row).Create(AsParent(), kLabelId + row, design.caption, {16, kLabelTops[row - 1], 53, 24},
                          design.enabled);
        Windows().RowBuilt(*this, row);
    }
}

void TForm1::SetLabelEnabled(int row, bool enabled) {
    Label(row).SetEnabled(enabled);
}

void TForm1::SetLabelColor(int row, RowColor color) {
    Label(row).SetFontColor(ColorRef(color));
}

void TForm1::SetLabelCaption(int row, std::string_view caption) {
    Label(row).SetCaption(caption);
}

void TForm1::SetRowWords(int row, std::string_view labelName, std::string_view checkBoxDescription,
                         std::string_view buttonDescription) {
    // The label is named by its row and words ("timer 3, 00:10 left"), as the check box and the "set"
    // button are described.
    ScreenReaders().SetAccessibleName(Label(row).Handle(), labelName);
    ScreenReaders().SetAccessibleDescription(CheckBox(row).Handle(), checkBoxDescription);
    ScreenReaders().SetAccessibleDescription(buttons_[row - 1]->Handle(), buttonDescription);
}

// Runs once the controls exist and again when the resolution changes. The base font follows Dpi(),
// while the label's height and the layout follow LayoutDpi().
void TForm1::ApplyDpi() {
    const LOGFONTW base = MessageFont(Dpi());
    LOGFONTW large = base;
    // A negative lfHeight asks for the height of the characters; a positive one would include the
    // internal leading and give smaller text.
    large.lfHeight = -Scaled(24);
    GdiObject<HFONT> newFont(CreateFontIndirectW(&base));
    GdiObject<HFONT> newLabelFont(CreateFontIndirectW(&large));
    for (int row = 1; row <= kRowCount; ++row) {
        CheckBox(row).SetFont(newFont.get());
        buttons_[row - 1]->SetFont(newFont.get());
        Label(row).SetFont(newLabelFont.get());
        CheckBox(row).Layout(LayoutDpi());
        buttons_[row - 1]->Layout(LayoutDpi());
        Label(row).Layout(LayoutDpi());
    }
    // The fonts used until now go once every control has the new ones.
    font_ = std::move(newFont);
    labelFont_ = std::move(newLabelFont);
}

void TForm1::FormCreate() {
    Windows().LoadMainWindow(*Form1);
}

void TForm1::FormClose(TCloseAction& /*CloseAction*/) {
    Windows().SaveMainWindow(*this);
}

void TForm1::Timer1Timer() {
    Windows().Tick(*this);
}

void TForm1::CheckBoxChange(int row) {
    Windows().Switch(*this, row);
}

void TForm1::ButtonClick(int row) {
    Form2->OpenSetting(row);
}

void TForm1::Close() {
    Windows().Close(*this, [this](TCloseAction& action) { FormClose(action); });
}

// Posts the quit message without destroying the window; stopping the timer first keeps new ticks
// from being raised meanwhile.
void TForm1::EndRun() {
    KillTimer(Handle(), Timer1);
    PostQuitMessage(0);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (const std::optional<LRESULT> answer = OnCommand(LOWORD(wParam), HIWORD(wParam)))
            return *answer;
        break;
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_CTLCOLORSTATIC:
        if (const std::optional<LRESULT> answer =
                OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
            return *answer;
        break;
    // Returning 0 keeps DefWindowProc from destroying the window by itself.
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_TIMECHANGE:
    case WM_SETTINGCHANGE:
        // The clock or the time zone may have changed: the next tick counts in the new one.
        Run().clock.ClockChanged();
        break;
    // Agreeing saves nothing yet, because another program can still stop the session from ending;
    // WM_ENDSESSION brings the final word.
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        OnEndSession(wParam != FALSE);
        return 0;
    case WM_DESTROY:
        OnDestroy();
        break;
    default:
        break;
    }
    return TForm::HandleMessage(message, wParam, lParam);
}

// Ids 201 to 207 are check boxes and 301 to 307 buttons, so 303 gives index 2 and Button3Click. A
// click with another id has no effect.
std::optional<LRESULT> TForm1::OnCommand(int id, int code) {
    if (code != BN_CLICKED)
        return std::nullopt;
    if (id > kCheckBoxId && id <= kCheckBoxId + kRowCount) {
        // The user's click or key, saved after the row's handler: the settings file keeps what the user
        // set.
        const int row = id - kCheckBoxId;
        RunHandler(Run(), [&] {
            CheckBox(row).Clicked();
            Windows().Switched(*this, row);
        });
    } else if (id > kButtonId && id <= kButtonId + kRowCount) {
        RunHandler(Run(), [&] { (this->*kButtonHandlers[id - kButtonId - 1])(); });
    }
    return 0;
}

void TForm1::OnTimer(UINT_PTR timer) {
    if (timer == Timer1)
        RunHandler(Run(), [this] { Timer1Timer(); });
}

// Check boxes send WM_CTLCOLORSTATIC too, so the handle decides: the seven labels choose their
// colours, and other controls get the default.
std::optional<LRESULT> TForm1::OnCtlColorStatic(HDC dc, HWND control) {
    for (TLabel* label : labels_) {
        if (control == label->Handle())
            return label->ControlColor(dc);
    }
    return std::nullopt;
}

void TForm1::OnClose() {
    Close();
}

void TForm1::OnEndSession(bool sessionEnds) {
    // The session ends without a close: keep the timers as a close would, every time it ends.
    if (!sessionEnds)
        return;
    // A message from the save goes to the debugger output, which does not hold up the session's
    // end by waiting for the user.
    Windows().SaveOnSessionEnd(*this,
                               [](std::string_view message) { OutputDebugStringW(Wide(message).c_str()); });
}

void TForm1::OnDestroy() {
    KillTimer(Handle(), Timer1);
}
