/*
 * Checks what the main window and the setting dialog tell assistive technology, how the keyboard
 * works them, how visibly the focus and the check boxes are drawn, and how both scale with the
 * system font. Most tests call ShowWindows first, which creates both forms and looks up the
 * dialog's controls, and the dialog ones then call OpenSetting or click a "set" button. Time
 * stands still unless a test moves now_, and the rows follow it when Timer1Timer is called by
 * hand. The parameterised suites take their cases from constant tables built before any
 * application object exists, so entries that need a widget or the application's palette hold
 * functions instead of values.
 */
#include "DesignLook.h"
#include "RowName.h"
#include "SpinEdit.h"
#include "WindowsTest.h"
#ifdef QUORVEL_AT_SPI
#include "AccessibleEvents.h"

#include <QDBusVariant>
#endif

#include <QAccessible>
#include <QFile>
#include <QLineEdit>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QtGui/private/qguiapplication_p.h>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Qt keeps the interface in its own cache, so callers must not delete it. The check is an EXPECT
// because an ASSERT may stand only in a function that returns void; a null result is reported here
// and still returned.
QAccessibleInterface* Accessible(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(accessible, nullptr);
    return accessible;
}

QString Name(QObject* object) {
    return Accessible(object)->text(QAccessible::Name);
}

QString Description(QObject* object) {
    return Accessible(object)->text(QAccessible::Description);
}

// The common ground of all suites here: WindowsTest supplies the forms, the settings file and the
// clock, and this class adds visible windows and key presses that go wherever the focus is.
class AccessibilityTest : public WindowsTest {
protected:
    // Activation matters because key presses go to the focus widget of the active window, and the
    // events must be processed before that focus exists. The dialog is created but stays hidden,
    // so its controls can be looked up before it opens.
    void ShowWindows() {
        CreateWindows();
        Form1->show();
        Form1->activateWindow();
        QCoreApplication::processEvents();
        hours_ = Find<TSpinEdit>(Form2, "SpinEdit1");
        minutes_ = Find<TSpinEdit>(Form2, "SpinEdit2");
        start_ = Find<QPushButton>(Form2, "Button1");
    }

    // The selection belongs to the line edit inside the box, so it is read there.
    static QString Selected(TSpinEdit* box) { return box->findChild<QLineEdit*>()->selectedText(); }

    // A key as the focused control of the active window receives it.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The target is looked up anew at each press, so a Tab moves where the next key goes. A
        // failed ASSERT leaves just this helper, not the calling test, though the test is marked
        // as failed.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
    }
    // Sends one key click per character to the control focused at the start, so a text typed over
    // a selection replaces it with the first character and appends the rest.
    static void Type(const QString& text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, text);
    }

    // Null until ShowWindows has run. They belong to Form2, so a test must not use them after the
    // forms are gone.
    TSpinEdit* hours_ = nullptr;
    TSpinEdit* minutes_ = nullptr;
    QPushButton* start_ = nullptr;
};

// All rows show the same "set" and "00:00", which a listener could not tell apart. The row number
// therefore sits in the button's accessible name while its visible text stays plain, and the
// label's name carries the row's state instead of its digits.
TEST_F(AccessibilityTest, RowsAreToldApartByNameAndDescription) {
    ShowWindows();
    for (int row = 1; row <= TForm1::kRowCount; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Name(Form1->Button(row)), QStringLiteral("set %1").arg(row));
        EXPECT_EQ(Form1->Button(row)->text(), "set");
        EXPECT_EQ(Name(Form1->CheckBox(row)), QString::number(row));
        EXPECT_EQ(Description(Form1->CheckBox(row)), QStringLiteral("timer %1, off").arg(row));
        EXPECT_EQ(Description(Form1->Button(row)), QStringLiteral("timer %1, off").arg(row));
        EXPECT_EQ(Name(Form1->Label(row)), QStringLiteral("timer %1, off").arg(row));
        EXPECT_EQ(Form1->Label(row)->text(), "00:00");
    }
}

// The name and description changes the program tells screen readers of, while one lives: the toolkit
// tells of them as it does while a reader listens.
class HeardChanges {
public:
    // The pointer is set before the handler is installed, since the handler writes through it as
    // soon as an event comes. Other event types, such as focus or state changes, are dropped.
    HeardChanges() {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        heard_ = &changes_;
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->type() == QAccessible::NameChanged || event->type() == QAccessible::DescriptionChanged)
                heard_->emplace_back(event->object(), event->type());
        });
    }
    // Undoes the constructor with the handler taken out first, so that no event can reach it once
    // the pointer is null.
    ~HeardChanges() {
        QAccessible::installUpdateHandler(nullptr);
        heard_ = nullptr;
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
    }
    // A copy's destructor would remove the handler while the first object still listens, so
    // copying is ruled out.
    HeardChanges(const HeardChanges&) = delete;
    HeardChanges& operator=(const HeardChanges&) = delete;

    // Hands over what was heard so far and leaves an empty list, so that each call covers the time
    // since the last one.
    std::vector<std::pair<QObject*, QAccessible::Event>> Take() { return std::exchange(changes_, {}); }

private:
    // Qt takes a plain function pointer as handler, so the lambda can capture nothing and finds
    // the list through this static. It holds one address, hence one listener at a time.
    static inline std::vector<std::pair<QObject*, QAccessible::Event>>* heard_ = nullptr;
    std::vector<std::pair<QObject*, QAccessible::Event>> changes_;
};

