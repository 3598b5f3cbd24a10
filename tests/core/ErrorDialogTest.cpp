#include "ErrorDialog.h"

#include "SettingsFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// The message and its full stop come directly before this text, and the two line breaks at its
// start leave an empty line between them.
constexpr const char* kTail =
    "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.";

// Only the last character decides about the full stop. An empty message therefore becomes a lone
// ".", and one that ends in a space gets the stop after the space.
TEST(ErrorText, AddsAFullStopWhenMissingAndTheTwoLinesWithCrLf) {
    const struct {
        const char* message;
        std::string text;
    } cases[] = {
        {"Unable to create file \"/x/q.ini\"", std::string("Unable to create file \"/x/q.ini\".") + kTail},
        {"Stream write error.", std::string("Stream write error.") + kTail},
        {"", std::string(".") + kTail},
        {"ends with a space ", std::string("ends with a space .") + kTail},
        // Markup and line breaks in a message are text like any other.
        {"r<b>3\nx", std::string("r<b>3\nx.") + kTail},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorText(c.message), c.text) << c.message;
}

// Both kinds of slash end a folder name, whatever the platform. Only the last extension goes, so
// timer.old.exe gives timer.old; a dot in a folder name does not count, and a leading dot belongs
// to the name.
TEST(ProgramTitle, IsTheFileNameWithoutFolderAndExtension) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/opt/q/quorvel", "quorvel"},
        {"C:\\q\\quorvel.exe", "quorvel"},
        {"C:/q/quorvel.exe", "quorvel"},
        {"/opt/q/timer.old.exe", "timer.old"},
        {"/opt/my.apps/timer", "timer"},
        {"D:\\my.apps\\timer", "timer"},
        {"/opt/q/.quorvel", ".quorvel"},
        {"quorvel.exe", "quorvel"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramTitle(c.path), c.title) << c.path;
}

struct Shown {
    std::string title, text;
};

TEST(ReportError, OkReturnsAndTheNextErrorShowsTheDialogAgain) {
    std::vector<Shown> shown;
    const ErrorDialogFunction ok = [&](const std::string& title, const std::string& text) {
        shown.push_back({title, text});
        return ErrorAnswer::Ok;
    };
    ReportError("Stream write error", ok);
    ReportError("second", ok);
    // ASSERT, because the lines below index both entries.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, ProgramTitle(ExecutablePath()));
    // This is the name of the test executable itself, so renaming that target breaks the check.
    EXPECT_EQ(shown[0].title, "core_tests");
    EXPECT_EQ(shown[0].text, std::string("Stream write error.") + kTail);
    EXPECT_EQ(shown[1].text, std::string("second.") + kTail);
}

// The mark that a dialog is open must be cleared when the dialog throws. Otherwise the second
// report would count as an error during an open dialog and end the process.
TEST(ReportError, ADialogThatFailsDoesNotLeaveItOpen) {
    EXPECT_THROW(ReportError("first",
                             [](const std::string&, const std::string&) -> ErrorAnswer {
                                 throw std::runtime_error("no dialog");
                             }),
                 std::runtime_error);
    int shown = 0;
    ReportError("second", [&](const std::string&, const std::string&) {
        ++shown;
        return ErrorAnswer::Ok;
    });
    EXPECT_EQ(shown, 1);
}

TEST(ReportErrorDeathTest, CancelEndsTheProcessAtOnceWithStatusZero) {
    // The block runs in a child process and its stderr is matched. Exit status 3 and the printed
    // line are reached only if ReportError returns, so either one shows that Cancel did not end
    // the process.
    EXPECT_EXIT(
        {
            ReportError("boom", [](const std::string&, const std::string&) { return ErrorAnswer::Cancel; });
            std::fprintf(stderr, "still running\n");
            std::exit(3);
        },
        testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("still running")));
}

TEST(ReportErrorDeathTest, AnErrorWhileTheDialogIsOpenEndsTheProcessWithoutASecondDialog) {
    EXPECT_EXIT(
        {
            int dialogs = 0;
            ErrorDialogFunction dialog;
            dialog = [&](const std::string&, const std::string&) {
                // The nested report passes the same dialog, so showing it again would raise the
                // count to 2 and leave a trace in stderr. The function is declared before it is
                // assigned because the lambda refers to it.
                if (++dialogs > 1)
                    std::fprintf(stderr, "second dialog\n");
                // Another handler fails inside the dialog's own message loop.
                ReportError("second", dialog);
                return ErrorAnswer::Ok;
            };
            ReportError("first", dialog);
            std::fprintf(stderr, "still running\n");
            std::exit(3);
        },
        testing::ExitedWithCode(0),
        testing::AllOf(testing::Not(testing::HasSubstr("second dialog")),
                       testing::Not(testing::HasSubstr("still running"))));
}

} // namespace
} // namespace quorvel
