/*
 * Drives a TSpinEdit in a real window and checks its text and value after input of several kinds.
 * The fixture's window hands the box its EN_CHANGE and UDN_DELTAPOS notifications, so a test sees
 * the whole path from a message sent to the edit or the arrows to the resulting number. Keys,
 * characters and wheel turns are sent straight to the control. What the system posts instead is
 * handled only when Pump runs, so tests that may cause posted messages pump before they check.
 */
#include "Application.h"
#include "Controls.h"
#include "RowName.h"
#include "RunContext.h"
#include "TestRun.h"

#include <commctrl.h>
#include <imm.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// WindowProc matches EN_CHANGE against this id; it knows the arrows' notification by its code
// alone.
constexpr int kEditId = 201;
constexpr int kUpDownId = 211;

// The hours box of the setting dialog in a window of its own, which passes the box its notifications
// as the dialog does, in a run with the default separators.
class SpinEditTest : public ::testing::Test {
public:
    // The window class stays registered after a test, so in a later test of the same process
    // RegisterClassW fails harmlessly and the window is made from the class already there.
    void SetUp() override {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &SpinEditTest::WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"SpinEditTest";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, L"SpinEditTest", L"SpinEditTest", WS_OVERLAPPEDWINDOW, 40, 40, 300, 100,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        // Set before the box is created, so that notifications sent during its creation already
        // reach it. Until then WindowProc reads null and leaves everything to DefWindowProcW.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));
        box.Create({window, run, accessibility}, kEditId, kUpDownId, {32, 10, 50, 26}, 23);
        ShowWindow(window, SW_SHOW);
        // A second control that can hold the focus, for the test that clicks the arrows while the
        // box is not focused.
        other = CreateWindowExW(0, L"BUTTON", L"other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 200, 10, 48, 25,
                                window, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetFocus(box.Edit());
        Pump();
    }

    void TearDown() override { DestroyWindow(window); }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* spin = reinterpret_cast<TSpinEdit*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (spin && message == WM_COMMAND && LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE) {
            spin->TextChanged();
            return 0;
        }
        if (spin && message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS) {
            spin->Stepped(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
            // A nonzero answer keeps the up-down control from changing its own position; Stepped
            // alone makes the change.
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static void Pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    std::wstring Text() const {
        wchar_t text[64]{};
        GetWindowTextW(box.Edit(), text, 64);
        return text;
    }

    DWORD Selection() const {
        DWORD start = 0, end = 0;
        SendMessageW(box.Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return MAKELONG(start, end);
    }

    // Sent rather than posted, so TranslateMessage never sees the key and no WM_CHAR follows;
    // characters come from Type. The two top bits of the second lParam mark a key that was down
    // and is now released, as in a real WM_KEYUP.
    void Key(WPARAM key) {
        SendMessageW(box.Edit(), WM_KEYDOWN, key, 1);
        SendMessageW(box.Edit(), WM_KEYUP, key, 1 | (3u << 30));
    }

    void Type(const std::wstring& text) {
        for (wchar_t c : text)
            SendMessageW(box.Edit(), WM_CHAR, c, 1);
    }

    // Declared before the box, which is created with them, so they are destroyed after it.
    quorvel::RunContext run{.errors = quorvel::ErrorReporting(&quorvel::test_run::UnexpectedErrorDialog)};
    Accessibility accessibility;
    HWND window = nullptr;
    HWND other = nullptr;
    TSpinEdit box;
};

// Selecting all first lets the committed text replace the old number. Of the five characters only
// the plain 1 stays: the full-width digits, the letter and the full-width stop are dropped.
TEST_F(SpinEditTest, AnInputMethodsCommittedTextKeepsOnlyWhatTypingMay) {
    SendMessageW(box.Edit(), EM_SETSEL, 0, -1);
    const HIMC context = ImmGetContext(box.Edit());
    ASSERT_NE(context, nullptr);
    // Full-width digits, as a Japanese input method commits them, with a plain digit among them.
    std::wstring composed = L"\uFF11\uFF12"
                            L"1a\uFF0E";
    // The length is in bytes, not characters: 10 for these five.
    ASSERT_TRUE(ImmSetCompositionStringW(context, SCS_SETSTR, composed.data(),
                                         static_cast<DWORD>(composed.size() * sizeof(wchar_t)), nullptr, 0));
    ASSERT_TRUE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
    ImmReleaseContext(box.Edit(), context);
    Pump();
    EXPECT_EQ(Text(), L"1");
    EXPECT_EQ(box.Value(), 1);
}

TEST_F(SpinEditTest, InputMethodCharactersAreFilteredLikeKeys) {
    SendMessageW(box.Edit(), EM_SETSEL, 0, -1);
    for (wchar_t c : std::wstring(L"\uFF11"
                                  L"2x-"))
        SendMessageW(box.Edit(), WM_IME_CHAR, c, 1);
    Pump(); // the system may pass them on as posted characters
    // The minus passes the filter, and the value is still 2 with it in the text.
    EXPECT_EQ(Text(), L"2-");
    EXPECT_EQ(box.Value(), 2);
}

// SetWindowTextW brings no WM_CHAR, so nothing is filtered. Text of full-width digits leaves the
// value at 7; plain digits that follow set it to 15.
TEST_F(SpinEditTest, TextSetFromOutsideComesInWholeAndTheValueFollowsIt) {
    box.SetValue(7);
    SetWindowTextW(box.Edit(), L"\uFF11\uFF12");
    EXPECT_EQ(Text(), L"\uFF11\uFF12");
    EXPECT_EQ(box.Value(), 7);
    SetWindowTextW(box.Edit(), L"15");
    EXPECT_EQ(box.Value(), 15);
}

// One thing done in the focused box: a key pressed, characters typed, or the wheel turned.
struct Act {
    // Selects the one field below that the test reads: key, text or delta.
    enum Kind { Key, Type, Wheel } kind;
    WPARAM key = 0;
    const wchar_t* text = L"";
    // In wheel units, WHEEL_DELTA (120) to a notch; negative turns down.
    int delta = 0;
};

struct StepCase {
    const char* name;
    int start;
    std::vector<Act> acts;
    std::wstring text;
};

// Found by GoogleTest through the argument's type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const StepCase& c, std::ostream* out) {
    *out << c.name;
}

// Page keys step by 10 and stop at the limit: 20 gives 23, not 30. Two half notches of 60 add up
// to one step. In DigitAfterDown the 5 becomes 4 and the typed 1 lands behind it, giving 41; had
// the step left the number selected, the text would be 1. Only the text is compared, so 41 may
// exceed 23 here.
const StepCase kStepCases[] = {
    {"PageUp", 0, {{Act::Key, VK_PRIOR}}, L"10"},
    {"PageUpStopsAtTheTop", 20, {{Act::Key, VK_PRIOR}}, L"23"},
    {"PageDown", 15, {{Act::Key, VK_NEXT}}, L"5"},
    {"WheelThreeNotches",
     0,
     {{Act::Wheel, 0, L"", WHEEL_DELTA},
      {Act::Wheel, 0, L"", WHEEL_DELTA},
      {Act::Wheel, 0, L"", WHEEL_DELTA}},
     L"3"},
    {"WheelHalfNotchesAddUp", 0, {{Act::Wheel, 0, L"", 60}, {Act::Wheel, 0, L"", 60}}, L"1"},
    {"WheelDownTwoNotches", 5, {{Act::Wheel, 0, L"", -2 * WHEEL_DELTA}}, L"3"},
    {"DigitAfterDown", 0, {{Act::Type, 0, L"5"}, {Act::Key, VK_DOWN}, {Act::Type, 0, L"1"}}, L"41"},
    {"DigitAfterUp", 0, {{Act::Key, VK_UP}, {Act::Type, 0, L"2"}}, L"12"},
};

class SpinEditTestSteps : public SpinEditTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(SpinEditTestSteps, KeysAndTheWheelStepAndLeaveTheCaretAfterTheNumber) {
    const StepCase& c = GetParam();
    SetFocus(box.Edit());
    box.SetValue(c.start);
    // With everything selected, the first typed digit replaces the start value; a step has to
    // clear this selection for the next digit to be appended.
    SendMessageW(box.Edit(), EM_SETSEL, 0, -1);
    for (const Act& act : c.acts) {
        switch (act.kind) {
        case Act::Key:
            Key(act.key);
            break;
        case Act::Type:
            Type(act.text);
            break;
        case Act::Wheel:
            // The delta travels as a signed 16-bit number in the high word, so -240 is packed as
            // 0xFF10.
            SendMessageW(box.Edit(), WM_MOUSEWHEEL,
                         MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(act.delta))), 0);
            break;
        }
    }
    EXPECT_EQ(Text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, SpinEditTestSteps, ::testing::ValuesIn(kStepCases),
                         quorvel::test_rows::RowName());

TEST_F(SpinEditTest, AnArrowClickTakesTheFocusWithTheCaretAfterTheNumber) {
    SetFocus(other);
    ASSERT_NE(GetFocus(), box.Edit());
    RECT arrows{};
    GetClientRect(box.UpDown(), &arrows);
    // A quarter of the way down lies in the upper arrow, which counts up.
    const LPARAM upper = MAKELPARAM(arrows.right / 2, arrows.bottom / 4);
    for (int click = 0; click < 2; ++click) {
        SendMessageW(box.UpDown(), WM_LBUTTONDOWN, MK_LBUTTON, upper);
        SendMessageW(box.UpDown(), WM_LBUTTONUP, 0, upper);
        Pump();
    }
    EXPECT_EQ(GetFocus(), box.Edit());
    EXPECT_EQ(Text(), L"2");
    // Gives 21 only if the clicks left the caret behind the 2 with nothing selected.
    Type(L"1");
    EXPECT_EQ(Text(), L"21");
    EXPECT_EQ(box.Value(), 21);
}

} // namespace
