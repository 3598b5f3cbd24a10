#include "WindowRun.h"

#include "FakeWindows.h"
#include "RowName.h"
#include "RunContext.h"
#include "SettingsFile.h"
#include "TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using test_files::PutFile;
using test_files::TempFolder;
using test_windows::FakeMainWindow;
using test_windows::FakeSettingDialog;
using test_windows::Log;

constexpr DateTime kStart = 45366.38368634259; // 2024-03-15 09:12:30.5

// A run of the two windows with its settings file in a fresh folder (or, `blocked`, below a file, where
// no save can write), a clock that stands still, and an error dialog that logs what it shows.
class WindowRunTest : public testing::Test {
protected:
    RunContext& MakeRun(bool blocked) {
        if (blocked)
            PutFile(folder_ / "file", "");
        windows_.reset();
        run_.reset(new RunContext{.clock = Clock([] { return kStart; }),
                                  .settingsFile =
                                      RunSettingsFile(blocked ? folder_ / "file" + "/quorvel.ini" : path_),
                                  .errors = ErrorReporting(
                                      [this](const std::string&, const std::string& text) {
                                          shown_.push_back(text.substr(0, text.find('\r')));
                                          return ErrorAnswer::Ok;
                                      },
                                      "quorvel")});
        windows_.emplace(*run_);
        return *run_;
    }
    bool Saved() const { return std::filesystem::exists(path_); }

    TempFolder folder_;
    const std::string path_ = folder_ / "quorvel.ini";
    Log shown_;
    std::unique_ptr<RunContext> run_;
    std::optional<WindowRun> windows_;
    FakeMainWindow window_;
    FakeSettingDialog dialog_;
};

// The hand-over to a row: its number and both boxes, then the words of the hours box; only a hidden
// dialog is shown (ready for the hours), a visible one is left where it is.
struct OpenCase {
    const char* name;
    bool visible;
    int row;
    Log log;
};

const OpenCase kOpenCases[] = {
    {"HiddenDialogShowsReadyForTheHours",
     false,
     3,
     {"caption=3", "boxes=0:0", "hours described: timer 3", "shown for the hours"}},
    {"VisibleDialogIsOnlyHandedOver", true, 7, {"caption=7", "boxes=0:0", "hours described: timer 7"}},
};

void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowRunTestOpenSetting : public WindowRunTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(WindowRunTestOpenSetting, HandsTheDialogToTheRowAndShowsItOnlyWhenHidden) {
    const OpenCase& c = GetParam();
    MakeRun(false);
    dialog_.visible = c.visible;
    dialog_.hours = 5;
    dialog_.minutes = 30;
    windows_->OpenSetting(dialog_, c.row);
    EXPECT_EQ(dialog_.log, c.log);
    EXPECT_EQ(dialog_.hours, 0);
    EXPECT_EQ(dialog_.minutes, 0);
    EXPECT_TRUE(dialog_.visible);
    EXPECT_FALSE(Saved());
}

INSTANTIATE_TEST_SUITE_P(Table, WindowRunTestOpenSetting, testing::ValuesIn(kOpenCases),
                         quorvel::test_rows::RowName());

// The close runs the window's OnClose handler with the action preset to caFree, saves through it and
// ends the run: once. After the end, a close and a tick do nothing.
TEST_F(WindowRunTest, ACloseSavesThenEndsTheRunOnce) {
    MakeRun(false);
    window_.checked[2] = true;
    int closes = 0;
    const auto formClose = [&](TCloseAction& action) {
        ++closes;
        EXPECT_EQ(action, TCloseAction::caFree);
        windows_->SaveMainWindow(window_);
    };
    EXPECT_TRUE(windows_->Close(window_, formClose));
    EXPECT_TRUE(Saved());
    EXPECT_EQ(window_.log, Log{"end"});
    EXPECT_TRUE(windows_->Ended());

    EXPECT_FALSE(windows_->Close(window_, formClose));
    EXPECT_EQ(closes, 1);
    windows_->Tick(window_);
    EXPECT_EQ(window_.log, Log{"end"});
    EXPECT_EQ(shown_, Log{});
}

// A close whose handler failed is abandoned: the error goes to the run's dialog, the run goes on (its
// ticks too), and a later close runs the handler again. A handler that keeps the window open
// (caNone) ends nothing either.
TEST_F(WindowRunTest, AFailedOrRefusedCloseIsAbandonedAndALaterCloseRunsAgain) {
    MakeRun(true);
    const auto save = [&](TCloseAction&) { windows_->SaveMainWindow(window_); };
    EXPECT_FALSE(windows_->Close(window_, save));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find("quorvel.ini"), std::string::npos) << shown_[0];
    EXPECT_FALSE(windows_->Ended());

    EXPECT_FALSE(windows_->Close(window_, [](TCloseAction& action) { action = TCloseAction::caNone; }));
    EXPECT_FALSE(windows_->Ended());

    window_.checked[0] = true;
    windows_->Switch(window_, 1);
    window_.log.clear();
    windows_->Tick(window_);
    EXPECT_NE(window_.log, Log{});

    window_.log.clear();
    EXPECT_TRUE(windows_->Close(window_, [](TCloseAction&) {}));
    EXPECT_EQ(window_.log, Log{"end"});
    EXPECT_EQ(shown_.size(), 1u);
}

// The end of a session saves what a close saves, every time it comes, without ending the run; an error
// shows no dialog (none can be answered then), goes to the note and leaves the program going.
TEST_F(WindowRunTest, TheSessionEndSavesEachTimeAndNotesAnErrorWithoutADialog) {
    MakeRun(false);
    Log notes;
    const auto note = [&](std::string_view message) { notes.emplace_back(message); };
    windows_->SaveOnSessionEnd(window_, note);
    EXPECT_TRUE(Saved());
    std::filesystem::remove(path_);
    windows_->SaveOnSessionEnd(window_, note);
    EXPECT_TRUE(Saved());
    EXPECT_FALSE(windows_->Ended());
    EXPECT_EQ(notes, Log{});

    MakeRun(true);
    windows_->SaveOnSessionEnd(window_, note);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("quorvel.ini"), std::string::npos) << notes[0];
    EXPECT_EQ(shown_, Log{});
    EXPECT_EQ(window_.log, Log{});
}

} // namespace
} // namespace quorvel
