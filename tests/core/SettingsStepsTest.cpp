#include "SettingsSteps.h"

#include "FakeWindows.h"
#include "QuotedText.h"
#include "RowName.h"
#include "RunContext.h"
#include "SettingsFile.h"
#include "TempFiles.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>

#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorvel {
namespace {

using test_files::FileBytes;
using test_files::OpenDocument;
using test_files::PutFile;
using test_files::TempFolder;

constexpr double kSecond = 1.0 / 86400.0;
constexpr DateTime kStart = 45366.38368634259; // 2024-03-15 09:12:30.5

DateTime At(int hour, int minute, int second, int millisecond) {
    return EncodeDateTime({2024, 3, 15, hour, minute, second, millisecond});
}

// A window as the settings steps see it, logging what they assign.
using FakeWindow = test_windows::FakeMainWindow;

// A run with its settings file in a fresh folder and a clock that advances a second at every reading,
// whose windows were created from the file (there is none yet).
class SettingsStepsTest : public testing::Test {
protected:
    bool FileExists() const { return std::filesystem::exists(path_); }

    TempFolder folder_;
    const std::string path_ = folder_ / "quorvel.ini";
    int readings_ = 0;
    RunContext run_{.clock = Clock([this] { return kStart + ++readings_ * kSecond; }),
                    .settingsFile = RunSettingsFile(path_),
                    .errors = ErrorReporting(&test_run::UnexpectedErrorDialog)};
};

TEST_F(SettingsStepsTest, WithoutAFileEveryValueIsItsDefaultAndNothingIsCreated) {
    FakeWindow window;
    LoadMainWindowSettings(window, run_);
    EXPECT_EQ(window.log, (std::vector<std::string>{"Top=112", "Left=68", "1=off", "2=off", "3=off", "4=off",
                                                    "5=off", "6=off", "7=off"}));
    // Each missing target is a clock reading of its own, taken just before its key is read.
    EXPECT_EQ(readings_, kRowCount);
    for (int k = 0; k < kRowCount; ++k)
        EXPECT_EQ(window.targets[k], kStart + (k + 1) * kSecond) << k;

    FakeWindow dialog;
    LoadSettingDialogSettings(dialog, run_);
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"Top=15", "Left=65"}));
    EXPECT_FALSE(FileExists());
}

TEST_F(SettingsStepsTest, AFileGivesPositionsTargetsAndStatesInOrder) {
    PutFile(path_, "; my timers\n"
                   "[form1]\ntop=200\nLEFT = -8\n\n"
                   "[SetTime]\n0=45366.5\n2=\"45000.25\"\n3=abc\n4=Nan\n6=-Inf\n\n"
                   "[TimerEn]\n1=1\n2=0\n3=10\n4=true\n5='1'\n6=\n\n"
                   "[Form2]\nTop=180\nLeft=420\n");
    FakeWindow window;
    LoadMainWindowSettings(window, run_);
    EXPECT_EQ(window.log, (std::vector<std::string>{"Top=200", "Left=-8", "1=on", "2=off", "3=on", "4=off",
                                                    "5=on", "6=off", "7=off"}));
    EXPECT_EQ(window.targets[0], 45366.5);
    EXPECT_EQ(window.targets[1], kStart + 2 * kSecond);
    EXPECT_EQ(window.targets[2], 45000.25);
    EXPECT_EQ(window.targets[3], kStart + 4 * kSecond);
    EXPECT_TRUE(std::isnan(window.targets[4]));
    EXPECT_EQ(window.targets[5], kStart + 6 * kSecond);
    EXPECT_EQ(window.targets[6], -INFINITY);

    FakeWindow dialog;
    LoadSettingDialogSettings(dialog, run_);
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"Top=180", "Left=420"}));
}

TEST_F(SettingsStepsTest, PositionsThatAreNotIntegersGiveTheDefaults) {
    PutFile(path_, "[Form1]\r\nTop=abc\r\nLeft=100 ; moved\r\n[Form2]\r\nTop=\r\nLeft=99999999999\r\n");
    FakeWindow window;
    LoadMainWindowSettings(window, run_);
    EXPECT_EQ(window.top, 112);
    EXPECT_EQ(window.left, 68);
    FakeWindow dialog;
    LoadSettingDialogSettings(dialog, run_);
    EXPECT_EQ(dialog.top, 15);
    EXPECT_EQ(dialog.left, 65);
}

// Whether the file holds a position for the dialog, which alone keeps it where the file says: any Top
// or Left of its section, whatever its value.
struct DialogPositionCase {
    const char* name;
    const char* file; // nullptr: no file
    bool missing;
};

void PrintTo(const DialogPositionCase& c, std::ostream* out) {
    *out << c.name;
}

