/*
 * Works the setting dialog as a user would, with clicks and keys, and reads the outcome from the
 * main window: the row's target, its check box and its label. The dialog is opened for a row
 * either by that row's button or by OpenSetting; its start button then sets the target from the
 * clock, switches the row on, hides the dialog and saves. Closing it or handing it to another row
 * does none of this for the row left behind. The placement tests write a settings file before the
 * windows are created, so they use a fixture of their own.
 */
#include "RowName.h"
#include "SettingsDocument.h"
#include "SpinEdit.h"
#include "WindowsTest.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QtTest/QTest>

#include <ostream>
#include <string>

namespace {

class SettingDialogTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        CreateWindows();
        Form1->show();
        hours_ = Find<TSpinEdit>(Form2, "SpinEdit1");
        minutes_ = Find<TSpinEdit>(Form2, "SpinEdit2");
        number_ = Find<QLabel>(Form2, "Label1");
        start_ = Find<QPushButton>(Form2, "Button1");
    }

    // Replaces a box's text as a user would: select all, then type (or paste) the new text.
    static void Enter(TSpinEdit* box, const QString& text, bool paste = false) {
        // Keys go to the inner line edit instead of a value being set, so the box's own handling
        // of text is what runs.
        QLineEdit* edit = box->findChild<QLineEdit*>();
        edit->setFocus();
        edit->selectAll();
        // Needed when the new text is empty: keyClicks then sends no keys, and without the
        // Backspace the Cleared case would leave the old text standing.
        QTest::keyClick(edit, Qt::Key_Backspace);
        if (paste) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(edit, text);
        }
    }

    TSpinEdit* hours_ = nullptr;
    TSpinEdit* minutes_ = nullptr;
    QLabel* number_ = nullptr;
    QPushButton* start_ = nullptr;
};

TEST_F(SettingDialogTest, StartsHiddenAsDesigned) {
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(Form2->windowTitle(), QStringLiteral("タイマー設定"));
    EXPECT_EQ(Form2->size(), QSize(263, 46));
    EXPECT_EQ(Form2->minimumSize(), Form2->maximumSize());
    EXPECT_EQ(Form2->Left(), 65);
    EXPECT_EQ(Form2->Top(), 15);

    EXPECT_EQ(number_->pos(), QPoint(8, 12));
    EXPECT_EQ(number_->text(), "1");
    EXPECT_EQ(number_->font().pixelSize(), 20);
    EXPECT_EQ(hours_->geometry(), QRect(32, 10, 50, 26));
    EXPECT_EQ(hours_->MaxValue(), 23);
    EXPECT_EQ(hours_->Value(), 0);
    EXPECT_EQ(minutes_->geometry(), QRect(120, 10, 50, 26));
    EXPECT_EQ(minutes_->MaxValue(), 59);
    EXPECT_EQ(Find<QLabel>(Form2, "Label2")->text(), QStringLiteral("時間"));
    EXPECT_EQ(Find<QLabel>(Form2, "Label2")->pos(), QPoint(88, 16));
    EXPECT_EQ(Find<QLabel>(Form2, "Label3")->text(), QStringLiteral("分"));
    EXPECT_EQ(Find<QLabel>(Form2, "Label3")->pos(), QPoint(176, 16));
    EXPECT_EQ(start_->geometry(), QRect(200, 10, 48, 25));
    EXPECT_EQ(start_->text(), QStringLiteral("開始"));

    std::vector<QString> order;
    // The line edits inside the spin boxes may be in the chain too; they are not direct children
    // of Form2, so the parent test keeps them out.
    for (QWidget* w = hours_; order.size() < 3; w = w->nextInFocusChain())
        if (w->parentWidget() == Form2 && (w->focusPolicy() & Qt::TabFocus))
            order.push_back(w->objectName());
    EXPECT_EQ(order, (std::vector<QString>{"SpinEdit1", "SpinEdit2", "Button1"}));

    // Shown, every label is as large as its text.
    Form2->OpenSetting(7);
    for (QLabel* label : Form2->findChildren<QLabel*>()) {
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
        EXPECT_GE(label->height(), label->sizeHint().height()) << label->objectName().toStdString();
    }
}

