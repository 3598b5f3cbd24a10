#pragma once

#include "ErrorDialog.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::test_run {

// The error dialog of a test's run in which no handler is expected to fail: it fails the test and
// answers OK.
inline ErrorAnswer UnexpectedErrorDialog(const std::string& title, const std::string& text) {
    ADD_FAILURE() << "error dialog \"" << title << "\": " << text;
    return ErrorAnswer::Ok;
}

} // namespace quorvel::test_run