// A row stored as on is told with its time from the window's first showing, not as "off": loading
// gives it its words before the window shows. Its label shows the designed "00:00" until the first
// tick, which tells screen readers nothing new.
TEST_F(AccessibilityTest, ARowStoredAsOnHasItsWordsBeforeTheWindowShows) {
    // The two sections count differently: the target of row 1 is key 0 of [SetTime], while its
    // switch is key 1 of [TimerEn]. The value 45366.5 is noon of its day, as the fraction is the
    // part of a day gone by.
    WriteIni("[SetTime]\r\n0=45366.5\r\n\r\n[TimerEn]\r\n1=1\r\n");
    // The clock stands 59 minutes and 30 seconds before the target. Seconds are cut off, not
    // rounded, so the words say 00:59. The clock must be set before CreateWindows, because loading
    // computes the words.
    now_ = 45366.5 - (59 * kMinute + 30 * kSecond);
    CreateWindows();
    ASSERT_FALSE(Form1->isVisible());
    const QString words = "timer 1, 00:59 left";
    EXPECT_EQ(Description(Form1->CheckBox(1)), words);
    EXPECT_EQ(Description(Form1->Button(1)), words);
    EXPECT_EQ(Name(Form1->Label(1)), words);
    EXPECT_EQ(Form1->Label(1)->text(), "00:00");
    EXPECT_EQ(Description(Form1->CheckBox(2)), "timer 2, off");

    // Listening starts after the words were checked and covers both the showing and the first
    // tick. The tick comes at 59:29 before the target, still 00:59, so the label's digits change
    // from "00:00" while the words stay equal and nothing may be announced.
    HeardChanges heard;
    Form1->show();
    QCoreApplication::processEvents();
    now_ += kSecond;
    Form1->Timer1Timer();
    EXPECT_EQ(Form1->Label(1)->text(), "00:59");
    EXPECT_TRUE(heard.Take().empty());
}

// The roles differ so that a reader announces the second window as a dialog. Giving the windows
// roles of their own must not spill over to their children, which the last two checks cover.
TEST_F(AccessibilityTest, TheWindowsAreAnApplicationWindowAndADialogNamedByTheirTitles) {
    ShowWindows();
    Form2->OpenSetting(1);
    EXPECT_EQ(Accessible(Form1)->role(), QAccessible::Window);
    EXPECT_EQ(Name(Form1), "Quorvel");
    EXPECT_EQ(Accessible(Form2)->role(), QAccessible::Dialog);
    EXPECT_EQ(Name(Form2), QStringLiteral("タイマー設定"));
    // The controls keep theirs.
    EXPECT_EQ(Accessible(Form1->CheckBox(1))->role(), QAccessible::CheckBox);
    EXPECT_EQ(Accessible(start_)->role(), QAccessible::Button);
}

TEST_F(AccessibilityTest, RowWordsFollowTheRowRule) {
    ShowWindows();
    QLabel* label = Form1->Label(2);
    QCheckBox* box = Form1->CheckBox(2);
    QPushButton* button = Form1->Button(2);
    // SetTime counts from 0 and the widget accessors from 1, so index 1 is the target of row 2.
    // The target is set before the box is checked because checking computes the words at once.
    Form1->SetTime[1] = now_ + 10 * kMinute + 30 * kSecond;
    box->setChecked(true);
    // Switched on, the row has its words at once; the label shows its time from the next tick.
    EXPECT_EQ(Description(box), "timer 2, 00:10 left");
    EXPECT_EQ(Description(button), "timer 2, 00:10 left");
    EXPECT_EQ(label->text(), "00:00");

    // Each step gives the clock as a distance from the target, so a negative offset is time left.
    // At -10:29 the row still says 00:10, at -9:29 it says 00:09, and from offset 0 on the words
    // turn from "left" to "since the target", counting upwards.
    const struct {
        const char* when;
        double offset; // clock reading from the target
        const char* words;
        const char* caption;
    } steps[] = {
        {"10:30 before", -(10 * kMinute + 30 * kSecond), "00:10 left", "00:10"},
        {"a second later, same minute", -(10 * kMinute + 29 * kSecond), "00:10 left", "00:10"},
        {"a minute later", -(9 * kMinute + 29 * kSecond), "00:09 left", "00:09"},
        {"at the target", 0, "00:00 since the target", "00:00"},
        {"a second after", kSecond, "00:00 since the target", "00:00"},
        {"ten minutes after", 10 * kMinute, "00:10 since the target", "00:10"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.when);
        // Set from the target and not added to the last reading, so the steps do not depend on
        // each other and no rounding builds up.
        now_ = Form1->SetTime[1] + step.offset;
        Form1->Timer1Timer();
        EXPECT_EQ(Name(label), QStringLiteral("timer 2, ") + step.words);
        EXPECT_EQ(Description(box), QStringLiteral("timer 2, ") + step.words);
        EXPECT_EQ(Description(button), QStringLiteral("timer 2, ") + step.words);
        // The button's name must not follow the time: it says what the button does, and the state
        // is in its description.
        EXPECT_EQ(Name(button), "set 2");
        EXPECT_EQ(label->text(), step.caption);
    }
    // Switching off takes effect without a tick, for the words and for the digits alike.
    box->setChecked(false);
    EXPECT_EQ(Name(label), "timer 2, off");
    EXPECT_EQ(Description(box), "timer 2, off");
    EXPECT_EQ(Description(button), "timer 2, off");
    EXPECT_EQ(label->text(), "00:00");
}

#ifdef QUORVEL_AT_SPI
// One change of a row and the AT-SPI property name it must be sent under. The widget is given as a
// function because Form1 does not exist yet when the table is built.
struct ChangeCase {
    const char* name;
    QWidget* (*widget)(); // of the third row
    QAccessible::Event type;
    const char* property;
};

// Without this GoogleTest would print the struct as raw bytes in its test listings and failure
// messages.
void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.property;
}

