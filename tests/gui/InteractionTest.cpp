/*
 * These tests drive the main window and the setting dialog together, through clicks, keys, timers
 * and a real event loop. Each one calls CreateWindows first, except where the settings file must
 * be broken before the windows read it. Results are read from the widgets, the ini file and the
 * errors_ list. Time comes from now_, so a test moves the clock by assignment instead of waiting.
 */
#include "WindowsTest.h"

#include <QTimer>
#include <QtTest/QTest>

#include <filesystem>

namespace {

class InteractionTest : public WindowsTest {};

TEST_F(InteractionTest, ClosingTheMainWindowWhileTheDialogIsVisibleEndsTheEventLoop) {
    CreateWindows();
    Form1->show();
    Form2->OpenSetting(2);
    ASSERT_TRUE(Form2->isVisible());
    int closes = 0;
    // Queued before exec(), so the close happens once the loop is running, with the dialog still
    // open.
    QTimer::singleShot(0, Form1, [&] {
        ++closes;
        Form1->close();
    });
    // Only a loop that the close failed to end gets here.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Exit code 99 makes exec() return something other than 0, so a loop that keeps running fails
    // the test after five seconds instead of hanging it.
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);

    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_NE(ReadIni().find("[TimerEn]"), std::string::npos);
    EXPECT_EQ(ReadIni().find("[Form2]"), std::string::npos);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(InteractionTest, AnUnreadableSettingsFileGivesOneErrorPerWindowThenDefaultsAndAWorkingProgram) {
    // A link to itself cannot be opened, whoever runs the test.
    std::filesystem::create_symlink("quorvel.ini", iniPath_);
    // The link must exist by now, because both errors are recorded while the windows are created.
    CreateWindows();
    ASSERT_EQ(errors_.size(), 2u);
    for (const QString& error : errors_)
        EXPECT_TRUE(error.startsWith(
            QStringLiteral("Unable to open file \"%1\".\r\n").arg(QString::fromStdString(iniPath_))))
            << error.toStdString();
    EXPECT_EQ(Form1->Left(), 68);
    EXPECT_EQ(Form1->Top(), 112);
    EXPECT_EQ(Form2->Left(), 65);
    EXPECT_EQ(Form2->Top(), 15);
    for (int row = 1; row <= TForm1::kRowCount; ++row) {
        EXPECT_FALSE(Form1->CheckBox(row)->isChecked()) << row;
        EXPECT_FALSE(Form1->Label(row)->isEnabled()) << row;
    }
    EXPECT_TRUE(Form1->Timer1.isActive());

    // The program works: a row is set through the dialog and counts down; the close saves once the
    // file can be written again.
    std::filesystem::remove(iniPath_);
    Form1->show();
    Form1->Button(4)->click();
    ASSERT_TRUE(Form2->isVisible());
    Find<QPushButton>(Form2, "Button1")->click();
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_TRUE(Form1->CheckBox(4)->isChecked());
    // Rows count from 1 but SetTime from 0, so row 4 is SetTime[3].
    EXPECT_EQ(Form1->SetTime[3], kStart);
    // now_ is 61 seconds past SetTime[3], which the label shows as one whole minute, "00:01". The
    // handler is called directly, so the test need not wait for Timer1 to fire.
    now_ = kStart + 61 * kSecond;
    Form1->Timer1Timer();
    EXPECT_EQ(Form1->Label(4)->text(), "00:01");
    EXPECT_TRUE(Form1->close());
    EXPECT_NE(ReadIni().find("[TimerEn]"), std::string::npos);
    // Still the two errors from startup: neither the dialog nor the save on close added one.
    EXPECT_EQ(errors_.size(), 2u);
}

TEST_F(InteractionTest, StartRunsTheRowsHandlerWhileTheDialogIsStillVisible) {
    CreateWindows();
    Form1->show();
    Form2->OpenSetting(3);
    // Holds one entry per toggle, so comparing it with {true} checks both that the box toggled
    // exactly once and that the dialog was visible at that moment.
    std::vector<bool> dialogVisible;
    QObject::connect(Form1->CheckBox(3), &QCheckBox::toggled, Form1,
                     [&] { dialogVisible.push_back(Form2->isVisible()); });
    Find<QPushButton>(Form2, "Button1")->click();
    EXPECT_EQ(dialogVisible, std::vector<bool>{true});
    EXPECT_TRUE(Form1->Label(3)->isEnabled());
    EXPECT_FALSE(Form2->isVisible());
}

// Counts the raises and activations of a window.
class RaiseAndActivation : public QObject {
public:
    int raised = 0;
    int activated = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange)
            ++raised;
        if (event->type() == QEvent::WindowActivate)
            ++activated;
        // Returning false lets the event go on to the watched window, so counting does not change
        // its behaviour.
        return false;
    }
};

TEST_F(InteractionTest, OpenSettingOnAVisibleDialogNeitherRaisesNorActivatesIt) {
    CreateWindows();
    Form1->show();
    Form2->OpenSetting(2);
    ASSERT_TRUE(Form2->isVisible());
    // The main window has to be active first; otherwise an unwanted activation of the dialog could
    // not be told from the state it was already in.
    Form1->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), Form1);

    RaiseAndActivation seen;
    // Installed only after the dialog was first opened, so the events of that opening are not
    // counted.
    Form2->installEventFilter(&seen);
    Form1->Button(5)->click();
    QCoreApplication::processEvents();
    // The label moving from row 2 to row 5 proves that the click reached the open dialog, so the
    // zero counts below mean something.
    EXPECT_EQ(Find<QLabel>(Form2, "Label1")->text(), "5");
    EXPECT_EQ(seen.raised, 0);
    EXPECT_EQ(seen.activated, 0);
    EXPECT_EQ(QApplication::activeWindow(), Form1);
    // The check above could only miss a raise that sends no event at all.
    Form2->raise();
    EXPECT_EQ(seen.raised, 1);
    Form2->removeEventFilter(&seen);
}

TEST_F(InteractionTest, SpaceOnAFocusedCheckBoxTogglesItLikeAClick) {
    CreateWindows();
    Form1->show();
    QCheckBox* box = Form1->CheckBox(6);
    int changes = 0;
    QObject::connect(box, &QCheckBox::toggled, Form1, [&] { ++changes; });
    box->setFocus();
    // keyClick sends a press and a release, which together make one toggle: changes goes to 1 here
    // and to 2 after the second key.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(Form1->Label(6)->isEnabled());
    EXPECT_EQ(changes, 1);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(Form1->Label(6)->isEnabled());
    // Unchecking also puts the row's text back to zero, besides disabling the label.
    EXPECT_EQ(Form1->Label(6)->text(), "00:00");
    EXPECT_EQ(changes, 2);
}

} // namespace
