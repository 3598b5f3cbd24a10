/*
 * Checks that CreateForm sets the caller's pointer before the constructor runs, empties it again
 * when the constructor throws, and passes its further arguments on. The window types here record
 * or refuse their construction, and each test that gets a window deletes it.
 */
#include "CreateForm.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct Window;
Window* global = nullptr;
Window* seenDuringConstruction = nullptr;

struct Window {
    explicit Window(bool fail = false) {
        // Copies the global pointer as it stands during construction, which lets the test see
        // whether it was already set.
        seenDuringConstruction = global;
        if (fail)
            throw std::runtime_error("construction failed");
    }
};

// A window made with what its run gives it.
struct WindowOfARun {
    WindowOfARun(std::string& run, int row)
        : run(run)
        , row(row) {}
    std::string& run;
    int row;
};

struct FailingWindow : Window {
    FailingWindow()
        : Window(true) {}
};

TEST(CreateFormTest, CreateFormNamesTheWindowBeforeItsConstructionRuns) {
    seenDuringConstruction = nullptr;
    quorvel::CreateForm(global);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(seenDuringConstruction, global);
    delete global;
    global = nullptr;
}

TEST(CreateFormTest, AFailedConstructionEmptiesTheReferenceAgain) {
    FailingWindow* failing = nullptr;
    EXPECT_THROW(quorvel::CreateForm(failing), std::runtime_error);
    EXPECT_EQ(failing, nullptr);
}

TEST(CreateFormTest, CreateFormPassesItsArgumentsToTheConstructor) {
    std::string run = "the run";
    WindowOfARun* window = nullptr;
    quorvel::CreateForm(window, run, 3);
    ASSERT_NE(window, nullptr);
    // Compares addresses, not texts: a copy of the string would be equal and still be wrong.
    EXPECT_EQ(&window->run, &run);
    EXPECT_EQ(window->row, 3);
    delete window;
}

} // namespace