const DialogPositionCase kDialogPositionCases[] = {
    {"NoFile", nullptr, true},
    {"NoSection", "[Form1]\r\nTop=20\r\nLeft=40\r\n", true},
    {"OtherKeysOnly", "[Form2]\r\nWidth=300\r\n;Top=15\r\n", true},
    {"AtTheDesign", "[Form2]\r\nTop=15\r\nLeft=65\r\n", false},
    {"TopAlone", "[Form2]\r\nTop=15\r\n", false},
    {"LeftAloneCaseFolded", "[form2]\r\nleft=65\r\n", false},
    {"NotANumber", "[Form2]\r\nTop=\r\n", false},
};

class SettingsStepsTestDialogPosition : public SettingsStepsTest,
                                        public testing::WithParamInterface<DialogPositionCase> {};

TEST_P(SettingsStepsTestDialogPosition, LoadNotesWhetherTheFileHoldsOne) {
    const DialogPositionCase& c = GetParam();
    if (c.file)
        PutFile(path_, c.file);
    run_.settingsRecord.dialogPositionMissing = !c.missing;
    FakeWindow dialog;
    LoadSettingDialogSettings(dialog, run_);
    EXPECT_EQ(run_.settingsRecord.dialogPositionMissing, c.missing);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsStepsTestDialogPosition, testing::ValuesIn(kDialogPositionCases),
                         quorvel::test_rows::RowName());

// The file after a first run: the dialog used before the main window was closed.
TEST_F(SettingsStepsTest, AFirstRunWritesTheDialogThenTheMainWindow) {
    FakeWindow dialog;
    dialog.top = 180;
    dialog.left = 420;
    SaveSettingDialogSettings(dialog, run_);
    EXPECT_EQ(FileBytes(path_), "[Form2]\r\nTop=180\r\nLeft=420\r\n");

    FakeWindow window;
    window.top = 200;
    window.left = 300;
    window.targets.fill(At(9, 12, 30, 500));
    window.targets[0] = (1 / 24.0 + At(9, 15, 7, 250)) + 30 / 1440.0;
    window.targets[2] = (0 / 24.0 + At(9, 20, 41, 750)) + 25 / 1440.0;
    window.checked[0] = window.checked[2] = true;
    SaveMainWindowSettings(window, run_);
    EXPECT_EQ(FileBytes(path_),
              "[Form2]\r\nTop=180\r\nLeft=420\r\n\r\n"
              "[Form1]\r\nTop=200\r\nLeft=300\r\n\r\n"
              "[SetTime]\r\n0=45366.4480005787\r\n1=45366.3836863426\r\n2=45366.4067332176\r\n"
              "3=45366.3836863426\r\n4=45366.3836863426\r\n5=45366.3836863426\r\n"
              "6=45366.3836863426\r\n\r\n"
              "[TimerEn]\r\n1=1\r\n2=0\r\n3=1\r\n4=0\r\n5=0\r\n6=0\r\n7=0\r\n");
    // Saving reads no clock.
    EXPECT_EQ(readings_, 0);

    // What was saved is what the next start loads.
    FakeWindow next;
    LoadMainWindowSettings(next, run_);
    EXPECT_EQ(next.top, 200);
    EXPECT_EQ(next.left, 300);
    EXPECT_EQ(next.checked, window.checked);
    EXPECT_EQ(next.targets[1], 45366.3836863426);
}

TEST_F(SettingsStepsTest, SavingKeepsWhatOthersWroteAndTheOrderOfSections) {
    PutFile(path_, "; by hand\n[Form1]\nTop=1\nTop=2\n[Other]\nx=y\n[Form2]\nLeft=-8\n");
    FakeWindow dialog;
    dialog.top = -20;
    dialog.left = 40000;
    SaveSettingDialogSettings(dialog, run_);
    EXPECT_EQ(FileBytes(path_), "; by "
                                "hand\r\n[Form1]\r\nTop=1\r\nTop=2\r\n\r\n[Other]\r\nx=y\r\n\r\n[Form2]"
                                "\r\nLeft=40000\r\nTop=-20\r\n");
}

// What "開始" and a check-box switch save is what a close saves, at once: a program killed after
// them keeps the rows.
class SettingsStepsTestSavedAtOnce : public SettingsStepsTest {
protected:
    void SetUp() override {
        SettingsStepsTest::SetUp();
        dialog_.top = 180;
        dialog_.left = 420;
        window_.top = 200;
        window_.left = 300;
        window_.targets.fill(45366.25);
        window_.targets[2] = 45366.75;
        window_.checked[2] = true;
    }
    // What the close writes to the file `before`, the dialog's position first when `dialog` is set.
    std::string ClosedFile(std::string_view before, const FakeWindow* withDialog) {
        const std::string other = folder_ / "other.ini";
        PutFile(other, before);
        // The same run but for its file.
        RunContext elsewhere{.clock = run_.clock,
                             .settingsFile = RunSettingsFile(other),
                             .settingsRecord = run_.settingsRecord,
                             .errors = ErrorReporting(&test_run::UnexpectedErrorDialog)};
        if (withDialog)
            SaveSettingDialogSettings(*withDialog, elsewhere);
        SaveMainWindowSettings(window_, elsewhere);
        return FileBytes(other);
    }

