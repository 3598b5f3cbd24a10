#include "Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests run in a fresh copy of this program, which builds its own application object.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
