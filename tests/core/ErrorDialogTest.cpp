/*
 * Checks how an error message becomes the text and title of a dialog, and what happens after the
 * user answers it. Two tables drive ErrorText and ProgramTitle directly; the other tests hand
 * ErrorReporting a lambda in place of a real dialog, so the answer, an exception or a nested error
 * can be chosen. Cases in which ReportError must end the process run as death tests, because their
 * outcome is visible only in an exit status and on stderr.
 */
#include "ErrorDialog.h"

#include "Executable.h"

#include "QuotedText.h"
#include "RowName.h"
#include <gmock/gmock.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

// Starts right after the full stop, so each expected text below is the message, "." if it lacks
// one, and this tail.
constexpr const char* kTail =
    "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.";

struct ErrorTextCase {
    const char* name;
    const char* message;
    // A std::string, unlike the other members, because the rows build it at run time by appending
    // kTail.
    std::string text;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// struct it prints.
void PrintTo(const ErrorTextCase& c, std::ostream* out) {
    *out << test_text::Quoted(c.message);
}

// Nothing is trimmed before the full stop is added: "ends with a space " becomes "ends with a
// space .", and an empty message becomes "." alone.
const ErrorTextCase kErrorTextCases[] = {
    {"AddsAFullStop", "Unable to create file \"/x/q.ini\"",
     std::string("Unable to create file \"/x/q.ini\".") + kTail},
    {"KeepsAFullStop", "Stream write error.", std::string("Stream write error.") + kTail},
    {"Empty", "", std::string(".") + kTail},
    {"EndsWithASpace", "ends with a space ", std::string("ends with a space .") + kTail},
    // Markup and line breaks in a message are text like any other.
    {"MarkupAndALineBreak", "r<b>3\nx", std::string("r<b>3\nx.") + kTail},
};

class ErrorDialogTestErrorText : public testing::TestWithParam<ErrorTextCase> {};

TEST_P(ErrorDialogTestErrorText, AddsAFullStopWhenMissingAndTheTwoLinesWithCrLf) {
    EXPECT_EQ(ErrorText(GetParam().message), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorDialogTestErrorText, testing::ValuesIn(kErrorTextCases),
                         quorvel::test_rows::RowName());

struct TitleCase {
    const char* name;
    const char* path;
    const char* title;
};

void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << test_text::Quoted(c.path);
}

// A point counts only behind the last folder separator, of either kind, and only the last one
// cuts: "timer.old.exe" gives "timer.old", while "/opt/my.apps/timer" stays "timer". A leading
// point is part of the name.
const TitleCase kTitleCases[] = {
    {"PosixPath", "/opt/q/quorvel", "quorvel"},
    {"WindowsPath", "C:\\q\\quorvel.exe", "quorvel"},
    {"WindowsPathWithSlashes", "C:/q/quorvel.exe", "quorvel"},
    {"OnlyTheLastExtension", "/opt/q/timer.old.exe", "timer.old"},
    {"PointInAPosixFolder", "/opt/my.apps/timer", "timer"},
    {"PointInAWindowsFolder", "D:\\my.apps\\timer", "timer"},
    {"HiddenFile", "/opt/q/.quorvel", ".quorvel"},
    {"NoFolder", "quorvel.exe", "quorvel"},
    {"Empty", "", ""},
};

class ErrorDialogTestProgramTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(ErrorDialogTestProgramTitle, IsTheFileNameWithoutFolderAndExtension) {
    EXPECT_EQ(ProgramTitle(GetParam().path), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorDialogTestProgramTitle, testing::ValuesIn(kTitleCases),
                         quorvel::test_rows::RowName());

struct Shown {
    std::string title, text;
};

TEST(ErrorDialogTest, OkReturnsAndTheNextErrorShowsTheDialogAgain) {
    std::vector<Shown> shown;
    ErrorReporting errors([&](const std::string& title, const std::string& text) {
        shown.push_back({title, text});
        return ErrorAnswer::Ok;
    });
    errors.ReportError("Stream write error");
    errors.ReportError("second");
    // ASSERT rather than EXPECT, since the lines below index both elements.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, ProgramTitle(ExecutablePath()));
    // Ties the test to the name of its own executable; renaming the test program means changing
    // this text too.
    EXPECT_EQ(shown[0].title, "core_tests");
    EXPECT_EQ(shown[0].text, std::string("Stream write error.") + kTail);
    EXPECT_EQ(shown[1].text, std::string("second.") + kTail);
}

TEST(ErrorDialogTest, ADialogThatFailsDoesNotLeaveItOpen) {
    bool fails = true;
    int shown = 0;
    ErrorReporting errors([&](const std::string&, const std::string&) {
        // std::exchange returns the old value and stores false, so the first call throws and the
        // second one gets through.
        if (std::exchange(fails, false))
            throw std::runtime_error("no dialog");
        ++shown;
        return ErrorAnswer::Ok;
    });
    EXPECT_THROW(errors.ReportError("first"), std::runtime_error);
    // An error reported while a dialog counts as open ends the process, so this call returns only
    // if the exception cleared that state.
    errors.ReportError("second");
    EXPECT_EQ(shown, 1);
}

// The statement runs in a child process. If ReportError returned, the child would print a line and
// exit with 3, failing both the status check and the stderr matcher.
TEST(ErrorDialogTestDeathTest, CancelEndsTheProcessAtOnceWithStatusZero) {
    EXPECT_EXIT(
        {
            ErrorReporting errors([](const std::string&, const std::string&) { return ErrorAnswer::Cancel; });
            errors.ReportError("boom");
            std::fprintf(stderr, "still running\n");
            std::exit(3);
        },
        testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("still running")));
}

TEST(ErrorDialogTestDeathTest, AnErrorWhileTheDialogIsOpenEndsTheProcessWithoutASecondDialog) {
    EXPECT_EXIT(
        {
            int dialogs = 0;
            ErrorReporting errors([&](const std::string&, const std::string&) {
                // The count goes to stderr because the child's variables are lost to the parent
                // when it exits.
                if (++dialogs > 1)
                    std::fprintf(stderr, "second dialog\n");
                // Another handler fails inside the dialog's own message loop.
                errors.ReportError("second");
                return ErrorAnswer::Ok;
            });
            errors.ReportError("first");
            std::fprintf(stderr, "still running\n");
            std::exit(3);
        },
        testing::ExitedWithCode(0),
        testing::AllOf(testing::Not(testing::HasSubstr("second dialog")),
                       testing::Not(testing::HasSubstr("still running"))));
}

} // namespace
} // namespace quorvel
