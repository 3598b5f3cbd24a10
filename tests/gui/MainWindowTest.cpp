/*
 * Drives the main window by hand on a clock the tests control: they set targets and check boxes,
 * call Timer1Timer directly and read the labels back. Times are doubles counted in days, and the
 * tests move now_ themselves instead of waiting for real time to pass. Switching a row on enables
 * its label at once, but text and colour follow only at the next tick, so a test of a running row
 * needs the order target, check box, tick, check. Rows count from 1, SetTime from 0.
 */
#include "RowName.h"
#include "WindowsTest.h"

#include <QtTest/QTest>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

// Rows lie 40 pixels apart, but the third label sits one pixel lower (89, not 88) and the third
// check box one higher (89, not 90). The uneven numbers are part of the layout being checked.
constexpr int kLabelTop[] = {8, 48, 89, 128, 168, 208, 248};
constexpr int kCheckBoxTop[] = {10, 50, 89, 130, 170, 210, 250};
constexpr int kButtonTop[] = {12, 52, 92, 132, 172, 212, 252};

class MainWindowTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        CreateWindows();
    }

    // Switches a row on and puts a target relative to the clock into it.
    void StartRow(int row, double target) {
        // Stored as given, so callers pass an absolute time such as kStart + 90 * kSecond. The
        // label shows it only after a tick.
        Form1->SetTime[row - 1] = target;
        Form1->CheckBox(row)->setChecked(true);
    }
};

TEST_F(MainWindowTest, StartsAsDesigned) {
    EXPECT_EQ(Form1->windowTitle(), "Quorvel");
    EXPECT_EQ(Form1->size(), QSize(167, 283));
    EXPECT_EQ(Form1->Left(), 68);
    EXPECT_EQ(Form1->Top(), 112);
    EXPECT_TRUE(Form1->Timer1.isActive());
    EXPECT_EQ(Form1->Timer1.interval(), 1000);

    for (int row = 1; row <= TForm1::kRowCount; ++row) {
        SCOPED_TRACE(row);
        QLabel* label = Form1->Label(row);
        EXPECT_EQ(label->pos(), QPoint(16, kLabelTop[row - 1]));
        EXPECT_EQ(label->text(), "00:00");
        EXPECT_FALSE(label->isEnabled());
        EXPECT_EQ(label->font().pixelSize(), 24);
        EXPECT_EQ(FontColor(label), kBlue);
        // A label is as large as its text, so it never clips it.
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_GE(label->height(), label->sizeHint().height());

        QCheckBox* box = Form1->CheckBox(row);
        EXPECT_EQ(box->geometry(), QRect(88, kCheckBoxTop[row - 1], 29, 22));
        EXPECT_EQ(box->text(), QString::number(row));
        EXPECT_FALSE(box->isChecked());

        QPushButton* button = Form1->Button(row);
        EXPECT_EQ(button->geometry(), QRect(120, kButtonTop[row - 1], 32, 17));
        EXPECT_EQ(button->text(), "set");

        // Without a settings file every target is the clock reading taken while loading.
        EXPECT_EQ(Form1->SetTime[row - 1], kStart);
    }
    EXPECT_TRUE(errors_.empty());
}

TEST_F(MainWindowTest, TabVisitsTheCheckBoxesThenTheButtons) {
    std::vector<QString> order;
    QWidget* widget = Form1->CheckBox(1);
    // The focus chain is a ring, so the walk ends on coming back to CheckBox1. Labels are in the
    // ring too, but take no Tab focus and are skipped.
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            order.push_back(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != Form1->CheckBox(1));

    std::vector<QString> expected;
    for (const char* kind : {"CheckBox", "Button"})
        for (int row = 1; row <= TForm1::kRowCount; ++row)
            expected.push_back(QString::fromLatin1(kind) + QString::number(row));
    EXPECT_EQ(order, expected);
}

TEST_F(MainWindowTest, CheckBoxSwitchesItsRowOnlyAndKeepsTheTarget) {
    QLabel* label = Form1->Label(3);
    Form1->SetTime[2] = kStart - kMinute * 5;

    // Switching on by the user's click enables the label; text and colour wait for the next tick.
    Form1->show();
    QTest::mouseClick(Form1->CheckBox(3), Qt::LeftButton);
    EXPECT_TRUE(Form1->CheckBox(3)->isChecked());
    EXPECT_TRUE(label->isEnabled());
    EXPECT_EQ(label->text(), "00:00");
    EXPECT_EQ(FontColor(label), kBlue);

    Form1->Timer1Timer();
    EXPECT_EQ(label->text(), "00:05");
    EXPECT_EQ(FontColor(label), kRed);

    // Switching off shows "00:00" at once, greyed, and keeps the colour and the target.
    Form1->CheckBox(3)->setChecked(false);
    EXPECT_FALSE(label->isEnabled());
    EXPECT_EQ(label->text(), "00:00");
    EXPECT_EQ(FontColor(label), kRed);
    EXPECT_EQ(Form1->SetTime[2], kStart - kMinute * 5);

    // Back on: the same target again, not a restart.
    now_ += kMinute;
    Form1->CheckBox(3)->setChecked(true);
    EXPECT_EQ(label->text(), "00:00");
    Form1->Timer1Timer();
    EXPECT_EQ(label->text(), "00:06");

    // Assigning the state a row already has runs nothing.
    label->setText("12:34");
    // QAbstractButton emits toggled only when the state changes; 12:34 is a marker that a redraw
    // would replace.
    Form1->CheckBox(3)->setChecked(true);
    EXPECT_EQ(label->text(), "12:34");

    for (int row : {1, 2, 4, 5, 6, 7}) {
        EXPECT_FALSE(Form1->Label(row)->isEnabled()) << row;
        EXPECT_EQ(Form1->SetTime[row - 1], kStart) << row;
    }
}

