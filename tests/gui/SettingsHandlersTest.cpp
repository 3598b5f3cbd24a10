#include "FormatSettings.h"
#include "NumberText.h"
#include "RowName.h"
#include "SpinEdit.h"
#include "WindowsTest.h"

#include <QLineEdit>
#include <QtTest/QTest>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using quorvel::DateTime;

DateTime At(int hour, int minute, int second, int millisecond) {
    return quorvel::EncodeDateTime({2024, 3, 15, hour, minute, second, millisecond});
}

class SettingsHandlersTest : public WindowsTest {
protected:
    // "開始" for a row with hours and minutes typed into the dialog.
    void StartRow(int row, const char* hours, const char* minutes) {
        Form2->OpenSetting(row);
        for (auto [name, text] : {std::pair{"SpinEdit1", hours}, std::pair{"SpinEdit2", minutes}}) {
            QLineEdit* edit = Find<TSpinEdit>(Form2, name)->findChild<QLineEdit*>();
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        QTest::mouseClick(Find<QPushButton>(Form2, "Button1"), Qt::LeftButton);
    }
};

TEST_F(SettingsHandlersTest, StartingWithoutAFileUsesTheDefaultsAndCreatesNothing) {
    int readings = 0;
    clockReading_ = [&] { return kStart + ++readings * kSecond; };
    CreateWindows();
    EXPECT_EQ(Form1->Left(), 68);
    EXPECT_EQ(Form1->Top(), 112);
    EXPECT_EQ(Form2->Left(), 65);
    EXPECT_EQ(Form2->Top(), 15);
    // Each missing target gets a clock reading of its own, taken just before its key is read.
    for (int k = 0; k < TForm1::kRowCount; ++k)
        EXPECT_EQ(Form1->SetTime[k], kStart + (k + 1) * kSecond) << k;
    for (int row = 1; row <= TForm1::kRowCount; ++row)
        EXPECT_FALSE(Form1->CheckBox(row)->isChecked()) << row;
    EXPECT_FALSE(IniExists());
    EXPECT_TRUE(errors_.empty());
}

TEST_F(SettingsHandlersTest, StartingWithAFileRestoresPositionsTargetsAndStates) {
    WriteIni("[Form1]\r\nTop=200\r\nLeft=-8\r\n\r\n"
             "[SetTime]\r\n0=45366.5\r\n4=Nan\r\n\r\n"
             "[TimerEn]\r\n1=1\r\n2=0\r\n3=1\r\n5=1\r\n\r\n"
             "[Form2]\r\nTop=180\r\nLeft=420\r\n");
    CreateWindows();
    EXPECT_EQ(Form1->Top(), 200);
    EXPECT_EQ(Form1->Left(), -8);
    EXPECT_EQ(Form2->Top(), 180);
    EXPECT_EQ(Form2->Left(), 420);
    EXPECT_EQ(Form1->SetTime[0], 45366.5);
    EXPECT_EQ(Form1->SetTime[1], kStart);
    EXPECT_TRUE(std::isnan(Form1->SetTime[4]));

    const bool on[] = {true, false, true, false, true, false, false};
    for (int row = 1; row <= TForm1::kRowCount; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Form1->CheckBox(row)->isChecked(), on[row - 1]);
        // Rows stored as on show an enabled blue "00:00" until the first tick.
        EXPECT_EQ(Form1->Label(row)->isEnabled(), on[row - 1]);
        EXPECT_EQ(Form1->Label(row)->text(), "00:00");
        EXPECT_EQ(FontColor(Form1->Label(row)), kBlue);
    }
    EXPECT_TRUE(errors_.empty());
}