const ChangeCase kChangeCases[] = {
    {"CheckBoxDescription", []() -> QWidget* { return Form1->CheckBox(3); }, QAccessible::DescriptionChanged,
     "accessible-description"},
    {"SetButtonDescription", []() -> QWidget* { return Form1->Button(3); }, QAccessible::DescriptionChanged,
     "accessible-description"},
    {"LabelName", []() -> QWidget* { return Form1->Label(3); }, QAccessible::NameChanged, "accessible-name"},
};

class AccessibilityTestAtSpiChange : public AccessibilityTest,
                                     public ::testing::WithParamInterface<ChangeCase> {
protected:
    // Row 3 is switched on with its target at the current time, so its words are "timer 3, 00:00
    // since the target", which differ from the "off" it began with. The windows must exist before
    // the row can be set.
    void SetUp() override {
        AccessibilityTest::SetUp();
        ShowWindows();
        Form1->SetTime[2] = kStart;
        Form1->CheckBox(3)->setChecked(true);
        Form1->Timer1Timer();
    }
};

TEST_P(AccessibilityTestAtSpiChange, SignalCarriesTheNewText) {
    const ChangeCase& change = GetParam();
    QWidget* widget = change.widget();
    // The event is made by hand and given straight to PropertyChangeSignal, so the test looks at
    // the message itself and needs nobody listening on a bus.
    QAccessibleEvent event(widget, change.type);
    const std::optional<QDBusMessage> signal = PropertyChangeSignal(event);
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->type(), QDBusMessage::SignalMessage);
    // The object path ends in the id Qt gave the widget's interface, which is how a reader finds
    // the object the signal speaks of.
    EXPECT_EQ(signal->path(),
              QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(Accessible(widget))));
    EXPECT_EQ(signal->interface(), "org.a11y.atspi.Event.Object");
    EXPECT_EQ(signal->member(), "PropertyChange");
    // The body has a fixed order of five arguments: the property's name, two integers that are 0
    // here, the new text and an empty map. The count is asserted first because the checks below
    // index into the list.
    const QList<QVariant> arguments = signal->arguments();
    ASSERT_EQ(arguments.size(), 5);
    EXPECT_EQ(arguments[0].toString(), change.property);
    EXPECT_EQ(arguments[1].toInt(), 0);
    EXPECT_EQ(arguments[2].toInt(), 0);
    // The text travels as a D-Bus variant, so it is unwrapped twice: from the QVariant to the
    // QDBusVariant, and from that to the string.
    EXPECT_EQ(arguments[3].value<QDBusVariant>().variant().toString(), "timer 3, 00:00 since the target");
    EXPECT_TRUE(arguments[4].toMap().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, AccessibilityTestAtSpiChange, ::testing::ValuesIn(kChangeCases),
                         quorvel::test_rows::RowName());

// A plain test on a parameterised fixture: it runs once, without a parameter. It can use the
// fixture because SetUp does not call GetParam.
TEST_F(AccessibilityTestAtSpiChange, AFocusEventIsNoPropertyChange) {
    QAccessibleEvent focus(Form1->CheckBox(3), QAccessible::Focus);
    EXPECT_FALSE(PropertyChangeSignal(focus));
}
#endif

// The description names the row the dialog works on. It must change when the dialog is handed to
// another row while still open, as with 4 and then 6 here.
TEST_F(AccessibilityTest, SpinEditsAreNamedByTheirLabels) {
    ShowWindows();
    Form2->OpenSetting(4);
    EXPECT_EQ(Name(hours_), QStringLiteral("時間"));
    EXPECT_EQ(Name(minutes_), QStringLiteral("分"));
    EXPECT_EQ(Accessible(hours_)->role(), QAccessible::SpinBox);
    EXPECT_EQ(Description(hours_), "timer 4");
    Form2->OpenSetting(6);
    EXPECT_EQ(Description(hours_), "timer 6");
}

struct BoxCase {
    const char* name;
    const char* box; // in the dialog
    int maximum;
};

void PrintTo(const BoxCase& c, std::ostream* out) {
    *out << c.box;
}

// The maxima are the last hour of a day and the last minute of an hour.
const BoxCase kBoxCases[] = {
    {"Hours", "SpinEdit1", 23},
    {"Minutes", "SpinEdit2", 59},
};

class AccessibilityTestSpinEditValue : public AccessibilityTest,
                                       public ::testing::WithParamInterface<BoxCase> {};

// The interface is fetched once and read after each change, so it must report the box's present
// value and not a copy. The typed 75 is above both maxima: the value is cut to 23 or 59 while the
// text stays "75", as the user sees it. Setting the value through the interface must reach the
// box.
TEST_P(AccessibilityTestSpinEditValue, TellsTheValue) {
    ShowWindows();
    Form2->OpenSetting(4);
    TSpinEdit* box = Find<TSpinEdit>(Form2, GetParam().box);
    const int maximum = GetParam().maximum;
    QAccessibleValueInterface* value = Accessible(box)->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), maximum);
    EXPECT_EQ(value->minimumStepSize().toInt(), 1);
    EXPECT_EQ(value->currentValue().toInt(), 0);
    // What is typed, and how far it counts.
    box->findChild<QLineEdit*>()->setText("75");
    EXPECT_EQ(value->currentValue().toInt(), maximum);
    EXPECT_EQ(Accessible(box)->text(QAccessible::Value), "75");
    value->setCurrentValue(5);
    EXPECT_EQ(box->Value(), 5);
    // Nothing of it shows: the labels keep their texts.
    EXPECT_EQ(Find<QLabel>(Form2, "Label2")->text(), QStringLiteral("時間"));
    EXPECT_EQ(Find<QLabel>(Form2, "Label3")->text(), QStringLiteral("分"));
}