struct TickCase {
    const char* name;
    double target; // relative to the clock
    QColor color;
    const char* text;
};

void PrintTo(const TickCase& c, std::ostream* out) {
    *out << c.target << " days from the clock";
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Whole minutes are shown and the rest dropped: 90 s ahead is 1.5 minutes and reads 00:01. A past
// target shows its distance without a sign. NaN stays NaN when kStart is added, so the last case
// reaches the window as a target with no time.
const TickCase kTickCases[] = {
    {"NinetySecondsAhead", 90 * kSecond, kBlue, "00:01"},
    {"TwoMinutesPast", -2 * kMinute, kRed, "00:02"},
    {"NotANumber", kNaN, kRed, "--:--"},
};

class MainWindowTestTick : public MainWindowTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(MainWindowTestTick, ColoursAndTextsFollowTheClock) {
    const TickCase& c = GetParam();
    StartRow(2, kStart + c.target);
    Form1->Timer1Timer();
    EXPECT_EQ(Form1->Label(2)->text(), c.text);
    EXPECT_EQ(FontColor(Form1->Label(2)), c.color);
    EXPECT_TRUE(errors_.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, MainWindowTestTick, ::testing::ValuesIn(kTickCases),
                         quorvel::test_rows::RowName());

TEST_F(MainWindowTest, TickRedrawsOnlyRowsThatAreOnAndFollowsAClockSetBack) {
    StartRow(1, kStart + 90 * kSecond);
    StartRow(4, std::numeric_limits<double>::quiet_NaN());
    StartRow(6, kStart + 3 * kMinute);
    Form1->Label(7)->setText("99:99");

    for (double t : {0.0, 60.0, 89.0}) {
        now_ = kStart + t * kSecond;
        Form1->Timer1Timer();
        EXPECT_EQ(FontColor(Form1->Label(1)), kBlue) << t;
    }
    // The same expression as row 1's target, so both doubles are equal to the last bit and the row
    // is due exactly now: blue at 89 s, red at 90 s. Row 6 has 180 - 90 = 90 s left and reads
    // 00:01.
    now_ = kStart + 90 * kSecond;
    Form1->Timer1Timer();
    EXPECT_EQ(FontColor(Form1->Label(1)), kRed);
    EXPECT_EQ(Form1->Label(1)->text(), "00:00");
    // A row whose target has no time does not hold up the rows after it.
    EXPECT_EQ(Form1->Label(4)->text(), "--:--");
    EXPECT_EQ(Form1->Label(6)->text(), "00:01");

    now_ = kStart + 30 * kSecond; // the clock set back
    Form1->Timer1Timer();
    // 90 - 30 = 60 s are left again, so the row turns back to blue: red is not latched once a
    // target has passed.
    EXPECT_EQ(FontColor(Form1->Label(1)), kBlue);
    EXPECT_EQ(Form1->Label(1)->text(), "00:01");

    EXPECT_EQ(Form1->Label(7)->text(), "99:99");
    EXPECT_EQ(FontColor(Form1->Label(7)), kBlue);
    EXPECT_TRUE(errors_.empty());
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        // The comparison adds 1 or 0; returning false lets the label still receive the event.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(MainWindowTest, AnUnchangedTickPaintsNothing) {
    // The extra 30 s keep the reading off a minute boundary: 10:30 left shows 00:10, 10:20 still
    // 00:10, and 9:20 after a further minute 00:09.
    StartRow(1, kStart + 10 * kMinute + 30 * kSecond);
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    Form1->Timer1Timer();
    // Painting is queued, so events must run here, before the counter is installed, or the first
    // drawing would be counted as well.
    QTest::qWait(100);

    PaintCounter counter;
    Form1->Label(1)->installEventFilter(&counter);
    now_ += 10 * kSecond; // the same minute left
    Form1->Timer1Timer();
    QTest::qWait(100);
    EXPECT_EQ(counter.paints, 0);

    now_ += kMinute;
    Form1->Timer1Timer();
    QTest::qWait(100);
    EXPECT_GT(counter.paints, 0);
}

} // namespace
