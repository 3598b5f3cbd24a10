/*
 * Gives a real Win32 button its role, name and description through Accessibility and checks both
 * ways a screen reader learns of them: by asking the control's IAccessible object and by hearing
 * change events. Events reach the hook only while this thread handles messages, so a test must
 * call Pump before it looks at `events`.
 */
#include "Accessible.h"

#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Global because the hook's callback takes no pointer to the test; SetUp empties it for each one.
std::vector<DWORD> events;

void CALLBACK Noted(HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG, DWORD, DWORD) {
    // Changes reported for other parts, such as the window object itself, are not counted.
    if (object == OBJID_CLIENT)
        events.push_back(event);
}

// A push button told its name, role and description, read back as a screen reader reads it.
class AccessibleTest : public ::testing::Test {
public:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        window = CreateWindowExW(0, L"BUTTON", L"set", WS_OVERLAPPEDWINDOW, 40, 40, 100, 60, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        events.clear();
        // The two event numbers are adjacent, so the range covers just name and description
        // changes, here from this process only.
        hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr, Noted,
                               GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    }

    void TearDown() override {
        if (hook)
            UnhookWinEvent(hook);
        DestroyWindow(window);
        CoUninitialize();
    }

    static void Pump() {
        MSG message;
        // Delivery is asynchronous, so the queue is emptied five times with pauses, about 100 ms
        // in all.
        for (int i = 0; i < 5; ++i) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            Sleep(20);
        }
    }

    // The caller owns the returned reference and must release it; null means that no object was
    // obtained.
    IAccessible* Object() const {
        IAccessible* accessible = nullptr;
        AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&accessible));
        return accessible;
    }

    // The name and description getters share this signature, so one reader serves both; a failed
    // call or a missing text gives an empty string.
    static std::wstring Read(IAccessible* accessible,
                             HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR text = nullptr;
        std::wstring out;
        if (SUCCEEDED((accessible->*get)(self, &text)) && text)
            out = text;
        // SysFreeString accepts null, so no check is needed.
        SysFreeString(text);
        return out;
    }

    // What the program tells screen readers; it ends after the window.
    Accessibility accessibility;
    HWND window = nullptr;
    // Stays null where the system gives no hook; the event test is then skipped.
    HWINEVENTHOOK hook = nullptr;
};

TEST_F(AccessibleTest, TheControlsObjectSaysWhatTheProgramTellsAndHearsLaterChanges) {
    accessibility.SetAccessibleRole(window, ROLE_SYSTEM_PUSHBUTTON);
    accessibility.SetAccessibleName(window, "set 3");
    IAccessible* accessible = Object();
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(Read(accessible, &IAccessible::get_accName), L"set 3");
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{};
    ASSERT_EQ(accessible->get_accRole(self, &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_PUSHBUTTON);
    // An object a reader already holds reads the new words.
    accessibility.SetAccessibleDescription(window, "timer 3, 00:10 left");
    EXPECT_EQ(Read(accessible, &IAccessible::get_accDescription), L"timer 3, 00:10 left");
    accessible->Release();
}

TEST_F(AccessibleTest, EachChangeIsAnnouncedOnce) {
    if (!hook)
        GTEST_SKIP() << "no event hook here";
    accessibility.SetAccessibleName(window, "timer 3, off");
    accessibility.SetAccessibleDescription(window, "timer 3, off");
    Pump();
    // Drops the events of the first words, so only later changes count.
    events.clear();
    // Repeating the same words must send nothing; the new words that follow must send one event
    // each, the name's first.
    accessibility.SetAccessibleName(window, "timer 3, off");
    accessibility.SetAccessibleDescription(window, "timer 3, off");
    accessibility.SetAccessibleName(window, "timer 3, 00:10 left");
    accessibility.SetAccessibleDescription(window, "timer 3, 00:10 left");
    Pump();
    EXPECT_EQ(events, (std::vector<DWORD>{EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE}));
}

} // namespace
