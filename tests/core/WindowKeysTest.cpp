/*
 * Runs a table of key, modifier, window and focus combinations through ActionOfKey in a single
 * parameterized test and compares the action each gives. Return is decided by the focus, Escape by
 * the window and the modifier.
 */
#include "WindowKeys.h"

#include "RowName.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quorvel {
namespace {

struct KeyCase {
    const char* name;
    WindowKey key;
    // In the order ActionOfKey takes them: a swapped pair of flags would still compile, in a row
    // or in the call.
    bool withModifier, settingDialog, focusOnPushButton;
    KeyAction action;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

// Rows that differ in one flag show which flag decides: Escape hides the dialog with the focus on
// a button or off it, but not with a modifier held.
const KeyCase kKeyCases[] = {
    {"ReturnOnAButtonOfTheMainWindow", WindowKey::Return, false, false, true, KeyAction::PressFocusedButton},
    {"ReturnOnAButtonOfTheDialog", WindowKey::Return, false, true, true, KeyAction::PressFocusedButton},
    // The keypad's Enter comes with a modifier of its own.
    {"KeypadEnterOnAButton", WindowKey::Return, true, true, true, KeyAction::PressFocusedButton},
    {"ReturnOnACheckBoxOrABox", WindowKey::Return, false, false, false, KeyAction::None},
    {"EscapeInTheDialog", WindowKey::Escape, false, true, false, KeyAction::HideDialog},
    {"EscapeOnTheDialogsButton", WindowKey::Escape, false, true, true, KeyAction::HideDialog},
    {"ShiftEscapeInTheDialog", WindowKey::Escape, true, true, false, KeyAction::None},
    {"EscapeInTheMainWindow", WindowKey::Escape, false, false, true, KeyAction::None},
    {"OtherKeyOnAButton", WindowKey::Other, false, true, true, KeyAction::None},
};

class WindowKeysTestActionOfKey : public testing::TestWithParam<KeyCase> {};

TEST_P(WindowKeysTestActionOfKey, ReturnPressesTheFocusedButtonAndEscapeHidesTheDialog) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(ActionOfKey(c.key, c.withModifier, c.settingDialog, c.focusOnPushButton), c.action);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowKeysTestActionOfKey, testing::ValuesIn(kKeyCases),
                         quorvel::test_rows::RowName());

} // namespace
} // namespace quorvel