INSTANTIATE_TEST_SUITE_P(Table, AccessibilityTestSpinEditValue, ::testing::ValuesIn(kBoxCases),
                         quorvel::test_rows::RowName());

TEST_F(AccessibilityTest, SpinEditsAreEditableTexts) {
    ShowWindows();
    // Left in the box so that opening has something to reset: the single "0" found below shows
    // that the old "12" is gone.
    hours_->findChild<QLineEdit*>()->setText("12");
    Form2->OpenSetting(2);
    QCoreApplication::processEvents();
    QAccessibleInterface* box = Accessible(hours_);
    QAccessibleTextInterface* text = box->textInterface();
    QAccessibleEditableTextInterface* editable = box->editableTextInterface();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(editable, nullptr);
    EXPECT_TRUE(box->state().editable);
    EXPECT_TRUE(box->state().focused);
    // Opened with its text selected, so that typing replaces it.
    EXPECT_EQ(text->characterCount(), 1);
    EXPECT_EQ(text->text(0, 1), "0");
    // Asserted, because the offsets read next mean something only if there is a selection. The end
    // offset is one past the last character, so 0 to 1 covers the whole "0".
    ASSERT_EQ(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);
    // Read by character, and edited as the line edit is: the value follows the text.
    hours_->findChild<QLineEdit*>()->setText("17");
    EXPECT_EQ(text->textAtOffset(1, QAccessible::CharBoundary, &start, &end), "7");
    // Replaces both characters of "17". The text becomes "99" and the value is cut to 23; deleting
    // from 1 up to 2 then leaves "9", which is in range and counts as 9.
    editable->replaceText(0, 2, "99");
    EXPECT_EQ(hours_->text(), "99");
    EXPECT_EQ(hours_->Value(), 23);
    editable->deleteText(1, 2);
    EXPECT_EQ(box->valueInterface()->currentValue().toInt(), 9);
}

// Three rounds on row 3: the first is left with Escape, the second is filled in and started, the
// third opens after that start. Each must begin with the hours focused and wholly selected,
// whatever control and text the round before ended with.
TEST_F(AccessibilityTest, TheDialogOpensReadyToTypeTheHoursAlsoWhenReopened) {
    ShowWindows();
    hours_->findChild<QLineEdit*>()->setText("12"); // left over from an earlier opening
    for (const char* opening : {"first", "again after Escape", "again after 開始"}) {
        SCOPED_TRACE(opening);
        Form1->Button(3)->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(Form2->isVisible());
        EXPECT_EQ(QApplication::activeWindow(), Form2);
        EXPECT_EQ(QApplication::focusWidget(), hours_);
        EXPECT_EQ(Selected(hours_), hours_->text());
        EXPECT_TRUE(Form2->testAttribute(Qt::WA_KeyboardFocusChange));
        if (std::string_view(opening) == "again after Escape") {
            // Typing replaces what the box showed; Tab, Tab reaches "開始", which Return presses.
            Type("2");
            Press(Qt::Key_Tab);
            Type("5");
            Press(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), start_);
            Press(Qt::Key_Return);
            EXPECT_FALSE(Form2->isVisible());
            // Doubles are compared exactly, so the sum is built in this order, hours first and
            // minutes last. Another grouping could differ in the last bit.
            EXPECT_EQ(Form1->SetTime[2], (2 / 24.0 + kStart) + 5 / 1440.0);
            EXPECT_TRUE(Form1->CheckBox(3)->isChecked());
        } else {
            // Moves to the minutes first, so that the next opening has to bring the focus back to
            // the hours.
            Press(Qt::Key_Tab);
            Press(Qt::Key_Escape);
            EXPECT_FALSE(Form2->isVisible());
        }
        // Brings the main window to the front again, as it is when a user clicks the next "set".
        Form1->activateWindow();
        QCoreApplication::processEvents();
    }
}

struct FocusCase {
    const char* name;
    const char* control; // of the dialog, which has the focus
};

void PrintTo(const FocusCase& c, std::ostream* out) {
    *out << c.control;
}

const FocusCase kEscapeCases[] = {
    {"OnTheHours", "SpinEdit1"},
    {"OnTheMinutes", "SpinEdit2"},
    {"OnStart", "Button1"},
};

class AccessibilityTestEscape : public AccessibilityTest, public ::testing::WithParamInterface<FocusCase> {};

// Row 5 has index 4, and its target is set a day back, so any write to it would show. The 7 typed
// into the hours must be dropped: target, switch and settings file all stay as they were,
// whichever control had the focus.
TEST_P(AccessibilityTestEscape, DoesWhatTheCloseBoxDoes) {
    ShowWindows();
    Form1->SetTime[4] = kStart - 1;
    Form2->OpenSetting(5);
    QCoreApplication::processEvents();
    Type("7");
    Find<QWidget>(Form2, GetParam().control)->setFocus();
    Press(Qt::Key_Escape);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(Form1->SetTime[4], kStart - 1);
    EXPECT_FALSE(Form1->CheckBox(5)->isChecked());
    EXPECT_FALSE(IniExists());
}

INSTANTIATE_TEST_SUITE_P(Table, AccessibilityTestEscape, ::testing::ValuesIn(kEscapeCases),
                         quorvel::test_rows::RowName());

// Escape closes the dialog, and the same key must not end the program from the main window.
TEST_F(AccessibilityTest, EscapeInTheMainWindowClosesNothing) {
    ShowWindows();
    Form1->activateWindow();
    QCoreApplication::processEvents();
    Form1->CheckBox(1)->setFocus();
    Press(Qt::Key_Escape);
    EXPECT_TRUE(Form1->isVisible());
}

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int row; // whose "set" it presses
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

