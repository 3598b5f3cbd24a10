#include "Windows.h"

#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <stdexcept>

namespace {

TEST(ErrorDialog, TextAddsTheFullStopAndUsesCrLf) {
    const struct {
        const char* message;
        const char* text;
    } cases[] = {
        {"Unable to create file \"/x/q.ini\"",
         "Unable to create file \"/x/q.ini\".\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
         "Press Cancel to kill the program."},
        {"Stream write error.", "Stream write error.\r\n\r\nPress OK to ignore and risk data "
                                "corruption.\r\nPress Cancel to kill the program."},
        {"", ".\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TApplication::ErrorText(c.message), QString::fromUtf8(c.text)) << c.message;
}

TEST(ErrorDialog, TitleIsTheExecutableNameWithoutFolderOrExtension) {
    EXPECT_EQ(TApplication::Title(), "gui_tests");
}

// An object whose events fail, as a handler whose settings file cannot be written does.
class Failing : public QObject {
public:
    int handled = 0;
    bool event(QEvent*) override {
        ++handled;
        throw std::runtime_error("Stream write error");
    }
};

class ErrorDialogTest : public WindowsTest {};

TEST_F(ErrorDialogTest, OkGoesOnWithTheNextMessage) {
    Failing failing;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&failing, &event);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith("Stream write error.\r\n"));
    EXPECT_EQ(titles[0], "gui_tests");

    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(failing.handled, 2);
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(ErrorDialogTest, CancelEndsTheProgramAtOnceWithStatusZero) {
    EXPECT_EXIT(
        {
            answer = QMessageBox::Cancel;
            RunHandler([] { throw std::runtime_error("boom"); });
            std::fprintf(stderr, "still running\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("still running")));
}

TEST_F(ErrorDialogTest, AnErrorWhileTheDialogIsOpenEndsTheProgram) {
    EXPECT_EXIT(
        {
            TApplication::SetErrorDialog([](const QString&, const QString&) {
                RunHandler([] { throw std::runtime_error("second"); });
                return QMessageBox::Ok;
            });
            RunHandler([] { throw std::runtime_error("first"); });
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ErrorDialogTest, ClosingTheMainWindowSavesAndClosesIt) {
    CreateWindows();
    Form1->show();
    Form2->OpenSetting(1);
    EXPECT_TRUE(Form1->close());
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_NE(ReadIni().find("[TimerEn]"), std::string::npos);
    // The dialog's place is saved only by its start button.
    EXPECT_EQ(ReadIni().find("[Form2]"), std::string::npos);
    EXPECT_TRUE(errors.empty());
}

} // namespace
