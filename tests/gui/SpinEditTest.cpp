/*
 * Drives TSpinEdit with synthesized keys, clipboard pastes, mouse clicks, wheel turns and input
 * method text, then compares the text it shows with the number Value() returns. The two are
 * checked apart because they may differ: typing "99" in a box limited to 23 leaves "99" on show
 * while the value is 23. The fixture supplies two focusable boxes in an active window, one table
 * of cases replays editing actions on them, and the single tests cover stepping, limits,
 * separators and defaults.
 */
#include "SpinEdit.h"

#include "Form.h"
#include "RowName.h"
#include "RunContext.h"
#include "TestApplication.h"
#include "TestRun.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Opens up what the style needs to find the arrow buttons, and the buttons' enabled state.
class ProbeSpinEdit : public TSpinEdit {
public:
    using TSpinEdit::initStyleOption;
    using TSpinEdit::stepEnabled;
};

// The two boxes of the setting dialog in a shown, active window of the program, so that focus moves
// between them; the window's run has the default separators.
class SpinEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        hours_.SetMaxValue(23);
        minutes_.SetMaxValue(59);
        auto* layout = new QHBoxLayout(&window_);
        layout->addWidget(&hours_);
        layout->addWidget(&minutes_);
        window_.show();
        window_.activateWindow();
        // Key events and focus changes depend on an active window, so a failure here ends the test
        // before its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
        hours_.setFocus();
    }

    // A decimal text written with "." and read under the decimal separator of the window's run.
    QString Regional(QString text) const {
        // Every "." is replaced, so a text passed in may use it only as the decimal point. Input
        // and expected text both go through here, which keeps the table independent of the
        // separator.
        return text.replace(u'.', QLatin1Char(run_.formatSettings.DecimalSeparator));
    }

    quorvel::RunContext run_{.errors = quorvel::ErrorReporting(&quorvel::test_run::UnexpectedErrorDialog)};
    // Members are built in this order and destroyed in reverse: the application must exist before
    // any widget, and the run must outlive all that refers to it.
    TestApplication application_{run_};
    quorvel::WindowRun windows_{run_};
    TForm window_{QAccessible::Window, windows_};
    // Destroyed before the window, which would otherwise delete them a second time.
    ProbeSpinEdit hours_;
    ProbeSpinEdit minutes_;
};

std::string Text(const TSpinEdit& box) {
    // Reads what the user sees in the inner line edit; Value() would hide texts that are out of
    // range or no number.
    return box.findChild<QLineEdit*>()->text().toStdString();
}

void Paste(TSpinEdit& box, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
}