// The keypad's Enter is a key of its own and arrives with the keypad modifier, so it is tried
// apart from Return. The rows differ to show that the focused button is pressed and not a fixed
// one.
const KeyCase kKeyCases[] = {
    {"Return", Qt::Key_Return, Qt::NoModifier, 1},
    {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, 2},
};

class AccessibilityTestKey : public AccessibilityTest, public ::testing::WithParamInterface<KeyCase> {};

// The same key is used twice: on "set", which must open the dialog for that very row, and then on
// the dialog's start button, which must close it and switch the row on.
TEST_P(AccessibilityTestKey, PressesTheFocusedButton) {
    const KeyCase& k = GetParam();
    ShowWindows();
    Form1->activateWindow();
    QCoreApplication::processEvents();
    Form1->Button(k.row)->setFocus();
    Press(k.key, k.modifiers);
    ASSERT_TRUE(Form2->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(Find<QLabel>(Form2, "Label1")->text(), QString::number(k.row));
    start_->setFocus();
    Press(k.key, k.modifiers);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_TRUE(Form1->CheckBox(k.row)->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Table, AccessibilityTestKey, ::testing::ValuesIn(kKeyCases),
                         quorvel::test_rows::RowName());

// On a check box Return does nothing: Space toggles it.
TEST_F(AccessibilityTest, ReturnOnACheckBoxDoesNothing) {
    ShowWindows();
    Form1->activateWindow();
    QCoreApplication::processEvents();
    Form1->CheckBox(5)->setFocus();
    Press(Qt::Key_Return);
    EXPECT_FALSE(Form1->CheckBox(5)->isChecked());
    // No "set" button may answer in the check box's place, as a default button would.
    EXPECT_FALSE(Form2->isVisible());
}

TEST_F(AccessibilityTest, TheFocusShowsFromTheFirstMoment) {
    ShowWindows();
    // This window attribute tells the style that the keyboard is in use, and styles that hide the
    // focus until then look at it.
    EXPECT_TRUE(Form1->testAttribute(Qt::WA_KeyboardFocusChange));
    // A click, which the toolkit would take as the end of keyboard use, keeps it.
    QTest::mouseClick(Form1->CheckBox(2), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), Form1->CheckBox(2));
    EXPECT_TRUE(Form1->testAttribute(Qt::WA_KeyboardFocusChange));
    QStyleOptionButton option;
    // initFrom copies the window's attribute and the widget's focus into the style option, so
    // these two flags are what the style gets when it draws the box.
    option.initFrom(Form1->CheckBox(2));
    EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange);
    EXPECT_TRUE(option.state & QStyle::State_HasFocus);
}

// Renders the widget itself into an image, so windows lying over it do not matter.
QImage Picture(QWidget* widget) {
    return widget->grab().toImage();
}

TEST_F(AccessibilityTest, LabelsGetTheLightFaceUnderADarkWindowColour) {
    ShowWindows();
    const QColor face(240, 240, 240);
    // The light palette draws as designed: the labels have no background of their own.
    for (int row = 1; row <= TForm1::kRowCount; ++row)
        EXPECT_FALSE(Form1->Label(row)->autoFillBackground()) << row;

    // Kept so that the end of the test can go back to it and see that the labels' special
    // treatment is undone, not just applied.
    const QPalette light = Form1->palette();
    QPalette dark = light;
    // All three groups are set because the labels of rows that are off draw with the disabled
    // colours. The disabled text colour is set again after the loop, which would otherwise
    // overwrite it with white.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Window, QColor(53, 53, 53));
        dark.setColor(group, QPalette::WindowText, QColor(255, 255, 255));
    }
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    Form1->setPalette(dark);
    // Row 1 is switched on with a minute left so that one label shows the colour of a running row,
    // while the other rows stay off and show the disabled one.
    Form1->SetTime[0] = kStart + kMinute;
    Form1->CheckBox(1)->setChecked(true);
    Form1->Timer1Timer();
    for (int row = 1; row <= TForm1::kRowCount; ++row) {
        SCOPED_TRACE(row);
        QLabel* label = Form1->Label(row);
        EXPECT_TRUE(label->autoFillBackground());
        // The corner pixel lies outside the digits, so it shows the background alone.
        EXPECT_EQ(Picture(label).pixelColor(0, 0), face);
    }
    EXPECT_EQ(FontColor(Form1->Label(1)), kBlue);
    // The palette asked for a disabled text of 127, but the label keeps a darker 120, since it now
    // stands on the light face and not on the dark window.
    EXPECT_EQ(Form1->Label(2)->palette().color(QPalette::Disabled, QPalette::WindowText),
              QColor(120, 120, 120));
    // The window around them keeps its own colour.
    EXPECT_EQ(Picture(Form1).pixelColor(4, 4), QColor(53, 53, 53));

    Form1->setPalette(light);
    EXPECT_FALSE(Form1->Label(1)->autoFillBackground());
    // Back under the light palette the label takes the palette's own disabled colour again, so no
    // override may be left behind.
    EXPECT_EQ(Form1->Label(2)->palette().color(QPalette::Disabled, QPalette::WindowText),
              light.color(QPalette::Disabled, QPalette::WindowText));
}

// Translates Qt's colours into the program's own type, so that the tests measure with the same
// ContrastRatio as the design code offers.
double Contrast(const QColor& a, const QColor& b) {
    const auto rgb = [](const QColor& c) {
        return quorvel::Rgb{static_cast<unsigned char>(c.red()), static_cast<unsigned char>(c.green()),
                            static_cast<unsigned char>(c.blue())};
    };
    return quorvel::ContrastRatio(rgb(a), rgb(b));
}

