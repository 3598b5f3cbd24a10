// The program's outer frame: the real program in a process of its own (command line, stop signals,
// image plugins), and the session end inside this one.
#ifdef __linux__

#include "ProgramProcess.h"
#include "SessionEnd.h"
#include "Windows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtGui/private/qguiapplication_p.h>
#include <QTimer>

#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Counts the times a file in a folder is replaced by another (a rewrite of the settings file).
class RewriteCounter {
public:
    RewriteCounter(const QString& folder, const QString& name)
        : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        , name(name.toStdString()) {
        inotify_add_watch(fd, folder.toLocal8Bit().constData(), IN_MOVED_TO);
    }
    ~RewriteCounter() { close(fd); }

    int Count() {
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = read(fd, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0 && name == event->name)
                    ++count;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int fd;
    std::string name;
    int count = 0;
};

// How many times one save replaces the settings file, measured on a close of the main window. Leaves
// the settings file path at its default.
int RewritesPerSave() {
    QTemporaryDir folder;
    quorvel::SetSettingsFilePathForTesting(folder.filePath(QStringLiteral("quorvel.ini")).toStdString());
    RewriteCounter rewrites(folder.path(), QStringLiteral("quorvel.ini"));
    CreateForm(Form1);
    CreateForm(Form2);
    Form1->close();
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
    quorvel::SetSettingsFilePathForTesting(std::nullopt);
    return rewrites.Count();
}

// The built program, copied into a folder of its own with its settings file beside it, run headless.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        program = folder.filePath(QStringLiteral("quorvel"));
        ini = folder.filePath(QStringLiteral("quorvel.ini"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVEL_PROGRAM), program));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.remove(QStringLiteral("SESSION_MANAGER"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder.path());
    }

    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // Starts the program and waits until it waits for events (its start-up is over, or an error box
    // of its start-up is open).
    void Start(const QStringList& arguments = {}) {
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted());
        long long last = -1;
        int still = 0;
        for (int i = 0; i < 200 && still < 3; ++i) {
            std::this_thread::sleep_for(100ms);
            const long long time = ProcessorTime(process);
            ASSERT_GE(time, 0) << "the program ended: " << process.readAllStandardError().toStdString();
            still = time == last ? still + 1 : 0;
            last = time;
        }
        ASSERT_EQ(still, 3) << "the program never came to rest";
    }

    // Sends the signal; expects the program to end by itself with status 0.
    void StopWith(int signal) {
        ASSERT_EQ(kill(pid_t(process.processId()), signal), 0);
        ASSERT_TRUE(process.waitForFinished(10000)) << "still running after signal " << signal;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "signal " << signal;
        EXPECT_EQ(process.exitCode(), 0) << "signal " << signal;
    }

    std::string ReadIni() const {
        QFile file(ini);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    QTemporaryDir folder;
    QString program;
    QString ini;
    QProcess process;
};

TEST_F(ProgramTest, EachStopSignalSavesOnceAndEndsWithStatusZero) {
    const int rewritesPerSave = RewritesPerSave();
    ASSERT_GT(rewritesPerSave, 0);
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        QFile::remove(ini);
        Start();
        RewriteCounter rewrites(folder.path(), QStringLiteral("quorvel.ini"));
        StopWith(signal);
        EXPECT_THAT(ReadIni(), ::testing::HasSubstr("[TimerEn]\r\n1=0\r\n")) << "signal " << signal;
        EXPECT_EQ(rewrites.Count(), rewritesPerSave) << "signal " << signal;
    }
}

TEST_F(ProgramTest, AStopSignalWhileTheStartUpErrorBoxIsOpenEndsWithStatusZeroAndWritesNothing) {
    // A link to itself cannot be opened, whoever runs the test: the first window's creation reports it.
    std::filesystem::create_symlink("quorvel.ini", ini.toStdString());
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        Start();
        StopWith(signal);
        EXPECT_EQ(std::filesystem::read_symlink(ini.toStdString()), "quorvel.ini");
        EXPECT_EQ(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 2);
    }
}

TEST_F(ProgramTest, CommandLineArgumentsAreIgnored) {
    const QStringList cases[] = {
        {QStringLiteral("-geometry"), QStringLiteral("300x200+500+400")},
        {QStringLiteral("-platform"), QStringLiteral("no-such-platform")},
        {QStringLiteral("-qwindowtitle"), QStringLiteral("Hello"), QStringLiteral("-reverse"),
         QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("-display"),
         QStringLiteral(":99")},
        {QStringLiteral("--help"), QStringLiteral("x.ini")},
    };
    for (const QStringList& arguments : cases) {
        QFile::remove(ini);
        Start(arguments);
        StopWith(SIGTERM);
        EXPECT_THAT(ReadIni(), ::testing::StartsWith("[Form1]\r\nTop=112\r\nLeft=68\r\n"))
            << arguments.join(u' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("x.ini"))));
}

TEST_F(ProgramTest, StartUpLoadsNoImageFormatPlugin) {
    Start();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_THAT(maps.readAll().toStdString(), ::testing::Not(::testing::HasSubstr("/imageformats/")));
    StopWith(SIGTERM);
}

// The end of the desktop session, driven as the platform drives it, in a copy of this process so that
// the stop-signal handlers stay there.
class SessionEndTest : public WindowsTest {};

TEST_F(SessionEndTest, EverySessionEndSavesOnceAndALaterStopSignalSavesAgain) {
    EXPECT_EXIT(
        {
            const int rewritesPerSave = RewritesPerSave();
            quorvel::SetSettingsFilePathForTesting(iniPath);
            CatchStopSignals();
            WatchSessionEnd(*qApp);
            CreateWindows();
            Form1->show();
            RewriteCounter rewrites(folder.path(), QStringLiteral("quorvel.ini"));
            bool ok = true;
            const auto check = [&ok](bool condition, const char* what) {
                if (!condition) {
                    std::fprintf(stderr, "failed: %s\n", what);
                    ok = false;
                }
            };
            check(rewritesPerSave > 0, "a close saves");
            QTimer::singleShot(0, qApp, [&] {
                // Two log-outs, each cancelled, then a stop signal: three saves.
                Form1->SetTime[0] = 1000.25;
                QGuiApplicationPrivate::instance()->commitData();
                check(ReadIni().find("0=1000.25\r\n") != std::string::npos, "first session end saved");
                check(rewrites.Count() == rewritesPerSave, "first session end saved once");
                Form1->SetTime[0] = 2000.5;
                QGuiApplicationPrivate::instance()->commitData();
                check(ReadIni().find("0=2000.5\r\n") != std::string::npos, "second session end saved");
                check(rewrites.Count() == 2 * rewritesPerSave, "second session end saved once");
                Form1->SetTime[0] = 3000.75;
                std::raise(SIGTERM);
            });
            QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
            check(RunEventLoop() == 0, "the stop signal ended the event loop");
            check(ReadIni().find("0=3000.75\r\n") != std::string::npos, "the stop signal saved");
            check(rewrites.Count() == 3 * rewritesPerSave, "the stop signal saved once");
            check(Form1->isVisible(), "no window was closed");
            folder.remove();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

#endif