    FakeWindow dialog_;
    FakeWindow window_;
};

struct StartCase {
    const char* name;
    std::optional<std::string_view> before; // the file before "開始", if there is one
    std::string_view saved;                 // what "開始" leaves
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

const StartCase kStartCases[] = {
    {"NoFile", std::nullopt,
     "[Form2]\r\nTop=180\r\nLeft=420\r\n\r\n"
     "[Form1]\r\nTop=200\r\nLeft=300\r\n\r\n"
     "[SetTime]\r\n0=45366.25\r\n1=45366.25\r\n2=45366.75\r\n3=45366.25\r\n"
     "4=45366.25\r\n5=45366.25\r\n6=45366.25\r\n\r\n"
     "[TimerEn]\r\n1=0\r\n2=0\r\n3=1\r\n4=0\r\n5=0\r\n6=0\r\n7=0\r\n"},
    {"TheUsersOwnFile", "; mine\r\n[TimerEn]\r\n3=0\r\n",
     "; mine\r\n[TimerEn]\r\n3=1\r\n1=0\r\n2=0\r\n4=0\r\n5=0\r\n6=0\r\n7=0\r\n\r\n"
     "[Form2]\r\nTop=180\r\nLeft=420\r\n\r\n"
     "[Form1]\r\nTop=200\r\nLeft=300\r\n\r\n"
     "[SetTime]\r\n0=45366.25\r\n1=45366.25\r\n2=45366.75\r\n3=45366.25\r\n"
     "4=45366.25\r\n5=45366.25\r\n6=45366.25\r\n"},
};

class SettingsStepsTestStart : public SettingsStepsTestSavedAtOnce,
                               public testing::WithParamInterface<StartCase> {};

TEST_P(SettingsStepsTestStart, WritesTheDialogThenWhatTheCloseWrites) {
    const StartCase& c = GetParam();
    if (c.before)
        PutFile(path_, *c.before);
    SaveRowStarted(dialog_, window_, 3, run_);
    EXPECT_EQ(FileBytes(path_), c.saved);
    // The close that follows changes no byte.
    SaveMainWindowSettings(window_, run_);
    EXPECT_EQ(FileBytes(path_), c.saved);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsStepsTestStart, testing::ValuesIn(kStartCases),
                         quorvel::test_rows::RowName());

TEST_F(SettingsStepsTestSavedAtOnce, StartWithoutAFileWritesTheSectionsInTheOrderOfTheirFirstWrites) {
    SaveRowStarted(dialog_, window_, 3, run_);
    EXPECT_EQ(FileBytes(path_).find("[Form2]"), 0u);
    EXPECT_LT(FileBytes(path_).find("[Form1]"), FileBytes(path_).find("[SetTime]"));
    EXPECT_LT(FileBytes(path_).find("[SetTime]"), FileBytes(path_).find("[TimerEn]"));
    // A dialog that shows no row still saves its position and the main window.
    std::filesystem::remove(path_);
    SaveRowStarted(dialog_, window_, 0, run_);
    EXPECT_EQ(FileBytes(path_), ClosedFile("", &dialog_));
}

// A switch writes what the close writes; the first save of a new file is then the main window's, and
// a later "開始" adds the dialog's section at the end.
TEST_F(SettingsStepsTestSavedAtOnce, ASwitchWritesWhatTheCloseWrites) {
    window_.checked[4] = true;
    SaveRowSwitched(window_, 5, run_);
    EXPECT_EQ(FileBytes(path_), ClosedFile("", nullptr));
    EXPECT_NE(FileBytes(path_).find("[TimerEn]\r\n1=0\r\n2=0\r\n3=1\r\n4=0\r\n5=1\r\n"), std::string::npos);
    window_.checked[4] = false;
    SaveRowSwitched(window_, 5, run_);
    EXPECT_NE(FileBytes(path_).find("5=0\r\n"), std::string::npos);
    SaveRowStarted(dialog_, window_, 3, run_);
    EXPECT_EQ(FileBytes(path_).find("[Form1]"), 0u);
    EXPECT_EQ(FileBytes(path_).substr(FileBytes(path_).find("[Form2]")),
              "[Form2]\r\nTop=180\r\nLeft=420\r\n");
}

// Loading the file assigns the stored states, which runs the rows' handlers as a switch would; it
// writes nothing.
TEST_F(SettingsStepsTestSavedAtOnce, LoadingTheStatesWritesNothing) {
    const std::string stored = "[TimerEn]\n1=1\n3=1\n7=1\n";
    PutFile(path_, stored);
    FakeWindow loaded;
    LoadMainWindowSettings(loaded, run_);
    EXPECT_EQ(loaded.log.back(), "7=on");
    EXPECT_EQ(FileBytes(path_), stored);
}

// A save that fails reports it to the handler's caller (the error dialog); "開始" that could not save
// the dialog's position has not saved the rows either, and the row is saved by the next save.
TEST_F(SettingsStepsTestSavedAtOnce, AFailedSaveThrowsAndTheNextSaveWritesTheRow) {
    std::filesystem::create_directory(path_);
    EXPECT_THROW(SaveRowStarted(dialog_, window_, 3, run_), SettingsError);
    EXPECT_THROW(SaveRowSwitched(window_, 5, run_), SettingsError);
    std::filesystem::remove(path_);
    SaveRowSwitched(window_, 5, run_);
    EXPECT_EQ(FileBytes(path_), ClosedFile("", nullptr));
}

// Where the window system does not tell windows' positions (they read as 0,0), every save keeps the
// stored ones and writes the rest; without a stored position none is written.
class SettingsStepsTestUnknownPosition : public SettingsStepsTestSavedAtOnce {
protected:
    void SetUp() override {
        SettingsStepsTestSavedAtOnce::SetUp();
        dialog_ = window_ = FakeWindow();
        dialog_.positionKnown = window_.positionKnown = false;
        window_.checked[1] = true;
    }
};

struct SaveCase {
    const char* name;
    void (*save)(FakeWindow& dialog, FakeWindow& window, RunContext& run);
};

void PrintTo(const SaveCase& c, std::ostream* out) {
    *out << c.name;
}

const SaveCase kSaveCases[] = {
    {"Close", [](FakeWindow&, FakeWindow& window, RunContext& run) { SaveMainWindowSettings(window, run); }},
    {"Start",
     [](FakeWindow& dialog, FakeWindow& window, RunContext& run) { SaveRowStarted(dialog, window, 2, run); }},
    {"Switch", [](FakeWindow&, FakeWindow& window, RunContext& run) { SaveRowSwitched(window, 2, run); }},
};

class SettingsStepsTestUnknownPositionSave : public SettingsStepsTestUnknownPosition,
                                             public testing::WithParamInterface<SaveCase> {};

TEST_P(SettingsStepsTestUnknownPositionSave, NeverWritesThePosition) {
    const std::string stored = "[Form1]\r\nTop=200\r\nLeft=300\r\n\r\n[Form2]\r\nTop=180\r\nLeft=420\r\n";
    const auto save = [&] { GetParam().save(dialog_, window_, run_); };
    PutFile(path_, stored);
    save();
    EXPECT_EQ(FileBytes(path_).find(stored.substr(0, stored.find("[Form2]"))), 0u);
    EXPECT_NE(FileBytes(path_).find("[Form2]\r\nTop=180\r\nLeft=420\r\n"), std::string::npos);
    EXPECT_NE(FileBytes(path_).find("[TimerEn]\r\n1=0\r\n2=1\r\n"), std::string::npos);
    std::filesystem::remove(path_);
    save();
    EXPECT_EQ(FileBytes(path_).find("Top="), std::string::npos);
    EXPECT_EQ(FileBytes(path_).find("[SetTime]"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsStepsTestUnknownPositionSave, testing::ValuesIn(kSaveCases),
                         quorvel::test_rows::RowName());

TEST_F(SettingsStepsTestUnknownPosition, TheDialogsPositionAloneWritesNoFile) {
    SaveSettingDialogSettings(dialog_, run_);
    EXPECT_FALSE(FileExists());
}

TEST_F(SettingsStepsTest, ASaveThatCannotWriteFailsWithTheFilesMessage) {
    std::filesystem::create_directory(path_);
    FakeWindow window;
    try {
        SaveMainWindowSettings(window, run_);
        FAIL() << "no error";
    } catch (const SettingsError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to create file \"" + path_ + "\"");
    }
    EXPECT_THROW(SaveSettingDialogSettings(window, run_), SettingsError);
    // A folder at the path reads as no file.
    LoadMainWindowSettings(window, run_);
    EXPECT_EQ(window.top, 112);
}

// The settings file made unreadable for a while, as a backup or a virus scanner does by holding it
// locked (Windows), or as anything that stands at its path for a moment does (here a FIFO, which the
// program refuses at once, even as root).
class Unreadable {
public:
    explicit Unreadable(const std::string& path)
        : path_(path) {
#ifdef _WIN32
        const std::u8string u8(path.begin(), path.end());
        lock_ = CreateFileW(std::filesystem::path(u8).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
        EXPECT_NE(lock_, INVALID_HANDLE_VALUE);
#else
        std::filesystem::rename(path_, path_ + ".aside");
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
#endif
    }
    ~Unreadable() {
        Release();
    }

    void Release() {
#ifdef _WIN32
        if (lock_ != INVALID_HANDLE_VALUE)
            CloseHandle(lock_);
        lock_ = INVALID_HANDLE_VALUE;
#else
        if (std::filesystem::exists(path_ + ".aside"))
            std::filesystem::rename(path_ + ".aside", path_);
#endif
    }

private:
    std::string path_;
#ifdef _WIN32
    HANDLE lock_ = INVALID_HANDLE_VALUE;
#endif
};

constexpr std::string_view kStored = "[Form1]\r\nTop=200\r\nLeft=300\r\n\r\n"
                                     "[SetTime]\r\n0=45000.1\r\n1=45000.2\r\n2=45000.3\r\n3=45000.4\r\n"
                                     "4=45000.5\r\n5=45000.6\r\n6=45000.7\r\n\r\n"
                                     "[TimerEn]\r\n1=1\r\n2=1\r\n3=0\r\n4=1\r\n5=0\r\n6=1\r\n7=1\r\n\r\n"
                                     "[Form2]\r\nTop=180\r\nLeft=420\r\n";

// After a start-up that could not read the file, the windows show their defaults, and the saves
// write only what the user set since: the file keeps every other stored value.
TEST_F(SettingsStepsTest, AfterAStartUpThatCouldNotReadTheFileSavesWriteOnlyWhatTheUserSet) {
    PutFile(path_, kStored);
    FakeWindow window;
    FakeWindow dialog;
    {
        Unreadable locked(path_);
        for (auto load : {std::function<void()>([&] { LoadMainWindowSettings(window, run_); }),
                          std::function<void()>([&] { LoadSettingDialogSettings(dialog, run_); })}) {
            try {
                load();
                ADD_FAILURE() << "no error";
            } catch (const SettingsError& error) {
                EXPECT_EQ(std::string(error.what()), "Unable to open file \"" + path_ + "\"");
            }
        }
        EXPECT_TRUE(window.log.empty());
        EXPECT_TRUE(dialog.log.empty());
        // As the windows' designs place them.
        window.top = kMainWindowDesignPosition.top;
        window.left = kMainWindowDesignPosition.left;
        dialog.top = kSettingDialogDesignPosition.top;
        dialog.left = kSettingDialogDesignPosition.left;

        // Nothing set yet: neither a close nor "開始" touches the file, readable or not.
        SaveMainWindowSettings(window, run_);
        SaveSettingDialogSettings(dialog, run_);
    }
    EXPECT_EQ(FileBytes(path_), kStored);

    // Row 3 started with "開始" (the dialog not moved): its target and state are saved at once, and
    // nothing else.
    window.targets[2] = 45366.75;
    window.checked[2] = true;
    SaveRowStarted(dialog, window, 3, run_);
    std::string expected(kStored);
    expected.replace(expected.find("2=45000.3"), 9, "2=45366.75");
    expected.replace(expected.find("3=0"), 3, "3=1");
    EXPECT_EQ(FileBytes(path_), expected);

    // Row 5 switched on, row 6 switched on and off, row 7 started and then switched off.
    window.checked[4] = true;
    SaveRowSwitched(window, 5, run_);
    for (bool on : {true, false}) {
        window.checked[5] = on;
        SaveRowSwitched(window, 6, run_);
    }
    window.targets[6] = 45366.5;
    window.checked[6] = true;
    SaveRowStarted(dialog, window, 7, run_);
    window.checked[6] = false;
    SaveRowSwitched(window, 7, run_);
    const std::string set = "[Form1]\r\nTop=200\r\nLeft=300\r\n\r\n"
                            "[SetTime]\r\n0=45000.1\r\n1=45000.2\r\n2=45366.75\r\n3=45000.4\r\n"
                            "4=45000.5\r\n5=45000.6\r\n6=45366.5\r\n\r\n"
                            "[TimerEn]\r\n1=1\r\n2=1\r\n3=1\r\n4=1\r\n5=1\r\n6=0\r\n7=0\r\n\r\n"
                            "[Form2]\r\nTop=180\r\nLeft=420\r\n";
    EXPECT_EQ(FileBytes(path_), set);
    // The close finds it all saved.
    SaveMainWindowSettings(window, run_);
    EXPECT_EQ(FileBytes(path_), set);

    // Windows the user moved write their positions.
    window.left = 10;
    dialog.top = -5;
    SaveMainWindowSettings(window, run_);
    SaveSettingDialogSettings(dialog, run_);
    EXPECT_EQ(FileBytes(path_).find("[Form1]\r\nTop=112\r\nLeft=10\r\n"), 0u);
    EXPECT_NE(FileBytes(path_).find("[Form2]\r\nTop=-5\r\nLeft=65\r\n"), std::string::npos);

    // The next creation that reads the file saves everything again.
    FakeWindow next;
    LoadMainWindowSettings(next, run_);
    next.checked.fill(false);
    SaveMainWindowSettings(next, run_);
    EXPECT_NE(FileBytes(path_).find("[TimerEn]\r\n1=0\r\n2=0\r\n3=0\r\n4=0\r\n5=0\r\n6=0\r\n7=0\r\n"),
              std::string::npos);
}

// Unread, the file may hold a position for the dialog: the dialog stays where its design puts it.
TEST_F(SettingsStepsTest, AFileThatCouldNotBeReadMayHoldADialogPosition) {
    PutFile(path_, "[Form1]\r\nTop=20\r\nLeft=40\r\n");
    run_.settingsRecord.dialogPositionMissing = true;
    Unreadable locked(path_);
    FakeWindow dialog;
    EXPECT_THROW(LoadSettingDialogSettings(dialog, run_), SettingsError);
    EXPECT_FALSE(run_.settingsRecord.dialogPositionMissing);
}

// A close that has something to write still reports a file that cannot be read.
TEST_F(SettingsStepsTest, AfterAStartUpThatCouldNotReadTheFileASaveStillReportsIt) {
    PutFile(path_, kStored);
    Unreadable locked(path_);
    FakeWindow window;
    EXPECT_THROW(LoadMainWindowSettings(window, run_), SettingsError);
    EXPECT_THROW(SaveRowSwitched(window, 1, run_), SettingsError);
    EXPECT_THROW(SaveMainWindowSettings(window, run_), SettingsError);
    locked.Release();
    EXPECT_EQ(FileBytes(path_), kStored);
}

// Files as a user may have edited them, and no file.
struct HandEditedCase {
    const char* name;
    std::optional<std::string_view> file;
};

void PrintTo(const HandEditedCase& c, std::ostream* out) {
    *out << c.name;
}

const HandEditedCase kHandEditedCases[] = {
    {"NoFile", std::nullopt},
    {"AnEmptyFile", ""},
    {"AByteOrderMarkAndLfLineEnds", "\xEF\xBB\xBF[Form1]\nTop=1\n[TimerEn]\n3=0\n"},
    {"OnlyAByteOrderMark", "\xEF\xBB\xBF"},
    {"CommentsAndCrLineEnds", "; mine\r[form1]\r; moved by hand\rtop = 5 \r\r[SetTime]\r0='45000.5'\r"},
    {"MixedLineEndsWithoutAFinalOne", "[SetTime]\n\r0=1\r\n\n6=2"},
    {"Duplicates", "[Form1]\r\nTop=1\r\nTop=2\r\n[Form1]\r\nLeft=3\r\n[TimerEn]\r\n1=1\r\n1=0\r\n"},
    {"ASectionNamedByACommentFurtherDown", "[Form2]\n[;x]\nTop=1\n[Form1]\n[; y ]\nLeft=2\n"},
    {"ALeadingCommentBlock", "  ; by hand\r\nnote\r\nx = 1\r\n\r\n[Form1]\r\nTop=1\r\n"},
};

const SaveCase kActions[] = {
    {"Close", [](FakeWindow&, FakeWindow& window, RunContext& run) { SaveMainWindowSettings(window, run); }},
    {"Start",
     [](FakeWindow& dialog, FakeWindow& window, RunContext& run) { SaveRowStarted(dialog, window, 3, run); }},
    {"Switch", [](FakeWindow&, FakeWindow& window, RunContext& run) { SaveRowSwitched(window, 3, run); }},
};

class SettingsStepsTestOneRewrite : public SettingsStepsTestSavedAtOnce,
                                    public testing::WithParamInterface<HandEditedCase> {
protected:
    // What the action's save leaves in the file `before` when each value is written, and the file
    // rewritten, one after the other: the dialog's two, for "開始", then the main window's sixteen.
    std::string RewrittenValueByValue(const SaveCase& action) {
        const std::string other = folder_ / "other.ini";
        std::filesystem::remove(other);
        if (GetParam().file)
            PutFile(other, *GetParam().file);
        SettingsDocument ini = OpenDocument(other);
        if (std::string_view(action.name) == "Start") {
            ini.WriteInteger("Form2", "Top", dialog_.top);
            ini.WriteInteger("Form2", "Left", dialog_.left);
        }
        ini.WriteInteger("Form1", "Top", window_.top);
        ini.WriteInteger("Form1", "Left", window_.left);
        for (int k = 0; k < kRowCount; ++k)
            ini.WriteDateTime("SetTime", std::to_string(k), window_.targets[k], run_.formatSettings);
        for (int row = 1; row <= kRowCount; ++row)
            ini.WriteBool("TimerEn", std::to_string(row), window_.checked[row - 1]);
        return FileBytes(other);
    }
};

// Each action's one rewrite leaves the very bytes that a rewrite after each of its values left.
TEST_P(SettingsStepsTestOneRewrite, GivesTheBytesOfARewriteAfterEachValue) {
    for (const SaveCase& action : kActions) {
        SCOPED_TRACE(action.name);
        std::filesystem::remove(path_);
        if (GetParam().file)
            PutFile(path_, *GetParam().file);
        action.save(dialog_, window_, run_);
        EXPECT_EQ(FileBytes(path_), RewrittenValueByValue(action));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsStepsTestOneRewrite, testing::ValuesIn(kHandEditedCases),
                         quorvel::test_rows::RowName());

#ifndef _WIN32
// How often the file at a path is replaced (renamed onto) or rewritten in place (closed after it was
// changed), counted by the kernel's notifications on its folder. A save also opens the old file for
// writing without writing it, to test its permissions: that close alone counts for nothing.
class Replacements {
public:
    explicit Replacements(const std::string& path)
        : name_(std::filesystem::path(path).filename().string())
        , fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, std::filesystem::path(path).parent_path().c_str(),
                                      IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE),
                  0);
    }
    ~Replacements() { ::close(fd_); }
    Replacements(const Replacements&) = delete;
    Replacements& operator=(const Replacements&) = delete;

    // Those since the last call.
    int Count() {
        int count = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t length; (length = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && name_ == event->name) {
                    if ((event->mask & IN_MODIFY) != 0)
                        changed_ = true;
                    if ((event->mask & IN_MOVED_TO) != 0 || ((event->mask & IN_CLOSE_WRITE) != 0 && changed_))
                        ++count;
                    if ((event->mask & IN_CLOSE_WRITE) != 0)
                        changed_ = false;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    std::string name_;
    int fd_;
    bool changed_ = false;
};

// Each action replaces the file once: through a temporary file and a rename, and where the file has
// other names (hard links), which stay its names, by one rewrite in place.
TEST_F(SettingsStepsTestSavedAtOnce, EachActionReplacesTheFileOnce) {
    PutFile(path_, "; mine\n[TimerEn]\n3=0\n");
    for (const bool inPlace : {false, true}) {
        if (inPlace)
            std::filesystem::create_hard_link(path_, folder_ / "quorvel.ini.link");
        for (const SaveCase& action : kActions) {
            SCOPED_TRACE(std::string(action.name) + (inPlace ? " in place" : " by rename"));
            Replacements replacements(path_);
            action.save(dialog_, window_, run_);
            EXPECT_EQ(replacements.Count(), 1);
            EXPECT_EQ(std::filesystem::hard_link_count(path_), inPlace ? 2u : 1u);
        }
    }
    // A save with nothing to write replaces nothing.
    run_.settingsRecord.mainWindowUnread = true;
    window_.top = kMainWindowDesignPosition.top;
    window_.left = kMainWindowDesignPosition.left;
    run_.settingsRecord.targetSet = run_.settingsRecord.stateSet = {};
    Replacements replacements(path_);
    SaveMainWindowSettings(window_, run_);
    EXPECT_EQ(replacements.Count(), 0);
}

// A file size limit (RLIMIT_FSIZE) below what the save writes, for as long as it lives: the writes
// beyond it fail with EFBIG, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
};

// A save that fails writes nothing: the file keeps its old bytes, whole, with the message of the
// open or of the one rewrite, also where the first values would have fitted and a later one not.
struct FailureCase {
    const char* name;
    const char* message;
    bool withPath;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

const FailureCase kFailureCases[] = {
    {"Unreadable", "Unable to open file", true},
    {"AFolderInTheWay", "Unable to create file", true},
    {"NoRoomForTheLaterValues", "Stream write error", false},
};

class SettingsStepsTestFailure : public SettingsStepsTestSavedAtOnce,
                                 public testing::WithParamInterface<FailureCase> {};

TEST_P(SettingsStepsTestFailure, WritesNothingAndKeepsTheOldFile) {
    const FailureCase& c = GetParam();
    const std::string old = "[Other]\r\nx=1\r\n";
    for (const SaveCase& action : kActions) {
        SCOPED_TRACE(action.name);
        PutFile(path_, old);
        std::string error;
        if (std::string_view(c.name) == "Unreadable") {
            Unreadable locked(path_);
            error = test_files::ErrorOf([&] { action.save(dialog_, window_, run_); });
        } else if (std::string_view(c.name) == "AFolderInTheWay") {
            // The folder stands where the new file would go, as a file that may not be replaced.
            std::filesystem::remove(path_);
            std::filesystem::create_directory(path_);
            error = test_files::ErrorOf([&] { action.save(dialog_, window_, run_); });
            std::filesystem::remove(path_);
            PutFile(path_, old);
        } else {
            // Room for the first values' rewrites, not for all of them.
            FileSizeLimit limit(old.size() + 40);
            error = test_files::ErrorOf([&] { action.save(dialog_, window_, run_); });
        }
        EXPECT_EQ(error, c.withPath ? test_files::Message(c.message, path_) : c.message);
        EXPECT_EQ(FileBytes(path_), old);
        EXPECT_EQ(test_files::Entries(folder_.path()), std::vector<std::string>{"quorvel.ini"});
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsStepsTestFailure, testing::ValuesIn(kFailureCases),
                         quorvel::test_rows::RowName());

// Runs `action` in a child process, traced, and kills it with SIGKILL as it enters its `call`-th system
// call (counted from the action's start): whether the action ended before that; nothing where this
// system lets no process be traced.
std::optional<bool> EndsBeforeSystemCall(int call, const std::function<void()>& action) {
    constexpr int kUntraceable = 77;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(kUntraceable);
        ::raise(SIGSTOP);
        try {
            action();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
        return std::nullopt;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int entered = 0;
    bool entry = true;
    int signal = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
        signal = 0;
        if (::waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status))
            return true;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);
            continue;
        }
        if (entry && ++entered == call) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
        entry = !entry;
    }
}

// A kill at any system call of an action's save leaves the file old or new, all its values at once:
// by rename the old bytes or the new ones, in place every value of the old file or every one of the
// new.
TEST_F(SettingsStepsTestSavedAtOnce, AKillAtAnySystemCallOfASaveLeavesTheWholeFileOldOrNew) {
    const std::string old = "; mine\r\n[TimerEn]\r\n3=0\r\n5=1\r\n\r\n[Form1]\r\nTop=10\r\nLeft=20\r\n";
    const auto values = [this](const std::string& bytes) {
        const SettingsDocument document = SettingsDocument::Parse(bytes);
        std::string read = std::to_string(document.ReadInteger("Form1", "Top", -1)) + " " +
                           std::to_string(document.ReadInteger("Form1", "Left", -1)) + " " +
                           std::to_string(document.ReadInteger("Form2", "Top", -1));
        for (int k = 0; k < kRowCount; ++k)
            read += " " + std::to_string(
                              document.ReadDateTime("SetTime", std::to_string(k), -1, run_.formatSettings));
        for (int row = 1; row <= kRowCount; ++row)
            read += document.ReadBool("TimerEn", std::to_string(row), false) ? " on" : " off";
        return read;
    };
    for (const bool inPlace : {false, true}) {
        for (const SaveCase& action : kActions) {
            SCOPED_TRACE(std::string(action.name) + (inPlace ? " in place" : " by rename"));
            std::vector<std::string> killed;
            std::string saved;
            for (int call = 1; call < 2000; ++call) {
                std::filesystem::remove(folder_ / "quorvel.ini.link");
                PutFile(path_, old);
                if (inPlace)
                    std::filesystem::create_hard_link(path_, folder_ / "quorvel.ini.link");
                const std::optional<bool> ended =
                    EndsBeforeSystemCall(call, [&] { action.save(dialog_, window_, run_); });
                if (!ended)
                    GTEST_SKIP() << "no process may be traced here";
                if (*ended) {
                    saved = FileBytes(path_);
                    break;
                }
                killed.push_back(FileBytes(path_));
            }
            ASSERT_FALSE(saved.empty()) << "the save did not end within 2000 system calls";
            ASSERT_NE(saved, old);
            ASSERT_GT(killed.size(), 5u);
            for (std::size_t call = 0; call < killed.size(); ++call) {
                if (inPlace) {
                    EXPECT_TRUE(values(killed[call]) == values(old) || values(killed[call]) == values(saved))
                        << "killed at system call " << call + 1 << ": " << test_text::Quoted(killed[call]);
                } else {
                    EXPECT_TRUE(killed[call] == old || killed[call] == saved)
                        << "killed at system call " << call + 1 << ": " << test_text::Quoted(killed[call]);
                }
            }
            std::filesystem::remove(folder_ / "quorvel.ini.link");
        }
    }
}
#endif

} // namespace
} // namespace quorvel