// The focus mark's least contrast, over the band along the control's edges, with what the unfocused
// control shows there and with the window colour.
struct MarkContrast {
    // Both start at 21, the ratio of black to white and the greatest there is, so the first pixel
    // measured replaces them or equals them.
    double unfocused = 21, window = 21;
};
// Both pictures must have the same size, as they are compared pixel by pixel. The least value
// counts, so a single faint pixel in the band decides the result.
MarkContrast MeasureMark(const QImage& unfocused, const QImage& focused, const QColor& window) {
    MarkContrast least;
    const int band = quorvel::kFocusMarkWidth;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            // Skips the inside. With a band of 2 in a picture 20 pixels wide, columns 0, 1, 18 and
            // 19 are measured in full, and the columns between them just in the top and bottom two
            // rows.
            if (x >= band && y >= band && x < focused.width() - band && y < focused.height() - band)
                continue;
            least.unfocused =
                std::min(least.unfocused, Contrast(focused.pixelColor(x, y), unfocused.pixelColor(x, y)));
            least.window = std::min(least.window, Contrast(focused.pixelColor(x, y), window));
        }
    }
    return least;
}

// The palette is a function so that it is made inside the test: QApplication::palette needs an
// application object, and each test makes its own.
struct SchemeCase {
    const char* name;
    QPalette (*palette)();
};

void PrintTo(const SchemeCase& c, std::ostream* out) {
    *out << c.name;
}