// One thing the user does in the box: keys typed as text, a paste, or one key with its modifiers.
struct Action {
    // Type and Paste use only `text`; Press uses only `key` and `modifiers`.
    enum Kind { Type, Paste, Press } kind;
    QString text;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

Action Typed(const QString& text) {
    return {Action::Type, text};
}
Action Pasted(const QString& text) {
    return {Action::Paste, text};
}
Action Pressed(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {Action::Press, {}, key, modifiers};
}

struct EditCase {
    const char* name;
    int maxValue; // 23: the hours box, 59: the minutes box
    int startValue;
    std::vector<Action> actions; // done after selecting the whole text; pasted "." is regional
    QString text;                // "." is regional
    int value;
};

std::ostream& operator<<(std::ostream& out, const EditCase& c) {
    return out << c.name;
}

// SpinEditTest has no parameter of its own, so the table's row is added by the second base, and
// the plain TEST_F cases can share the fixture.
class SpinEditTestEditing : public SpinEditTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(SpinEditTestEditing, KeepsTextAndReadsValue) {
    const EditCase& c = GetParam();
    // `maxValue` only picks the box and does not set its range: anything other than 23 gives the
    // minutes box, limited to 59 in SetUp.
    TSpinEdit& box = c.maxValue == 23 ? hours_ : minutes_;
    box.setFocus();
    box.SetValue(c.startValue);
    // Selecting after SetValue makes the first typed or pasted text replace the start value
    // instead of joining it.
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    for (const Action& action : c.actions) {
        switch (action.kind) {
        case Action::Type:
            QTest::keyClicks(&box, action.text);
            break;
        case Action::Paste:
            Paste(box, Regional(action.text));
            break;
        case Action::Press:
            QTest::keyClick(&box, action.key, action.modifiers);
            break;
        }
    }
    EXPECT_EQ(Text(box), Regional(c.text).toStdString());
    EXPECT_EQ(box.Value(), c.value);
}

// Typing is filtered but pasting is not: "1a2B" arrives as "12", while a pasted "abc" stays on
// show. A text that is empty or no number leaves the last value, so cutting "45" still reads 45.
// In CursorKeysEditInPlace, Home and Right put the cursor between 1 and 5, "2" makes "125", and
// the value stops at 59. In the last row 5 steps down to 4, and "1" lands behind it: "41", read as
// 23.
const EditCase kEditCases[] = {
    {"TypedAboveRangeShownAsTypedButLimited", 23, 0, {Typed("99")}, "99", 23},
    {"ClearedBoxKeepsValue", 23, 7, {Pressed(Qt::Key_Backspace)}, "", 7},
    {"PlusSignTypable", 23, 0, {Typed("+7")}, "+7", 7},
    {"TypedLettersDropped", 59, 0, {Typed("1a2B")}, "12", 12},
    {"TypedSeparatorsAndSpacesDropped", 59, 0, {Typed("1., 5")}, "15", 15},
    {"PastedHalfRoundsDownToEven", 23, 0, {Pasted("2.5")}, "2.5", 2},
    {"PastedLettersShownValueKept", 23, 7, {Pasted("abc")}, "abc", 7},
    {"BackspaceRereadsValue", 59, 0, {Typed("45"), Pressed(Qt::Key_Backspace)}, "4", 4},
    {"CutKeepsValue",
     59,
     0,
     {Typed("45"), Pressed(Qt::Key_A, Qt::ControlModifier), Pressed(Qt::Key_X, Qt::ControlModifier)},
     "",
     45},
    {"UndoRereadsValue",
     59,
     0,
     {Typed("45"), Pressed(Qt::Key_Backspace), Pressed(Qt::Key_Z, Qt::ControlModifier)},
     "45",
     45},
    {"CursorKeysEditInPlace",
     59,
     0,
     {Typed("15"), Pressed(Qt::Key_Home), Pressed(Qt::Key_Right), Typed("2")},
     "125",
     59},
    {"PageUpStepsTen", 59, 0, {Pressed(Qt::Key_PageUp), Pressed(Qt::Key_PageUp)}, "20", 20},
    {"PageUpStopsAtTheTop", 23, 20, {Pressed(Qt::Key_PageUp)}, "23", 23},
    {"PageDownStopsAtZero", 59, 5, {Pressed(Qt::Key_PageDown)}, "0", 0},
    {"TypingAfterAStepGoesToTheEnd", 23, 0, {Typed("5"), Pressed(Qt::Key_Down), Typed("1")}, "41", 23},
};

// Row names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, SpinEditTestEditing, ::testing::ValuesIn(kEditCases),
                         quorvel::test_rows::RowName());

TEST_F(SpinEditTest, StartsAtZero) {
    // A fresh box without parent or setters, since the fixture's boxes already have a changed
    // maximum.
    TSpinEdit box;
    EXPECT_EQ(Text(box), "0");
    EXPECT_EQ(box.Value(), 0);
    EXPECT_EQ(box.MinValue(), 0);
    EXPECT_EQ(box.Increment(), 1);
}

TEST_F(SpinEditTest, EnterAndFocusLossLeaveTextUncorrected) {
    QTest::keyClick(&hours_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&hours_, "99");
    QTest::keyClick(&hours_, Qt::Key_Return);
    minutes_.setFocus();
    // Without this check the test could pass although the focus never left the box.
    ASSERT_FALSE(hours_.hasFocus());
    EXPECT_EQ(Text(hours_), "99");
    EXPECT_EQ(hours_.Value(), 23);
}

