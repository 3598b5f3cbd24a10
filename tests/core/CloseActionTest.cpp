/*
 * Checks how a close of the main form is decided: CloseMainForm hands the handler a close action,
 * turns an exception from it into a reported message, and returns whether the program ends. The
 * table covers a normal end, a failure and a changed action, and a last test closes twice to show
 * that an abandoned close does not affect the next one.
 */
#include "CloseAction.h"

#include "RowName.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel {
namespace {

struct CloseCase {
    const char* name;
    std::function<void(TCloseAction&)> formClose;
    bool ends;
    std::vector<std::string> reported;
};

const CloseCase kCloseCases[] = {
    {"HandlerRunsToItsEnd", [](TCloseAction&) {}, true, {}},
    {"SavingFails",
     [](TCloseAction&) { throw std::runtime_error("Stream write error"); },
     false,
     {"Stream write error"}},
    {"HandlerChoosesToHide", [](TCloseAction& action) { action = TCloseAction::caHide; }, false, {}},
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class CloseActionTestCloses : public testing::TestWithParam<CloseCase> {};

// The handler finds caFree preset; the program ends when the handler runs to its end and leaves it.
TEST_P(CloseActionTestCloses, EndTheProgramOnlyWhenTheHandlerRanToItsEndWithCaFree) {
    const CloseCase& c = GetParam();
    std::vector<TCloseAction> seen;
    std::vector<std::string> reported;
    const bool ends = CloseMainForm(
        [&](TCloseAction& action) {
            // Recorded before the handler runs, so the preset is kept even when the handler throws
            // or changes it. The single element expected below also proves that the handler ran
            // just once.
            seen.push_back(action);
            c.formClose(action);
        },
        [&](std::string_view message) { reported.emplace_back(message); });
    EXPECT_EQ(ends, c.ends);
    EXPECT_EQ(seen, std::vector<TCloseAction>{TCloseAction::caFree});
    EXPECT_EQ(reported, c.reported);
}

INSTANTIATE_TEST_SUITE_P(Table, CloseActionTestCloses, testing::ValuesIn(kCloseCases),
                         quorvel::test_rows::RowName());

// An abandoned close leaves nothing behind: the next close runs the handler again, from caFree.
TEST(CloseActionTest, ALaterCloseRunsTheHandlerAgain) {
    int runs = 0;
    const auto formClose = [&](TCloseAction& action) {
        EXPECT_EQ(action, TCloseAction::caFree);
        // Changed before the throw, so a choice carried over from the failed close would be caught
        // by the check above in the second run, which puts caFree back and ends the program.
        action = TCloseAction::caNone;
        if (++runs == 1)
            throw std::runtime_error("Unable to create file");
        action = TCloseAction::caFree;
    };
    const auto report = [](std::string_view) {};
    EXPECT_FALSE(CloseMainForm(formClose, report));
    EXPECT_TRUE(CloseMainForm(formClose, report));
    EXPECT_EQ(runs, 2);
}

} // namespace
} // namespace quorvel