TEST_F(SettingDialogTest, StartSetsTheTargetFromNowAndSwitchesTheRowOn) {
    QTest::mouseClick(Form1->Button(3), Qt::LeftButton);
    ASSERT_TRUE(Form2->isVisible());
    EXPECT_EQ(number_->text(), "3");

    Enter(hours_, "1");
    Enter(minutes_, "30");
    QTest::mouseClick(start_, Qt::LeftButton);

    // 1/24 + 30/1440 = 0.0625 day. EXPECT_EQ compares exactly, and adding doubles in another order
    // can change the last bit, so the grouping matters: hours plus clock first, then minutes.
    EXPECT_EQ(Form1->SetTime[2], (1 / 24.0 + kStart) + 30 / 1440.0);
    EXPECT_NEAR(Form1->SetTime[2], kStart + 0.0625, 1e-10);
    EXPECT_TRUE(Form1->CheckBox(3)->isChecked());
    EXPECT_TRUE(Form1->Label(3)->isEnabled());
    EXPECT_FALSE(Form2->isVisible());
    for (int row : {1, 2, 4, 5, 6, 7})
        EXPECT_FALSE(Form1->CheckBox(row)->isChecked()) << row;
    EXPECT_TRUE(errors_.empty());

    Form1->Timer1Timer();
    EXPECT_EQ(Form1->Label(3)->text(), "01:30");
    EXPECT_EQ(FontColor(Form1->Label(3)), kBlue);
}

struct EntryCase {
    const char* name;
    QString hoursText;
    QString minutesText;
    bool paste;
    double hours;
    double minutes;
};

// GoogleTest looks this up through the type's own namespace, so it has to stay beside EntryCase.
void PrintTo(const EntryCase& c, std::ostream* out) {
    *out << (c.paste ? "pasted " : "typed ") << '"' << c.hoursText.toStdString() << "\" and \""
         << c.minutesText.toStdString() << '"';
}

// Numbers are limited to 0..23 and 0..59: 99 gives 23, 75 gives 59, -5 gives 0. Halves go to the
// even neighbour, 2.5 to 2 and 3.5 to 4. Text that is no number leaves the last value in force:
// the 7 the test enters first for the hours, and 0 for the minutes.
const EntryCase kEntryCases[] = {
    {"TooManyHours", "99", "75", false, 23, 59},
    {"Negative", "-5", "-0", false, 0, 0},
    {"Cleared", "", "", false, 7, 0},
    {"PastedFractions", "2.5", "3.5", true, 2, 4},
    {"PastedWords", "nan", "abc", true, 7, 0},
};

class SettingDialogTestEntry : public SettingDialogTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(SettingDialogTestEntry, TheBoxesKeepTheirTextAndGiveALimitedValue) {
    const EntryCase& c = GetParam();
    Form2->OpenSetting(5);
    Enter(hours_, "7");
    Enter(hours_, c.hoursText, c.paste);
    Enter(minutes_, c.minutesText, c.paste);
    EXPECT_EQ(hours_->text(), c.hoursText);
    EXPECT_EQ(minutes_->text(), c.minutesText);

    QTest::mouseClick(start_, Qt::LeftButton);
    EXPECT_EQ(Form1->SetTime[4], (c.hours / 24.0 + kStart) + c.minutes / 1440.0);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingDialogTestEntry, ::testing::ValuesIn(kEntryCases),
                         quorvel::test_rows::RowName());

TEST_F(SettingDialogTest, SetForAnotherRowHandsTheOpenDialogOver) {
    Form2->OpenSetting(2);
    Enter(hours_, "5");
    const QPoint place = Form2->pos();

    QTest::mouseClick(Form1->Button(5), Qt::LeftButton);
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_EQ(Form2->pos(), place);
    EXPECT_EQ(number_->text(), "5");
    // Value and text are checked separately because a box can show text that differs from its
    // value. The 5 typed for row 2 is dropped.
    EXPECT_EQ(hours_->Value(), 0);
    EXPECT_EQ(hours_->text(), "0");
    EXPECT_FALSE(Form1->CheckBox(2)->isChecked());
    EXPECT_FALSE(Form1->CheckBox(5)->isChecked());
    EXPECT_FALSE(IniExists());
}

