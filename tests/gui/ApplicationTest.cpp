/*
 * These tests make handlers throw and check what the user is shown and what happens after the
 * answer. Errors reach the fixture's errors_ and titles_ lists, except in one test that opens the
 * real message box and answers it from a timer. The Cancel case ends the process, so it runs as a
 * death test. The last test closes the main window and reads the ini file back.
 */
#include "WindowsTest.h"

#include "ErrorDialog.h"

#include <QAbstractButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <stdexcept>

namespace {

// An object whose events fail, as a handler whose settings file cannot be written does.
class Failing : public QObject {
public:
    int handled = 0;
    bool event(QEvent*) override {
        // Counted before the throw, so a delivery shows even though event() never returns
        // normally.
        ++handled;
        throw std::runtime_error("Stream write error");
    }
};

class ApplicationTest : public WindowsTest {};

TEST_F(ApplicationTest, TheErrorDialogsOkGoesOnWithTheNextMessage) {
    Failing failing;
    QEvent event(QEvent::User);
    // sendEvent delivers synchronously, so the exception must be caught inside the delivery for
    // the next line to run.
    QCoreApplication::sendEvent(&failing, &event);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].startsWith("Stream write error.\r\n"));
    EXPECT_EQ(titles_[0], "gui_tests");

    // The queue takes ownership of a posted event, hence the heap object here and the stack one
    // above.
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(failing.handled, 2);
    EXPECT_EQ(errors_.size(), 2u);
}

TEST_F(ApplicationTest, TheErrorDialogsCancelEndsTheProgramAtOnceWithStatusZero) {
    // The statement runs in a child process. Should RunHandler return, the message and status 3
    // would both break the expectation.
    EXPECT_EXIT(
        {
            answer_ = QMessageBox::Cancel;
            RunHandler(run_, [] { throw std::runtime_error("boom"); });
            std::fprintf(stderr, "still running\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("still running")));
}

// The real message box, answered by a user who finds it open.
TEST_F(ApplicationTest, TheErrorBoxShowsTheTextAsPlainTextWithOkAsTheDefault) {
    quorvel::RunContext boxed{.errors = quorvel::ErrorReporting(&TApplication::ErrorBox)};
    const std::string message = "Unable to create file \"/tmp/r<b>3/quorvel.ini\"";
    bool inspected = false;
    // Queued before RunHandler, which blocks in the box's own event loop; the timer fires there.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no message box open";
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* other = qobject_cast<QMessageBox*>(window); other && other->isVisible())
                    other->button(QMessageBox::Ok)->click();
            return;
        }
        inspected = true;
        EXPECT_EQ(box->windowTitle(), "gui_tests");
        EXPECT_EQ(box->text(), QString::fromStdString(quorvel::ErrorText(message)));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_FALSE(RunHandler(boxed, [&] { throw std::runtime_error(message); }));
    // Without this, a lookup that found no box would leave the property checks silently skipped.
    EXPECT_TRUE(inspected);
}

TEST_F(ApplicationTest, ClosingTheMainWindowSavesAndClosesIt) {
    CreateWindows();
    Form1->show();
    Form2->OpenSetting(1);
    EXPECT_TRUE(Form1->close());
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_NE(ReadIni().find("[TimerEn]"), std::string::npos);
    // The dialog's place is saved only by its start button.
    EXPECT_EQ(ReadIni().find("[Form2]"), std::string::npos);
    EXPECT_TRUE(errors_.empty());
}

} // namespace
