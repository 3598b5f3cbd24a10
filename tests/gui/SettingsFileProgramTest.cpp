// The real program and the settings file of its run: where it finds itself (replaced, started through
// the dynamic loader, without /proc, on a path too long to name), and what a close writes there.
#ifdef __linux__

#include "ProgramProcess.h"
#include "RunContext.h"
#include "TestApplication.h"
#include "TestRun.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A copy of the built program in top/app, started by a command of the test's choosing; this process
// has an application object on a run that expects no error.
class SettingsFileProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        top_ = folder_.path().toStdString();
        app_ = top_ / "app";
        fs::create_directory(app_);
        Install(app_ / "quorvel");
        process_.setProcessEnvironment(ProgramEnvironment());
        process_.setWorkingDirectory(QString::fromStdString(top_.string()));
    }

    void TearDown() override {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    static void Install(const fs::path& program) {
        fs::copy_file(QUORVEL_PROGRAM, program);
        fs::permissions(program, fs::perms(0755));
    }

    // Starts the command and waits until the program waits for events: its start-up is over, or an
    // error box of its start-up is open.
    void Start(const std::string& command, const std::vector<std::string>& arguments = {}) {
        QStringList list;
        for (const std::string& argument : arguments)
            list << QString::fromStdString(argument);
        process_.start(QString::fromStdString(command), list);
        ASSERT_TRUE(process_.waitForStarted());
        // A shell or a launcher before the program, waiting for its own helpers, is not at rest.
        ASSERT_TRUE(ComesToRest(process_, [this] { return StillLaunching(); }))
            << "the program never came to rest: " << process_.readAllStandardError().toStdString();
    }

    bool StillLaunching() const {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(process_.processId()));
        if (!comm.open(QIODevice::ReadOnly))
            return false;
        const QByteArray name = comm.readAll().trimmed();
        return name == "bash" || name == "sh" || name == "unshare" || name == "env";
    }

    // A stop signal saves as a close does; the program ends with status 0.
    void Stop() {
        ASSERT_EQ(::kill(pid_t(process_.processId()), SIGTERM), 0);
        ASSERT_TRUE(process_.waitForFinished(10000)) << "still running after SIGTERM";
        EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process_.exitCode(), 0);
    }

    // What a close writes without a settings file before it.
    static constexpr const char* kSaved = "[TimerEn]\r\n1=0\r\n";

    quorvel::RunContext run_{.errors = quorvel::ErrorReporting(&quorvel::test_run::UnexpectedErrorDialog)};
    TestApplication application_{run_};
    QTemporaryDir folder_;
    fs::path top_;
    fs::path app_;
    QProcess process_;
};

#define SKIP_UNLESS_ROOT()                                                                                   \
    do {                                                                                                     \
        if (::getuid() != 0)                                                                                 \
            GTEST_SKIP() << "needs root";                                                                    \
    } while (false)