TEST_F(SettingDialogTest, StartOnARowThatIsOnOnlyReplacesItsTarget) {
    Form1->CheckBox(4)->setChecked(true);
    // A marker: the row is already on, so checking its box again emits no toggled signal, and this
    // text stays until a tick redraws it.
    Form1->Label(4)->setText("07:07");
    Form2->OpenSetting(4);
    Enter(minutes_, "25");
    QTest::mouseClick(start_, Qt::LeftButton);
    EXPECT_EQ(Form1->SetTime[3], (0 / 24.0 + kStart) + 25 / 1440.0);
    EXPECT_TRUE(Form1->CheckBox(4)->isChecked());
    EXPECT_EQ(Form1->Label(4)->text(), "07:07");
}

TEST_F(SettingDialogTest, TheCloseBoxOnlyHidesTheDialog) {
    Form2->OpenSetting(6);
    Enter(hours_, "3");
    EXPECT_TRUE(Form2->close());
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_FALSE(Form1->CheckBox(6)->isChecked());
    // The 3 hours entered are lost: closing neither sets the target nor saves.
    EXPECT_EQ(Form1->SetTime[5], kStart);
    EXPECT_FALSE(IniExists());

    // "set" shows the same window again.
    QTest::mouseClick(Form1->Button(6), Qt::LeftButton);
    EXPECT_TRUE(Form2->isVisible());
}

// The dialog's stored position beside a main window stored at 40, 20, whose title bar the dialog's
// design position covers: a stored position is kept, even the design's own and even Top or Left alone;
// without one the dialog opens right of the main window. "開始" then writes where it stands.
struct PlacementCase {
    const char* name;
    // Raw INI text placed after the [Form1] section; empty means the file has no [Form2] section.
    const char* dialogSection;
    bool kept; // else right of the main window
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

// One stored key is enough to count as a stored position, and the other coordinate then comes from
// the design: Top=15 alone gives 65, 15, and so does Left=65 alone.
const PlacementCase kPlacementCases[] = {
    {"StoredAtTheDesign", "[Form2]\r\nTop=15\r\nLeft=65\r\n", true},
    {"TopAloneStored", "[Form2]\r\nTop=15\r\n", true},
    {"LeftAloneStored", "[Form2]\r\nLeft=65\r\n", true},
    {"NothingStored", "", false},
};

// Based on WindowsTest because SettingDialogTest creates the windows in SetUp, while here the
// settings file has to exist before CreateWindows.
class SettingDialogTestPlacement : public WindowsTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(SettingDialogTestPlacement, KeepsAStoredPositionAndClearsTheTitleBarWithout) {
    const PlacementCase& c = GetParam();
    WriteIni(std::string("[Form1]\r\nTop=20\r\nLeft=40\r\n\r\n") + c.dialogSection);
    CreateWindows();
    Form1->show();
    Form2->OpenSetting(1);
    ASSERT_EQ(QPoint(Form1->Left(), Form1->Top()), QPoint(40, 20));
    // Right of the main window's frame as the window system told it before the window was first shown:
    // as wide as its client area.
    const QPoint expected = c.kept ? QPoint(65, 15) : QPoint(40 + Form1->width(), 20);
    EXPECT_EQ(QPoint(Form2->Left(), Form2->Top()), expected);

    QTest::mouseClick(Find<QPushButton>(Form2, "Button1"), Qt::LeftButton);
    const auto written = quorvel::SettingsDocument::Parse(ReadIni());
    // The default of -1 matches neither expected position, so a key that was not written fails the
    // test.
    EXPECT_EQ(QPoint(written.ReadInteger("Form2", "Left", -1), written.ReadInteger("Form2", "Top", -1)),
              expected)
        << ReadIni();
    EXPECT_TRUE(errors_.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, SettingDialogTestPlacement, ::testing::ValuesIn(kPlacementCases),
                         quorvel::test_rows::RowName());

} // namespace
