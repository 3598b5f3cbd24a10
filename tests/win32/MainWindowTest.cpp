#include "Accessible.h"
#include "Application.h"
#include "DruvenikQuorvelMain.h"
#include "RunContext.h"

#include <oleacc.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kMinute = 1.0 / 1440;
constexpr double kSecond = 1.0 / 86400;
// The target stored for row 1: 2024-03-15 12:00.
constexpr quorvel::DateTime kTarget = 45366.5;

std::vector<HWND> changed;

void CALLBACK Noted(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG, DWORD, DWORD) {
    if (object == OBJID_CLIENT)
        changed.push_back(window);
}

std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size) - 1);
    return out;
}

// The main window made as the program makes it, from a settings file in a folder of the test's own
// that stores row 1 as on, on a clock of the test's own; what screen readers read of it through MSAA,
// and the name and description changes it announces.
class MainWindowTest : public ::testing::Test {
public:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ / "quorvel.ini", std::ios::binary)
            << "[SetTime]\r\n0=45366.5\r\n\r\n[TimerEn]\r\n1=1\r\n";
    }

    void TearDown() override {
        if (hook_)
            UnhookWinEvent(hook_);
        if (Form1) {
            Form1->Destroy();
            delete Form1;
            Form1 = nullptr;
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        CoUninitialize();
    }

    void Listen() {
        hook_ = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr, Noted,
                                GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
        Pump();
        changed.clear();
    }

    static void Pump() {
        MSG message;
        for (int i = 0; i < 5; ++i) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            Sleep(20);
        }
    }

    static std::wstring Read(HWND control, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
        IAccessible* accessible = nullptr;
        if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                              __uuidof(IAccessible),
                                              reinterpret_cast<void**>(&accessible))) ||
            !accessible)
            return L"<no object>";
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR text = nullptr;
        std::wstring out;
        if (SUCCEEDED((accessible->*get)(self, &text)) && text)
            out = text;
        SysFreeString(text);
        accessible->Release();
        return out;
    }

    const std::filesystem::path folder_ = std::filesystem::temp_directory_path() /
                                          ("quorvel-main-window-" + std::to_string(GetCurrentProcessId()));
    quorvel::DateTime now_ = kTarget - (59 * kMinute + 30 * kSecond);
    quorvel::RunContext run_{.clock = quorvel::Clock([this] { return now_; }),
                             .settingsFile =
                                 quorvel::RunSettingsFile(Utf8((folder_ / "quorvel.ini").wstring())),
                             .errors = quorvel::ErrorReporting([](const std::string&, const std::string&) {
                                 ADD_FAILURE() << "an error dialog";
                                 return quorvel::ErrorAnswer::Ok;
                             })};
    quorvel::WindowRun windows_{run_};
    Accessibility accessibility_;
    HWINEVENTHOOK hook_ = nullptr;
};

// A row stored as on is read with its time from the window's first showing, not as "off": loading
// gives it its words before the window shows. Its label shows the designed "00:00" until the first
// tick, which announces nothing new.
TEST_F(MainWindowTest, ARowStoredAsOnHasItsWordsBeforeTheWindowShows) {
    CreateForm(Form1, windows_, accessibility_);
    ASSERT_NE(Form1, nullptr);
    ASSERT_FALSE(IsWindowVisible(Form1->Handle()));
    const std::wstring words = L"timer 1, 00:59 left";
    EXPECT_EQ(Read(Form1->CheckBox(1).Handle(), &IAccessible::get_accDescription), words);
    EXPECT_EQ(Read(Form1->Button1.Handle(), &IAccessible::get_accDescription), words);
    EXPECT_EQ(Read(Form1->Button1.Handle(), &IAccessible::get_accName), L"set 1");
    EXPECT_EQ(Read(Form1->Label(1).Handle(), &IAccessible::get_accName), words);
    EXPECT_EQ(Read(Form1->Button2.Handle(), &IAccessible::get_accDescription), L"timer 2, off");

    Listen();
    if (!hook_)
        GTEST_SKIP() << "no event hook here";
    now_ += kSecond;
    Form1->Timer1Timer();
    Pump();
    EXPECT_TRUE(changed.empty()) << changed.size() << " changes at the first tick";
}

} // namespace
