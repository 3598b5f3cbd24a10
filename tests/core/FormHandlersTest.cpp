/*
 * Tests two helpers around windows: CreateForm, which must store the new object's address in the
 * caller's pointer before the constructor runs and clear it if that constructor throws, and
 * RunHandler, which turns an escaping exception into a reported message and a false result.
 */
#include "FormHandlers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct Window;
Window* global = nullptr;
Window* seenDuringConstruction = nullptr;

struct Window {
    explicit Window(bool fail = false) {
        // Copies the global while construction is still under way; comparing the two pointers
        // afterwards shows when the address was stored.
        seenDuringConstruction = global;
        if (fail)
            throw std::runtime_error("construction failed");
    }
};

struct FailingWindow : Window {
    FailingWindow()
        : Window(true) {}
};

TEST(FormHandlersTest, CreateFormNamesTheWindowBeforeItsConstructionRuns) {
    seenDuringConstruction = nullptr;
    quorvel::CreateForm(global);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(seenDuringConstruction, global);
    delete global;
    global = nullptr;
}

TEST(FormHandlersTest, AFailedConstructionEmptiesTheReferenceAgain) {
    FailingWindow* failing = nullptr;
    EXPECT_THROW(quorvel::CreateForm(failing), std::runtime_error);
    EXPECT_EQ(failing, nullptr);
}

TEST(FormHandlersTest, RunHandlerReportsWhatEscapesAndSaysWhetherTheHandlerRanToItsEnd) {
    std::string reported;
    const auto report = [&](std::string_view message) { reported = message; };

    EXPECT_TRUE(quorvel::RunHandler([] {}, report));
    EXPECT_EQ(reported, "");

    EXPECT_FALSE(quorvel::RunHandler([] { throw std::runtime_error("Stream write error"); }, report));
    EXPECT_EQ(reported, "Stream write error");

    // An int carries no message, so a fixed text is reported.
    EXPECT_FALSE(quorvel::RunHandler([] { throw 42; }, report));
    EXPECT_EQ(reported, "Unknown error");
}

} // namespace