// White text on black, as the systems' high-contrast schemes give it.
QPalette HighContrastBlack() {
    const QColor black(0, 0, 0), white(255, 255, 255), disabled(63, 242, 63);
    // The nine colours are, in order, window text, button, light, dark, mid, text, bright text,
    // base and window.
    QPalette palette(white, black, black, black, black, white, white, black, black);
    palette.setColor(QPalette::Highlight, QColor(26, 235, 255));
    palette.setColor(QPalette::HighlightedText, black);
    // The constructor gives every group the same colours, so disabled text has to be set apart
    // afterwards.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

// The two-colour palettes name button and window, and Qt derives the rest from them. Grey is the
// hard case, as neither black nor white is far from it: by the WCAG formula black reaches about
// 5.3:1 against 128 and white about 3.9:1, so there is little room above the 3:1 asked for.
const SchemeCase kSchemeCases[] = {
    {"Light", [] { return QApplication::palette(); }},
    {"Dark", [] { return QPalette(QColor(53, 53, 53), QColor(53, 53, 53)); }},
    {"Grey", [] { return QPalette(QColor(128, 128, 128), QColor(128, 128, 128)); }},
    {"HighContrastBlack", HighContrastBlack},
};

// The control under test and the one that holds the focus before it. They share a window, so that
// moving the focus between them does not change which window is active.
struct MarkedCase {
    const char* name;
    bool inTheDialog;
    const char* control;   // that takes the focus
    const char* elsewhere; // where the focus was before, in the same window
};

void PrintTo(const MarkedCase& c, std::ostream* out) {
    *out << c.control;
}

const MarkedCase kMarkedCases[] = {
    {"CheckBox", false, "CheckBox2", "CheckBox1"},
    {"PushButton", false, "Button2", "CheckBox1"},
    {"SpinEdit", true, "SpinEdit1", "SpinEdit2"},
    {"Start", true, "Button1", "SpinEdit2"},
};

class AccessibilityTestFocusMark : public AccessibilityTest,
                                   public ::testing::WithParamInterface<std::tuple<SchemeCase, MarkedCase>> {
};

// Takes pictures of the control without and with the focus and measures the band where the mark is
// drawn. The palettes are set before the first picture, so that the focus is what differs between
// the two.
TEST_P(AccessibilityTestFocusMark, StandsOut) {
    const auto& [scheme, c] = GetParam();
    ShowWindows();
    Form2->OpenSetting(1);
    const QPalette palette = scheme.palette();
    Form1->setPalette(palette);
    Form2->setPalette(palette);
    QWidget* window = c.inTheDialog ? static_cast<QWidget*>(Form2) : static_cast<QWidget*>(Form1);
    QWidget* control = Find<QWidget>(window, c.control);
    QWidget* elsewhere = Find<QWidget>(window, c.elsewhere);
    // The dialog opens with the hours' text selected, which a turn of the main window clears: the looks
    // compared differ only by the focus.
    Form1->activateWindow();
    QCoreApplication::processEvents();
    control->window()->activateWindow();
    elsewhere->setFocus();
    QCoreApplication::processEvents();
    const QImage unfocused = Picture(control);
    // Taken while this control still has the focus, so the later picture of it must differ once
    // the focus has moved on.
    const QImage other = Picture(elsewhere);
    control->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(control->hasFocus());
    const MarkContrast least = MeasureMark(unfocused, Picture(control), palette.color(QPalette::Window));
    std::cout << "focus mark, " << scheme.name << ", " << c.name << ": " << least.unfocused
              << ":1 against the unfocused look, " << least.window << ":1 against the window\n";
    EXPECT_GE(least.unfocused, 3.0);
    EXPECT_GE(least.window, 3.0);
    // Only the focused control shows it: the one the focus left looks unfocused again.
    EXPECT_NE(Picture(elsewhere), other);
    elsewhere->setFocus();
    QCoreApplication::processEvents();
    // Exact equality: once the focus is gone, not one pixel of the mark may remain.
    EXPECT_EQ(Picture(control), unfocused);
}

INSTANTIATE_TEST_SUITE_P(Table, AccessibilityTestFocusMark,
                         ::testing::Combine(::testing::ValuesIn(kSchemeCases),
                                            ::testing::ValuesIn(kMarkedCases)),
                         [](const ::testing::TestParamInfo<std::tuple<SchemeCase, MarkedCase>>& info) {
                             // Joins both parts into one name, such as "LightCheckBox". GoogleTest
                             // needs names that are unique and made of letters, digits and
                             // underscores.
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

class AccessibilityTestCheckBoxSquare : public AccessibilityTest,
                                        public ::testing::WithParamInterface<SchemeCase> {};

// An unchecked check box is no more than its square: the square's edge, every pixel of its outermost
// ring but the rounded corners, stands out from the window at 3:1 or more.
TEST_P(AccessibilityTestCheckBoxSquare, StandsOutFromTheWindow) {
    ShowWindows();
    const QPalette palette = GetParam().palette();
    Form1->setPalette(palette);
    QCoreApplication::processEvents();
    QCheckBox* box = Form1->CheckBox(3);
    ASSERT_FALSE(box->isChecked());
    const QColor window = palette.color(QPalette::Window);
    QStyleOptionButton option;
    option.initFrom(box);
    // The style is asked where it draws the square, so the test follows the style's layout and the
    // scaling instead of fixed coordinates.
    const QRect square = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QImage picture = Picture(box);
    double least = 21;
    // QRect::right() is the last column inside the rectangle. For a square of 13 pixels starting
    // at 0 it is 12, so x runs from 1 to 11 and leaves out both corners.
    for (int x = square.left() + 1; x < square.right(); ++x) {
        least = std::min(least, Contrast(picture.pixelColor(x, square.top()), window));
        least = std::min(least, Contrast(picture.pixelColor(x, square.bottom()), window));
    }
    for (int y = square.top() + 1; y < square.bottom(); ++y) {
        least = std::min(least, Contrast(picture.pixelColor(square.left(), y), window));
        least = std::min(least, Contrast(picture.pixelColor(square.right(), y), window));
    }
    std::cout << "check box square, " << GetParam().name << ": " << least << ":1 against the window\n";
    EXPECT_GE(least, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Table, AccessibilityTestCheckBoxSquare, ::testing::ValuesIn(kSchemeCases),
                         quorvel::test_rows::RowName());

// Every control's text fits inside it, and no label reaches into the control after it.
void ExpectTextsFit(QWidget* window) {
    // Direct children only: the line edit inside a spin box is a grandchild and is measured
    // through its box.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(child->objectName().toStdString());
        const QFontMetrics metrics(child->font());
        if (auto* label = qobject_cast<QLabel*>(child)) {
            EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text()));
            EXPECT_GE(label->height(), metrics.height());
        } else if (auto* box = qobject_cast<QCheckBox*>(child)) {
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            // The text's room ends one past right(), as that is the last pixel inside. The next
            // check keeps this room from reaching beyond the box itself, where it would be
            // clipped.
            EXPECT_GE(text.right() + 1, text.left() + metrics.horizontalAdvance(box->text()));
            EXPECT_LE(text.right(), box->width());
        } else if (auto* button = qobject_cast<QPushButton*>(child)) {
            EXPECT_GT(button->width(), metrics.horizontalAdvance(button->text()));
            EXPECT_GT(button->height(), metrics.ascent());
        } else if (auto* spin = qobject_cast<TSpinEdit*>(child)) {
            const QLineEdit* edit = spin->findChild<QLineEdit*>();
            // Measured on the inner line edit, since the box's own width includes parts where no
            // text can stand.
            EXPECT_GE(edit->width(), metrics.horizontalAdvance("23"));
            EXPECT_GE(edit->height(), metrics.ascent());
        }
    }
}

TEST_F(AccessibilityTest, ALargerSystemFontScalesTheDesignAndClipsNothing) {
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPointSizeF(18); // 24 pixels at 96 pixels per inch: twice the design's font
    // The font must be in place before the windows are made, because their scale is checked from
    // it. The old one is put back as soon as they stand, so that later tests start from the usual
    // font.
    QApplication::setFont(large);
    ShowWindows();
    Form2->OpenSetting(7);
    QApplication::setFont(before);

    // Twice the design's 167 x 283, and the dialog below twice its 263 x 46.
    EXPECT_EQ(Form1->size(), QSize(334, 566));
    EXPECT_EQ(Form2->size(), QSize(526, 92));
    EXPECT_EQ(Form2->minimumSize(), Form2->maximumSize());
    EXPECT_EQ(Form1->CheckBox(3)->geometry(), QRect(176, 178, 58, 44));
    EXPECT_EQ(Form1->Button(7)->geometry(), QRect(240, 504, 64, 34));
    EXPECT_EQ(Form1->Label(2)->pos(), QPoint(32, 96));
    EXPECT_EQ(Form1->Label(2)->font().pixelSize(), 48);
    EXPECT_EQ(minutes_->geometry(), QRect(240, 20, 100, 52));
    EXPECT_EQ(Find<QLabel>(Form2, "Label1")->font().pixelSize(), 40);
    ExpectTextsFit(Form1);
    ExpectTextsFit(Form2);
    // "時間" ends before the minutes box begins.
    EXPECT_LE(Find<QLabel>(Form2, "Label2")->geometry().right(), minutes_->x());
    // The check boxes' squares grow with the rest.
    QStyleOptionButton option;
    option.initFrom(Form1->CheckBox(3));
    // Asked without a widget, the style gives the unscaled width, which the square in the row must
    // show doubled.
    const int design = QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth);
    EXPECT_EQ(Form1->CheckBox(3)
                  ->style()
                  ->subElementRect(QStyle::SE_CheckBoxIndicator, &option, Form1->CheckBox(3))
                  .size(),
              QSize(2 * design, 2 * design));
    // Where the windows stand is not the design's to scale, but the dialog keeps clear of the main
    // window's title bar, which its design position would cover.
    EXPECT_EQ(Form1->Left(), 68);
    EXPECT_EQ(Form1->Top(), 112);
    const QRect titleBar(Form1->Left(), Form1->Top(), Form1->frameGeometry().width(),
                         Form1->TitleBarHeight());
    // At the design position the dialog would start at 15 and be 92 high plus its title bar,
    // reaching below the main window's top at 112. Each rectangle is cut by a pixel on the right
    // and below, so an overlap of one pixel passes.
    EXPECT_TRUE(QRect(Form2->Left(), Form2->Top(), Form2->frameGeometry().width(),
                      Form2->height() + Form2->TitleBarHeight())
                    .adjusted(0, 0, -1, -1)
                    .intersected(titleBar.adjusted(0, 0, -1, -1))
                    .isEmpty())
        << Form2->Left() << "," << Form2->Top();
    EXPECT_NE(QPoint(Form2->Left(), Form2->Top()), QPoint(65, 15));
}

