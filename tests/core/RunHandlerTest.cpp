/*
 * Checks that RunHandler catches whatever a handler throws, passes its message on and returns
 * whether the handler ended normally. The first test hands it a plain reporting function, the
 * second a RunContext whose error dialog is replaced by a recorder.
 */
#include "RunHandler.h"

#include "RunContext.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(RunHandlerTest, RunHandlerReportsWhatEscapesAndSaysWhetherTheHandlerRanToItsEnd) {
    std::string reported;
    const auto report = [&](std::string_view message) { reported = message; };

    EXPECT_TRUE(quorvel::RunHandler([] {}, report));
    EXPECT_EQ(reported, "");

    EXPECT_FALSE(quorvel::RunHandler([] { throw std::runtime_error("Stream write error"); }, report));
    EXPECT_EQ(reported, "Stream write error");

    // An int has no what(), so this one reaches the report as a fixed text.
    EXPECT_FALSE(quorvel::RunHandler([] { throw 42; }, report));
    EXPECT_EQ(reported, "Unknown error");
}

// Every handler's error takes one road, the same in both programs: the run's error dialog, with the
// title the run was given, whatever escaped the handler.
TEST(RunHandlerTest, AHandlersErrorGoesToTheRunsDialogWithTheRunsTitle) {
    std::vector<std::string> shown;
    quorvel::RunContext run{.errors = quorvel::ErrorReporting(
                                [&](const std::string& title, const std::string& text) {
                                    shown.push_back(title + ": " + text);
                                    return quorvel::ErrorAnswer::Ok;
                                },
                                "Timers")};
    EXPECT_TRUE(quorvel::RunHandler(run, [] {}));
    EXPECT_FALSE(quorvel::RunHandler(run, [] { throw std::runtime_error("Unable to open file"); }));
    EXPECT_FALSE(quorvel::RunHandler(run, [] { throw 42; }));
    // Two entries for three handlers: the one that ended normally showed no dialog. The expected
    // texts pass through ErrorText, since the dialog gets its result and not the bare message.
    EXPECT_EQ(shown, (std::vector<std::string>{"Timers: " + quorvel::ErrorText("Unable to open file"),
                                               "Timers: " + quorvel::ErrorText("Unknown error")}));
}

} // namespace