// Root runs the program from pub/app, where pub may be written by anyone. Another user watches app
// and, at the close's first rewrite, renames app away and puts a link to root's private folder in its
// place: the close goes on in the folder the program started in.
TEST_F(SettingsFileProgramTest, AFolderSwappedForALinkDuringTheCloseChangesNothing) {
    SKIP_UNLESS_ROOT();
    const fs::path pub = top_ / "pub";
    const fs::path guarded = top_ / "guarded";
    fs::create_directory(pub);
    fs::create_directory(guarded);
    fs::rename(app_, pub / "app");
    app_ = pub / "app";
    fs::permissions(top_, fs::perms(0755));
    fs::permissions(pub, fs::perms(0777));
    fs::permissions(guarded, fs::perms(0700));
    Put(guarded / "quorvel.ini", "root's own\n");
    Start((app_ / "quorvel").string());

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t swapper = ::fork();
    if (swapper == 0) {
        // The other user: daemon.
        if (::setgid(1) != 0 || ::setuid(1) != 0)
            ::_exit(1);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        if (watch < 0 || ::inotify_add_watch(watch, app_.c_str(), IN_MOVED_TO) < 0 ||
            ::write(ready[1], "r", 1) != 1)
            ::_exit(1);
        for (bool rewritten = false; !rewritten;) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            if (n <= 0)
                ::_exit(1);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                rewritten = rewritten || (event->len > 0 && std::string(event->name) == "quorvel.ini");
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        const bool swapped = ::rename(app_.c_str(), (pub / "moved").c_str()) == 0 &&
                             ::symlink(guarded.c_str(), app_.c_str()) == 0;
        ::_exit(swapped ? 0 : 2);
    }
    ::close(ready[1]);
    pollfd started{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&started, 1, 10000), 1);
    ::close(ready[0]);

    Stop();
    int status = -1;
    for (int i = 0; i < 100 && ::waitpid(swapper, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(50ms);
    if (status == -1) {
        ::kill(swapper, SIGKILL);
        ::waitpid(swapper, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the swap was not made";
    EXPECT_EQ(Bytes(guarded / "quorvel.ini"), "root's own\n");
    EXPECT_EQ(Entries(guarded), std::vector<std::string>{"quorvel.ini"});
    EXPECT_THAT(Bytes(pub / "moved" / "quorvel.ini"),
                ::testing::HasSubstr("[TimerEn]\r\n1=0\r\n2=0\r\n3=0\r\n4=0\r\n5=0\r\n6=0\r\n7=0\r\n"));
}

// An upgrade that removes the executable and puts a new one in its place while the program runs.
TEST_F(SettingsFileProgramTest, AReplacedExecutableSavesIntoTheFileItStartedWith) {
    Start((app_ / "quorvel").string());
    fs::remove(app_ / "quorvel");
    Install(app_ / "quorvel");
    Stop();
    EXPECT_THAT(Bytes(app_ / "quorvel.ini"), ::testing::HasSubstr(kSaved));
    EXPECT_EQ(Entries(app_), (std::vector<std::string>{"quorvel", "quorvel.ini"}));
}

TEST_F(SettingsFileProgramTest, AFolderDeletedWhileItRunsIsNotMadeAgain) {
    Start((app_ / "quorvel").string());
    fs::remove_all(app_);
    ASSERT_EQ(::kill(pid_t(process_.processId()), SIGTERM), 0);
    // The save fails and its error box opens; whether or not the program ends, nothing is made.
    ComesToRest(process_, [this] { return StillLaunching(); });
    EXPECT_FALSE(fs::exists(app_));
    EXPECT_EQ(Entries(top_), std::vector<std::string>{});
}

// The dynamic loader, run as a program, starts the program itself (the way round a folder mounted
// noexec): the settings file lies beside the program, not beside the loader.
TEST_F(SettingsFileProgramTest, StartedThroughTheDynamicLoaderItFindsItsOwnFile) {
    const fs::path system = "/lib64/ld-linux-x86-64.so.2";
    if (!fs::exists(system))
        GTEST_SKIP() << "no " << system;
    const fs::path loader = top_ / "loader" / "ld-linux-x86-64.so.2";
    fs::create_directory(loader.parent_path());
    fs::copy_file(fs::canonical(system), loader);
    fs::permissions(loader, fs::perms(0755));
    Start(loader.string(), {(app_ / "quorvel").string()});
    Stop();
    EXPECT_THAT(Bytes(app_ / "quorvel.ini"), ::testing::HasSubstr(kSaved));
    EXPECT_EQ(Entries(loader.parent_path()), std::vector<std::string>{"ld-linux-x86-64.so.2"});
}

// Without /proc it cannot tell where it lies: it reports that at start-up and writes nothing anywhere,
// neither beside itself nor in the current folder.
TEST_F(SettingsFileProgramTest, WithoutProcItWritesNothing) {
    SKIP_UNLESS_ROOT();
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer itself needs /proc to start the program";
#endif
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "cannot make a mount namespace here";
    Start("unshare", {"-m", "sh", "-c", "umount -l /proc && exec \"$0\"", (app_ / "quorvel").string()});
    Stop();
    EXPECT_EQ(Entries(top_), std::vector<std::string>{"app"});
    EXPECT_EQ(Entries(app_), std::vector<std::string>{"quorvel"});
}

// An executable path longer than PATH_MAX, which the kernel cannot name: the same.
TEST_F(SettingsFileProgramTest, OnAPathTooLongToNameItWritesNothing) {
    const std::string name(250, 'd');
    std::string make;
    std::string enter;
    for (int depth = 0; depth < 20; ++depth) {
        make += "mkdir " + name + " && cd " + name + " && ";
        enter += "cd " + name + " && ";
    }
    QProcess maker;
    maker.setWorkingDirectory(QString::fromStdString(top_.string()));
    maker.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QString::fromStdString(make + "cp \"$0\" quorvel"),
                 QStringLiteral(QUORVEL_PROGRAM)});
    ASSERT_TRUE(maker.waitForFinished());
    ASSERT_EQ(maker.exitCode(), 0);
    // bash names the program by its full path, which is too long: env runs it by the relative one.
    Start("bash", {"-c", enter + "exec env ./quorvel"});
    Stop();
    QProcess shell;
    shell.setWorkingDirectory(QString::fromStdString(top_.string()));
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), QString::fromStdString(enter + "ls -A")});
    shell.waitForFinished();
    EXPECT_EQ(shell.readAllStandardOutput().toStdString(), "quorvel\n");
    EXPECT_EQ(Entries(top_), (std::vector<std::string>{"app", name}));
    QProcess::execute(QStringLiteral("rm"),
                      {QStringLiteral("-rf"), QString::fromStdString((top_ / name).string())});
}

