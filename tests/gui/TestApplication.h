#pragma once

#include "Application.h"

// The application object of one test, made on the test's run: what escapes an event handler goes to
// that run's error dialog, and the toolkit's state (its fonts, styles, screen reader factories) lasts
// no longer than the test.
class TestApplication {
public:
    explicit TestApplication(quorvel::RunContext& run)
        : application_(argumentCount_, arguments_, run) {}

private:
    int argumentCount_ = 1;
    char name_[10] = "gui_tests";
    char* arguments_[2] = {name_, nullptr};
    TApplication application_;
};