// A position that leaves no part of a window's title bar on a screen gives the window its design
// position; the file keeps what it holds until a close writes the window's real position.
TEST_F(SettingsHandlersTest, AWindowStoredOffEveryScreenOpensAtItsDesignPosition) {
    const std::string stored =
        "[Form1]\r\nTop=40000\r\nLeft=300\r\n\r\n[Form2]\r\nTop=180\r\nLeft=-25536\r\n";
    WriteIni(stored);
    CreateWindows();
    EXPECT_EQ(Form1->pos(), QPoint(68, 112));
    EXPECT_EQ(Form2->pos(), QPoint(65, 15));
    Form1->show();
    Form2->OpenSetting(1);
    EXPECT_EQ(Form1->pos(), QPoint(68, 112));
    EXPECT_EQ(Form2->pos(), QPoint(65, 15));
    EXPECT_EQ(ReadIni(), stored);

    EXPECT_TRUE(Form1->close());
    EXPECT_EQ(ReadIni().find("[Form1]\r\nTop=112\r\nLeft=68\r\n"), 0u);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(SettingsHandlersTest, AWindowPartlyOnAScreenStaysExactlyWhereItWas) {
    WriteIni("[Form1]\r\nTop=-5\r\nLeft=-100\r\n\r\n[Form2]\r\nTop=-10\r\nLeft=-200\r\n");
    CreateWindows();
    Form1->show();
    Form2->OpenSetting(1);
    EXPECT_EQ(Form1->pos(), QPoint(-100, -5));
    EXPECT_EQ(Form2->pos(), QPoint(-200, -10));
    EXPECT_TRUE(Form1->close());
    EXPECT_EQ(ReadIni().find("[Form1]\r\nTop=-5\r\nLeft=-100\r\n"), 0u);
}

struct StateCase {
    const char* name;
    Qt::WindowState state;
};

void PrintTo(const StateCase& c, std::ostream* out) {
    *out << "window state " << c.state;
}

const StateCase kStateCases[] = {
    {"Maximised", Qt::WindowMaximized},
    {"FullScreen", Qt::WindowFullScreen},
    {"Minimised", Qt::WindowMinimized},
};

class SettingsHandlersTestWindowState : public SettingsHandlersTest,
                                        public ::testing::WithParamInterface<StateCase> {};

TEST_P(SettingsHandlersTestWindowState, SavesThePlaceTheWindowReturnsTo) {
    const Qt::WindowState state = GetParam().state;
    WriteIni("[Form1]\r\nTop=200\r\nLeft=300\r\n");
    CreateWindows();
    Form1->show();
    Form1->setWindowState(state);
    QCoreApplication::processEvents();
    ASSERT_TRUE(Form1->windowState() & state);
    if (state != Qt::WindowMinimized) {
        ASSERT_NE(Form1->pos(), QPoint(300, 200)) << "the platform did not move the window";
    }
    EXPECT_TRUE(Form1->close());
    EXPECT_EQ(ReadIni().find("[Form1]\r\nTop=200\r\nLeft=300\r\n"), 0u) << ReadIni();
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsHandlersTestWindowState, ::testing::ValuesIn(kStateCases),
                         quorvel::test_rows::RowName());

TEST_F(SettingsHandlersTest, AFirstRunWritesTheExpectedFile) {
    now_ = At(9, 12, 30, 500);
    CreateWindows();
    Form1->show();
    Form2->OpenSetting(1);
    Form2->move(420, 180);
    Form1->move(300, 200);

    now_ = At(9, 15, 7, 250);
    StartRow(1, "1", "30");
    // "開始" saves at once what the close saves, after the dialog's position.
    EXPECT_EQ(ReadIni(), "[Form2]\r\nTop=180\r\nLeft=420\r\n\r\n"
                         "[Form1]\r\nTop=200\r\nLeft=300\r\n\r\n"
                         "[SetTime]\r\n0=45366.4480005787\r\n1=45366.3836863426\r\n2=45366.3836863426\r\n"
                         "3=45366.3836863426\r\n4=45366.3836863426\r\n5=45366.3836863426\r\n"
                         "6=45366.3836863426\r\n\r\n"
                         "[TimerEn]\r\n1=1\r\n2=0\r\n3=0\r\n4=0\r\n5=0\r\n6=0\r\n7=0\r\n");

    now_ = At(9, 20, 41, 750);
    StartRow(3, "0", "25");
    const std::string expected = "[Form2]\r\nTop=180\r\nLeft=420\r\n\r\n"
                                 "[Form1]\r\nTop=200\r\nLeft=300\r\n\r\n"
                                 "[SetTime]\r\n0=45366.4480005787\r\n1=45366.3836863426\r\n"
                                 "2=45366.4067332176\r\n3=45366.3836863426\r\n4=45366.3836863426\r\n"
                                 "5=45366.3836863426\r\n6=45366.3836863426\r\n\r\n"
                                 "[TimerEn]\r\n1=1\r\n2=0\r\n3=1\r\n4=0\r\n5=0\r\n6=0\r\n7=0\r\n";
    EXPECT_EQ(ReadIni(), expected);
    EXPECT_TRUE(Form1->close());
    EXPECT_EQ(ReadIni(), expected);
    EXPECT_TRUE(errors_.empty());
}

// A check box switched by the user (a click, Space) saves what the close saves; the states assigned
// by loading the file and by "開始" save nothing more.
TEST_F(SettingsHandlersTest, AUsersSwitchSavesAtOnceAndLoadingSavesNothing) {
    const std::string stored = "[TimerEn]\r\n2=1\r\n3=1\r\n";
    WriteIni(stored);
    CreateWindows();
    Form1->show();
    ASSERT_TRUE(Form1->CheckBox(2)->isChecked());
    EXPECT_EQ(ReadIni(), stored);

    QTest::mouseClick(Form1->CheckBox(2), Qt::LeftButton);
    EXPECT_FALSE(Form1->Label(2)->isEnabled());
    const std::string closed = ReadIni();
    EXPECT_EQ(closed.find("[TimerEn]\r\n2=0\r\n3=1\r\n1=0\r\n4=0\r\n5=0\r\n6=0\r\n7=0\r\n\r\n"
                          "[Form1]\r\nTop=112\r\nLeft=68\r\n\r\n[SetTime]\r\n0="),
              0u)
        << closed;

    Form1->CheckBox(4)->setFocus();
    QTest::keyClick(Form1->CheckBox(4), Qt::Key_Space);
    EXPECT_NE(ReadIni().find("4=1\r\n"), std::string::npos);
    // A switch from code, as "開始" and loading make, is no switch of the user's.
    Form1->CheckBox(5)->setChecked(true);
    EXPECT_EQ(ReadIni().find("5=1"), std::string::npos);
    EXPECT_TRUE(errors_.empty());
}

// A switch whose save fails shows the error dialog, as a failed close does; the row stays switched
// and the close saves it.
TEST_F(SettingsHandlersTest, ASwitchThatCannotSaveReportsIt) {
    CreateWindows();
    Form1->show();
    std::filesystem::create_directory(iniPath_);
    QTest::mouseClick(Form1->CheckBox(6), Qt::LeftButton);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(
        errors_[0].startsWith(QString::fromStdString("Unable to create file \"" + iniPath_ + "\".\r\n")));
    EXPECT_TRUE(Form1->CheckBox(6)->isChecked());
    EXPECT_TRUE(Form1->Label(6)->isEnabled());
    std::filesystem::remove(iniPath_);
    EXPECT_TRUE(Form1->close());
    EXPECT_NE(ReadIni().find("6=1\r\n"), std::string::npos);
}

TEST_F(SettingsHandlersTest, AFailedCloseIsAbandonedAndALaterCloseSaves) {
    CreateWindows();
    Form1->show();
    std::filesystem::create_directory(iniPath_);

    EXPECT_FALSE(Form1->close());
    EXPECT_TRUE(Form1->isVisible());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(
        errors_[0].startsWith(QString::fromStdString("Unable to create file \"" + iniPath_ + "\".\r\n")));

    std::filesystem::remove(iniPath_);
    EXPECT_TRUE(Form1->close());
    EXPECT_NE(ReadIni().find("[TimerEn]"), std::string::npos);
}

// A settings file that start-up could not read (a FIFO stands at its path for a moment): the errors
// as always and the defaults shown, then the close writes what the user set meanwhile and nothing
// else, so that the file keeps its stored targets, states and positions.
TEST_F(SettingsHandlersTest, AfterAStartUpThatCouldNotReadTheFileTheCloseWritesOnlyWhatTheUserSet) {
    ASSERT_EQ(mkfifo(iniPath_.c_str(), 0600), 0);
    CreateWindows();
    Form1->show();
    ASSERT_EQ(errors_.size(), 2u);
    const QString refused = QString::fromStdString("Unable to open file \"" + iniPath_ + "\".\r\n");
    EXPECT_TRUE(errors_[0].startsWith(refused) && errors_[1].startsWith(refused));
    EXPECT_EQ(Form1->pos(), QPoint(68, 112));

    std::filesystem::remove(iniPath_);
    const std::string stored = "[Form1]\r\nTop=200\r\nLeft=300\r\n\r\n"
                               "[SetTime]\r\n0=45000.1\r\n1=45000.2\r\n2=45000.3\r\n\r\n"
                               "[TimerEn]\r\n1=1\r\n2=0\r\n3=1\r\n5=0\r\n\r\n"
                               "[Form2]\r\nTop=180\r\nLeft=420\r\n";
    WriteIni(stored);

    now_ = At(10, 0, 0, 0);
    StartRow(2, "1", "0");
    // Row 2 is saved at once, the dialog's position not (the dialog was not moved).
    const std::string target = quorvel::DecimalText(1.0 / 24 + now_, run_.formatSettings);
    const std::string started = "[Form1]\r\nTop=200\r\nLeft=300\r\n\r\n"
                                "[SetTime]\r\n0=45000.1\r\n1=" +
                                target +
                                "\r\n2=45000.3\r\n\r\n"
                                "[TimerEn]\r\n1=1\r\n2=1\r\n3=1\r\n5=0\r\n\r\n"
                                "[Form2]\r\nTop=180\r\nLeft=420\r\n";
    EXPECT_EQ(ReadIni(), started);
    QTest::mouseClick(Form1->CheckBox(5), Qt::LeftButton);
    std::string switched = started;
    switched.replace(switched.find("5=0"), 3, "5=1");
    EXPECT_EQ(ReadIni(), switched);
    EXPECT_TRUE(Form1->close());
    EXPECT_EQ(ReadIni(), switched);
    EXPECT_EQ(errors_.size(), 2u);
}

// The file may be read but not written by the user: as root the scenario runs in a child process that
// becomes "nobody" (in a folder it could write, so only the file's own permission refuses), otherwise
// the file is made read-only.
TEST_F(SettingsHandlersTest, AReadOnlyFileIsReadButNeverReplaced) {
    const std::string stored = "[Form1]\r\nTop=200\r\nLeft=300\r\n\r\n[TimerEn]\r\n2=1\r\n";
    WriteIni(stored);
    chmod(iniPath_.c_str(), 0444);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (geteuid() == 0 && (chmod(folder_.path().toLocal8Bit().constData(), 0777) != 0 ||
                               setgid(65534) != 0 || setuid(65534) != 0))
            std::_Exit(2);
        CreateWindows();
        Form1->show();
        bool ok = Form1->Top() == 200 && Form1->CheckBox(2)->isChecked();

        // The row is set and the dialog hidden before the file is refused.
        StartRow(4, "2", "0");
        const QString refused = QString::fromStdString("Unable to create file \"" + iniPath_ + "\".\r\n");
        ok = ok && Form1->CheckBox(4)->isChecked() && !Form2->isVisible() && errors_.size() == 1 &&
             errors_.back().startsWith(refused);

        ok = ok && !Form1->close() && Form1->isVisible() && errors_.size() == 2 &&
             errors_.back().startsWith(refused);
        std::_Exit(ok && ReadIni() == stored ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadIni(), stored);
    std::filesystem::permissions(folder_.path().toStdString(), std::filesystem::perms::owner_all);
}

// Wayland keeps windows' places to itself, so there the saves leave the stored positions alone.
struct PlatformCase {
    const char* name;
    const char* platform;
    bool known;
};

void PrintTo(const PlatformCase& c, std::ostream* out) {
    *out << c.platform;
}

const PlatformCase kPlatformCases[] = {
    {"Xcb", "xcb", true},          {"Offscreen", "offscreen", true},     {"Windows", "windows", true},
    {"Wayland", "wayland", false}, {"WaylandEgl", "wayland-egl", false},
};

class SettingsHandlersTestPlatform : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(SettingsHandlersTestPlatform, OnlyWaylandDoesNotTellWindowPositions) {
    EXPECT_EQ(TForm::PlatformTellsPositions(QString::fromLatin1(GetParam().platform)), GetParam().known);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsHandlersTestPlatform, ::testing::ValuesIn(kPlatformCases),
                         quorvel::test_rows::RowName());

TEST_F(SettingsHandlersTest, ThisPlatformTellsWindowPositions) {
    EXPECT_TRUE(TForm::PositionKnown());
}

// A run's separators come from the user's locale; the test sets it as a user would, for a run under
// each of two locales.
class SettingsHandlersTestRegional : public SettingsHandlersTest {
protected:
    static quorvel::TFormatSettings LoadedUnder(const char* locale) {
        const char* before = std::getenv("LC_ALL");
        const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
        setenv("LC_ALL", locale, 1);
        const quorvel::TFormatSettings settings = quorvel::LoadRegionalSettings();
        if (saved)
            setenv("LC_ALL", saved->c_str(), 1);
        else
            unsetenv("LC_ALL");
        return settings;
    }

    quorvel::RunContext german_ = RunWith(LoadedUnder("de_DE.UTF-8"));
    quorvel::RunContext plain_ = RunWith(LoadedUnder("C"));
};

TEST_F(SettingsHandlersTestRegional, TargetsWrittenUnderOneDecimalSeparatorFallBackUnderAnother) {
    ASSERT_EQ(german_.formatSettings.DecimalSeparator, ',') << "the de_DE.UTF-8 locale is not generated";
    WriteIni("[SetTime]\r\n0=45366,5\r\n1=45366\r\n2=45366.5\r\n");
    CreateWindows(german_);
    EXPECT_EQ(Form1->SetTime[0], 45366.5);
    EXPECT_EQ(Form1->SetTime[1], 45366);
    EXPECT_EQ(Form1->SetTime[2], kStart);
    EXPECT_TRUE(Form1->close());
    EXPECT_NE(ReadIni().find("0=45366,5\r\n1=45366\r\n2=45366,3836863426\r\n"), std::string::npos);
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;

    now_ = kStart + 1;
    CreateWindows(plain_);
    EXPECT_EQ(Form1->SetTime[0], kStart + 1);
    EXPECT_EQ(Form1->SetTime[1], 45366);
    EXPECT_EQ(Form1->SetTime[2], kStart + 1);
}

} // namespace