// The longest program name whose settings name still fits the system's 255 bytes.
TEST_F(SettingsFileProgramTest, TheLongestNameSaves) {
    const std::string name(251, 'q');
    fs::rename(app_ / "quorvel", app_ / name);
    Start((app_ / name).string());
    Stop();
    EXPECT_THAT(Bytes(app_ / (name + ".ini")), ::testing::HasSubstr(kSaved));
    EXPECT_EQ(Entries(app_), (std::vector<std::string>{name, name + ".ini"}));
}

// A settings file mounted on its own, as containers mount single files.
TEST_F(SettingsFileProgramTest, ABindMountedFileIsSaved) {
    SKIP_UNLESS_ROOT();
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "cannot make a mount namespace here";
    const fs::path source = top_ / "mounted.ini";
    Put(source, "[Form1]\r\nTop=300\r\n");
    Put(app_ / "quorvel.ini", "");
    Start("unshare", {"-m", "sh", "-c", "mount --bind \"$1\" \"$2\" && exec \"$0\"",
                      (app_ / "quorvel").string(), source.string(), (app_ / "quorvel.ini").string()});
    Stop();
    EXPECT_THAT(Bytes(source), ::testing::StartsWith("[Form1]\r\nTop=300\r\n"));
    EXPECT_THAT(Bytes(source), ::testing::HasSubstr(kSaved));
    EXPECT_EQ(Entries(app_), (std::vector<std::string>{"quorvel", "quorvel.ini"}));
}

// Files of the user's that look like temporary files stay; the access list and the user's own
// attributes of the settings file stay with it.
TEST_F(SettingsFileProgramTest, TheUsersFilesAndAttributesAreKept) {
    Put(app_ / "quorvel.ini.tmp-backup", "mine");
    Put(app_ / "quorvel.ini.tmp-240115", "mine too");
    const fs::path ini = app_ / "quorvel.ini";
    Put(ini, "[Form1]\r\nTop=300\r\n");
    const bool attributes = ::setxattr(ini.c_str(), "user.origin", "synced", 6, 0) == 0;
    Start((app_ / "quorvel").string());
    Stop();
    EXPECT_THAT(Bytes(ini), ::testing::HasSubstr(kSaved));
    EXPECT_EQ(Bytes(app_ / "quorvel.ini.tmp-backup"), "mine");
    EXPECT_EQ(Bytes(app_ / "quorvel.ini.tmp-240115"), "mine too");
    if (attributes) {
        char value[16] = {};
        EXPECT_EQ(::getxattr(ini.c_str(), "user.origin", value, sizeof value), 6);
        EXPECT_STREQ(value, "synced");
    }
}

} // namespace

#endif
