// Start-up with something at the settings path that is not a regular file: the windows come up at
// once with their designed positions, after the error dialog, instead of waiting on a FIFO or
// reading a device for ever.
#include "RowName.h"
#include "WindowsTest.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Puts something unreadable at the settings path, then creates the windows in a forked child that
// reports through its exit status. The parent polls that child against a deadline, so a start-up
// that blocks or reads without end becomes a failed test instead of a hung run.
struct OddFileCase {
    const char* name;
    std::function<void(const std::string&)> make;
};

void PrintTo(const OddFileCase& c, std::ostream* out) {
    *out << c.name;
}

const OddFileCase kOddFileCases[] = {
    {"Fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
    {"LinkToDevZero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
};

class SettingsOddFileTest : public WindowsTest, public ::testing::WithParamInterface<OddFileCase> {};

TEST_P(SettingsOddFileTest, WindowsComeUpAtOnceWithTheError) {
    const OddFileCase& c = GetParam();
    c.make(iniPath_);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        CreateWindows();
        const QString refused = QString::fromStdString("Unable to open file \"" + iniPath_ + "\".\r\n");
        // Creating the two windows has to give two refusals, both kept in the child's own copy of
        // the fixture.
        const bool ok = errors_.size() == 2 && errors_[0].startsWith(refused) &&
                        errors_[1].startsWith(refused) && Form1->Left() == 68 && Form1->Top() == 112 &&
                        Form2->Left() == 65 && Form2->Top() == 15;
        // _Exit runs no destructors or exit handlers, so only the parent tears down the fixture.
        std::_Exit(ok ? 0 : 1);
    }
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // With WNOHANG, waitpid returns 0 while the child still runs, and its pid once status is
    // filled in.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            kill(child, SIGKILL);
            // This wait reaps the killed child; its status then says signalled, so WIFEXITED is
            // false below.
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // symlink_status examines the link itself, not its target.
    EXPECT_NE(std::filesystem::symlink_status(iniPath_).type(), std::filesystem::file_type::regular);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsOddFileTest, ::testing::ValuesIn(kOddFileCases),
                         quorvel::test_rows::RowName());

} // namespace