TEST_F(SpinEditTest, StepKeysStopAtLimitsWithoutWrapping) {
    hours_.SetValue(22);
    QTest::keyClick(&hours_, Qt::Key_Up);
    EXPECT_EQ(Text(hours_), "23");
    // The flag tells whether the up arrow is offered; the key press after it shows that the step
    // itself is refused too and does not wrap to 0.
    EXPECT_FALSE(hours_.stepEnabled() & QAbstractSpinBox::StepUpEnabled);
    QTest::keyClick(&hours_, Qt::Key_Up);
    EXPECT_EQ(hours_.Value(), 23);

    hours_.SetValue(1);
    QTest::keyClick(&hours_, Qt::Key_Down);
    EXPECT_EQ(Text(hours_), "0");
    EXPECT_FALSE(hours_.stepEnabled() & QAbstractSpinBox::StepDownEnabled);
    QTest::keyClick(&hours_, Qt::Key_Down);
    EXPECT_EQ(Text(hours_), "0");
    EXPECT_EQ(hours_.Value(), 0);
}

// The fraction survives until the first step: 2.5 + 1 = 3.5 is rounded to the even 4, and 2.5 - 1
// = 1.5 to 2. Stepping from the rounded value 2 would give 3 and 1 instead. For "99" the step
// starts from the limited 23, so Down gives 22.
TEST_F(SpinEditTest, StepStartsFromTheHeldValueAndRewritesText) {
    QTest::keyClick(&hours_, Qt::Key_A, Qt::ControlModifier);
    Paste(hours_, Regional("2.5"));
    QTest::keyClick(&hours_, Qt::Key_Up); // 3.5, shown as the whole number the box reads it as
    EXPECT_EQ(Text(hours_), "4");
    EXPECT_EQ(hours_.Value(), 4);
    QTest::keyClick(&hours_, Qt::Key_Up); // on from the whole number shown
    EXPECT_EQ(Text(hours_), "5");
    EXPECT_EQ(hours_.Value(), 5);

    QTest::keyClick(&hours_, Qt::Key_A, Qt::ControlModifier);
    Paste(hours_, Regional("2.5"));
    QTest::keyClick(&hours_, Qt::Key_Down); // 1.5
    EXPECT_EQ(Text(hours_), "2");
    EXPECT_EQ(hours_.Value(), 2);

    QTest::keyClick(&hours_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&hours_, "99");
    QTest::keyClick(&hours_, Qt::Key_Up); // already at the top: nothing happens
    EXPECT_EQ(Text(hours_), "99");
    QTest::keyClick(&hours_, Qt::Key_Down);
    EXPECT_EQ(Text(hours_), "22");
    EXPECT_EQ(hours_.Value(), 22);
}

TEST_F(SpinEditTest, ArrowButtonsStepAndStopAtTheTop) {
    QStyleOptionSpinBox option;
    minutes_.initStyleOption(&option);
    // The button's place depends on the style, so the click point is asked of it rather than fixed
    // in pixels.
    const QPoint up = minutes_.style()
                          ->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, &minutes_)
                          .center();
    minutes_.SetValue(58);
    QTest::mouseClick(&minutes_, Qt::LeftButton, Qt::NoModifier, up);
    EXPECT_EQ(Text(minutes_), "59");
    QTest::mouseClick(&minutes_, Qt::LeftButton, Qt::NoModifier, up);
    EXPECT_EQ(Text(minutes_), "59");
    EXPECT_EQ(minutes_.Value(), 59);
}

TEST_F(SpinEditTest, SetValueRewritesTextOnlyWhenTheValueChanges) {
    QTest::keyClick(&hours_, Qt::Key_A, Qt::ControlModifier);
    Paste(hours_, "abc");
    // The pasted "abc" left the value at 0, so setting 0 changes nothing and the text stays.
    hours_.SetValue(0);
    EXPECT_EQ(Text(hours_), "abc");

    hours_.SetValue(5);
    EXPECT_EQ(Text(hours_), "5");
    EXPECT_EQ(hours_.Value(), 5);

    // Values outside the range are limited before they are shown: 99 becomes 23, and -1 below
    // becomes 0.
    hours_.SetValue(99);
    EXPECT_EQ(Text(hours_), "23");
    EXPECT_EQ(hours_.Value(), 23);

    hours_.SetValue(-1);
    EXPECT_EQ(Text(hours_), "0");
    EXPECT_EQ(hours_.Value(), 0);
}

