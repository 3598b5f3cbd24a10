#include "Application.h"
#include "Controls.h"
#include "RowName.h"
#include "RunContext.h"
#include "TestRun.h"

#include <commctrl.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kCheckBoxId = 201;
constexpr int kEditId = 202;
constexpr int kUpDownId = 212;

// The state and value changes a screen reader hears of the controls' own objects.
struct Heard {
    DWORD event;
    HWND window;
    bool operator==(const Heard&) const = default;
};
std::vector<Heard> heard;

void CALLBACK Noted(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if ((event == EVENT_OBJECT_STATECHANGE || event == EVENT_OBJECT_VALUECHANGE) && object == OBJID_CLIENT &&
        child == CHILDID_SELF)
        heard.push_back({event, window});
}

// A system whose button and edit controls announce their own changes, as real Windows' do and Wine's do
// not: each button and edit box made while it is on gets, under everything the program puts on it, a
// window procedure that sends the event once the system's control has changed, a button's state where
// it is set, an edit box's text in the message that changed it.
constexpr const wchar_t* kSystemProcedure = L"AnnouncedChangesTest.SystemProcedure";

std::wstring TextOf(HWND window, WNDPROC system) {
    wchar_t text[64] = {};
    CallWindowProcW(system, window, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
    return text;
}

LRESULT CALLBACK Announcing(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto system = reinterpret_cast<WNDPROC>(GetPropW(window, kSystemProcedure));
    if (message == WM_NCDESTROY) {
        RemovePropW(window, kSystemProcedure);
        return CallWindowProcW(system, window, message, wParam, lParam);
    }
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (lstrcmpiW(className, L"Button") == 0) {
        // A click or Space sets the new state by a BM_SETCHECK of the control's own.
        if (message != BM_SETCHECK)
            return CallWindowProcW(system, window, message, wParam, lParam);
        const LRESULT before = CallWindowProcW(system, window, BM_GETCHECK, 0, 0);
        const LRESULT result = CallWindowProcW(system, window, message, wParam, lParam);
        if (CallWindowProcW(system, window, BM_GETCHECK, 0, 0) != before)
            NotifyWinEvent(EVENT_OBJECT_STATECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
        return result;
    }
    if (message == WM_GETTEXT || message == WM_GETTEXTLENGTH)
        return CallWindowProcW(system, window, message, wParam, lParam);
    const std::wstring before = TextOf(window, system);
    const LRESULT result = CallWindowProcW(system, window, message, wParam, lParam);
    if (TextOf(window, system) != before)
        NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
    return result;
}

LRESULT CALLBACK Created(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const auto window = reinterpret_cast<HWND>(wParam);
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (lstrcmpiW(className, L"Button") == 0 || lstrcmpiW(className, L"Edit") == 0) {
            const LONG_PTR system =
                SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Announcing));
            SetPropW(window, kSystemProcedure, reinterpret_cast<HANDLE>(system));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct ChangeCase {
    const char* name;
    bool systemAnnounces;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

// Row 1's check box and the hours box in a window of their own, which passes them their notifications as
// the windows do.
class AnnouncedChangesTest : public ::testing::TestWithParam<ChangeCase> {
public:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &AnnouncedChangesTest::WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"AnnouncedChangesTest";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, L"AnnouncedChangesTest", L"AnnouncedChangesTest", WS_OVERLAPPEDWINDOW, 40,
                                 40, 300, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        const HHOOK creation = GetParam().systemAnnounces
                                   ? SetWindowsHookExW(WH_CBT, &Created, nullptr, GetCurrentThreadId())
                                   : nullptr;
        box.Create({window, run, accessibility}, kCheckBoxId, "1", {88, 10, 29, 22}, [] {});
        spin.Create({window, run, accessibility}, kEditId, kUpDownId, {120, 10, 50, 26}, 23);
        if (creation)
            UnhookWindowsHookEx(creation);
        ShowWindow(window, SW_SHOW);
        hook = SetWinEventHook(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, &Noted,
                               GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
        Pump();
        heard.clear();
    }

    void TearDown() override {
        if (hook)
            UnhookWinEvent(hook);
        DestroyWindow(window);
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* test = reinterpret_cast<AnnouncedChangesTest*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (test && message == WM_COMMAND && LOWORD(wParam) == kCheckBoxId && HIWORD(wParam) == BN_CLICKED) {
            test->box.Clicked();
            return 0;
        }
        if (test && message == WM_COMMAND && LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE) {
            test->spin.TextChanged();
            return 0;
        }
        if (test && message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS) {
            test->spin.Stepped(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static void Pump() {
        MSG message;
        for (int i = 0; i < 5; ++i) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(20);
        }
    }

    static void Key(HWND control, WPARAM key) {
        SendMessageW(control, WM_KEYDOWN, key, 1);
        SendMessageW(control, WM_KEYUP, key, 1 | (3u << 30));
    }

    quorvel::RunContext run{.errors = quorvel::ErrorReporting(&quorvel::test_run::UnexpectedErrorDialog)};
    Accessibility accessibility;
    HWND window = nullptr;
    HWINEVENTHOOK hook = nullptr;
    TCheckBox box;
    TSpinEdit spin;
};

const ChangeCase kChangeCases[] = {
    {"SystemSilent", false},
    {"SystemAnnounces", true},
};

TEST_P(AnnouncedChangesTest, EachStateChangeOfACheckBoxIsHeardOnce) {
    ASSERT_NE(hook, nullptr);
    SetFocus(box.Handle());
    Key(box.Handle(), VK_SPACE);                             // on, by the Space key
    SendMessageW(box.Handle(), BM_CLICK, 0, 0);              // off, by a click
    box.SetChecked(true);                                    // on, from code
    SendMessageW(box.Handle(), BM_SETCHECK, BST_CHECKED, 0); // no change
    Pump();
    EXPECT_TRUE(box.Checked());
    const Heard change{EVENT_OBJECT_STATECHANGE, box.Handle()};
    EXPECT_EQ(heard, (std::vector<Heard>{change, change, change}));
}

TEST_P(AnnouncedChangesTest, EachValueChangeOfABoxIsHeardOnce) {
    ASSERT_NE(hook, nullptr);
    SetFocus(spin.Edit());
    SendMessageW(spin.Edit(), WM_CHAR, L'5', 1); // typed over the selected "0"
    SendMessageW(spin.Edit(), WM_CHAR, L'x', 1); // refused: no change
    Key(spin.Edit(), VK_UP);                     // 6
    spin.SetValue(9);                            // from code
    spin.SetValue(9);                            // no change
    Pump();
    EXPECT_EQ(spin.Value(), 9);
    const Heard change{EVENT_OBJECT_VALUECHANGE, spin.Edit()};
    EXPECT_EQ(heard, (std::vector<Heard>{change, change, change}));
}

// What changes while the controls are hidden (the states and values loaded before the windows first
// show) is nobody's to hear: the program adds no event of its own, whatever the system sends.
TEST_P(AnnouncedChangesTest, NoChangeOfAHiddenControlIsAddedToWhatTheSystemSends) {
    ASSERT_NE(hook, nullptr);
    ShowWindow(window, SW_HIDE);
    box.SetChecked(true);
    spin.SetValue(7);
    Pump();
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(spin.Value(), 7);
    const std::vector<Heard> system{{EVENT_OBJECT_STATECHANGE, box.Handle()},
                                    {EVENT_OBJECT_VALUECHANGE, spin.Edit()}};
    EXPECT_EQ(heard, GetParam().systemAnnounces ? system : std::vector<Heard>{});
}

INSTANTIATE_TEST_SUITE_P(Table, AnnouncedChangesTest, ::testing::ValuesIn(kChangeCases),
                         quorvel::test_rows::RowName());

} // namespace