// An empty client size means that the height of the screen limits the window; the test then works
// out the expected size itself, as it depends on the title bar.
struct SmallScreenCase {
    const char* name;
    double points; // of the system font
    QSize client;  // of the main window
    QPoint at;     // the main window's frame, without a stored position
};

void PrintTo(const SmallScreenCase& c, std::ostream* out) {
    *out << c.points << " points";
}

// A screen of 1024 x 768 pixels at 96 pixels per inch, for the toolkit's headless platform: the
// application object of each test of the suite is made on it.
class AccessibilityTestSmallScreen : public AccessibilityTest,
                                     public ::testing::WithParamInterface<SmallScreenCase> {
protected:
    // Runs once before the suite's first test. The platform is chosen when an application object
    // is made, so setting the variable here reaches every test of the suite, and the old value is
    // kept for the end.
    static void SetUpTestSuite() {
        platform_ = qgetenv("QT_QPA_PLATFORM");
        ASSERT_TRUE(screens_.isValid());
        QFile file(screens_.filePath(QStringLiteral("screens.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The logical resolution is fixed at 96, so that 18 points are 24 pixels whatever the
        // machine running the test uses.
        file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768,)"
                   R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        // Closed before any application starts, so that the whole text is on disk when the
        // platform reads it.
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + file.fileName().toLocal8Bit());
    }
    // Suites that run later get the platform back that was chosen for the program.
    static void TearDownTestSuite() { qputenv("QT_QPA_PLATFORM", platform_); }

    static inline QByteArray platform_;
    // Static, so the folder and its file outlast the single tests, each of which reads the file
    // anew.
    static inline QTemporaryDir screens_;
};

const SmallScreenCase kSmallScreenCases[] = {
    // Twice the design fits below the design position.
    {"18Points", 18, {334, 566}, {68, 112}},
    // 2.67 times the design would reach 887 pixels down: the window takes the screen's height, less its
    // title bar, and stands at its top.
    {"24Points", 24, {0, 0}, {68, 0}},
};

TEST_P(AccessibilityTestSmallScreen, TheMainWindowShowsWhole) {
    const SmallScreenCase& c = GetParam();
    // Asserted first, since all numbers below hold for this screen alone.
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1024, 768));
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPointSizeF(c.points);
    QApplication::setFont(large);
    ShowWindows();
    QApplication::setFont(before);

    const int titleBar = Form1->TitleBarHeight();
    // The height is what the title bar leaves, and the width follows in the design's ratio of 167
    // to 283. With a title bar of 20 pixels that is 748 high and 167 * 748 / 283 = 441.4, so 441
    // wide.
    const QSize client =
        c.client.isEmpty()
            ? QSize(static_cast<int>(std::lround(167.0 * (768 - titleBar) / 283)), 768 - titleBar)
            : c.client;
    std::cout << c.points << " points on 1024x768: client area " << Form1->width() << "x" << Form1->height()
              << " at " << Form1->Left() << "," << Form1->Top() << ", title bar " << titleBar << "\n";
    EXPECT_EQ(Form1->size(), client);
    EXPECT_EQ(QPoint(Form1->Left(), Form1->Top()), c.at);
    // Holds for both cases: at 18 points the window ends at 112 + 566 = 678 plus the title bar,
    // and at 24 points exactly at 768.
    EXPECT_LE(Form1->Top() + titleBar + Form1->height(), 768);
    EXPECT_LE(Form1->Left() + Form1->frameGeometry().width(), 1024);
    // Row 7 is on the screen, and nothing is clipped at the lower scale.
    EXPECT_LE(Form1->Button(7)->geometry().bottom(), Form1->height());
    ExpectTextsFit(Form1);
}

INSTANTIATE_TEST_SUITE_P(Table, AccessibilityTestSmallScreen, ::testing::ValuesIn(kSmallScreenCases),
                         quorvel::test_rows::RowName());

// The counterpart of the scaled tests: with the usual font the factor must be exactly 1, without a
// pixel of rounding, and the dialog stays at its design position, where it ends above the main
// window.
TEST_F(AccessibilityTest, TheDesignsFontLeavesTheDesignExact) {
    ShowWindows();
    Form2->OpenSetting(1);
    EXPECT_EQ(Form1->size(), QSize(167, 283));
    EXPECT_EQ(Form2->size(), QSize(263, 46));
    EXPECT_EQ(QPoint(Form2->Left(), Form2->Top()), QPoint(65, 15));
    ExpectTextsFit(Form1);
    ExpectTextsFit(Form2);
}

} // namespace