// A box reads its text with the decimal separator of its window's run, where the other separator
// makes no number.
TEST_F(SpinEditTest, ReadsNumbersWithTheSeparatorsOfItsWindowsRun) {
    quorvel::RunContext comma{.formatSettings = {'.', ',', ':'},
                              .errors = quorvel::ErrorReporting(&quorvel::test_run::UnexpectedErrorDialog)};
    quorvel::WindowRun commaWindows(comma);
    TForm other(QAccessible::Window, commaWindows);
    // Owned and deleted by `other`, which is destroyed before the run it was made on.
    auto* box = new TSpinEdit(&other);
    box->SetMaxValue(23);
    const auto enter = [](TSpinEdit& into, const char* text) {
        // The text is set directly because typed separators are dropped.
        into.findChild<QLineEdit*>()->setText(QString::fromLatin1(text));
        return into.Value();
    };
    // 2.6 rounds to 3. If the next text were read as 4.6 the value would be 5; a 3 shows it was no
    // number and the earlier value was kept, so the order of each pair matters.
    EXPECT_EQ(enter(*box, "2,6"), 3);
    EXPECT_EQ(enter(*box, "4.6"), 3);
    EXPECT_EQ(enter(hours_, "2.6"), 3);
    EXPECT_EQ(enter(hours_, "4,6"), 3);
}

TEST_F(SpinEditTest, RangeFromADesignPropertyLimitsTheValue) {
    TSpinEdit box;
    box.SetValue(40);
    // setProperty returns true only for a declared property, so this also proves that "MaxValue"
    // can be set by name. Lowering the maximum must pull the held 40 down to 23 and rewrite the
    // text.
    ASSERT_TRUE(box.setProperty("MaxValue", 23));
    EXPECT_EQ(box.MaxValue(), 23);
    EXPECT_EQ(box.Value(), 23);
    EXPECT_EQ(Text(box), "23");
}

// `delta` is the vertical angle in Qt's unit, where 120 is one notch of a common wheel; positive
// turns step up.
void Wheel(QWidget& box, int delta) {
    const QPointF at(box.width() / 2.0, box.height() / 2.0);
    QWheelEvent event(at, box.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&box, &event);
}

TEST_F(SpinEditTest, WheelStepsOneANotchAndStopsAtTheLimits) {
    for (int notch = 0; notch < 3; ++notch)
        Wheel(minutes_, 120);
    EXPECT_EQ(Text(minutes_), "3");
    Wheel(minutes_, 60); // half a notch of a finer wheel: nothing yet
    EXPECT_EQ(Text(minutes_), "3");
    Wheel(minutes_, 60);
    EXPECT_EQ(Text(minutes_), "4");
    // Six notches down from 4 would reach -2, so the box must stop at 0.
    Wheel(minutes_, -120 * 6);
    EXPECT_EQ(Text(minutes_), "0");
    EXPECT_EQ(minutes_.Value(), 0);
    minutes_.SetValue(58);
    Wheel(minutes_, 240);
    EXPECT_EQ(minutes_.Value(), 59);
}

TEST_F(SpinEditTest, InputMethodTextFilteredLikeTyping) {
    QTest::keyClick(&hours_, Qt::Key_A, Qt::ControlModifier);
    QInputMethodEvent event;
    // The letter, the dot, the full-width digit and the space are all dropped, leaving the ASCII
    // digits "12".
    event.setCommitString(QStringLiteral("1a.\uFF12 2"));
    QCoreApplication::sendEvent(&hours_, &event);
    EXPECT_EQ(Text(hours_), "12");
    EXPECT_EQ(hours_.Value(), 12);
}

} // namespace
