// The program's outer frame: the real program in a process of its own (command line, stop signals,
// image plugins), and the session end inside this one.
#ifdef __linux__

#include "ProgramProcess.h"
#include "RowName.h"
#include "SessionEnd.h"
#include "TestRun.h"
#include "WindowsTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtGui/private/qguiapplication_p.h>
#include <QTimer>

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <ostream>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Counts the times a file in a folder is replaced by another (a rewrite of the settings file).
class RewriteCounter {
public:
    RewriteCounter(const QString& folder, const QString& name)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        , name_(name.toStdString()) {
        inotify_add_watch(fd_, folder.toLocal8Bit().constData(), IN_MOVED_TO);
    }
    ~RewriteCounter() { close(fd_); }

    int Count() {
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0 && name_ == event->name)
                    ++count_;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count_;
    }

private:
    int fd_;
    std::string name_;
    int count_ = 0;
};

// How many times one save replaces the settings file, measured on a close of the main window in a run
// of its own.
int RewritesPerSave() {
    QTemporaryDir folder;
    quorvel::RunContext measured{
        .settingsFile =
            quorvel::RunSettingsFile(folder.filePath(QStringLiteral("quorvel.ini")).toStdString()),
        .errors = quorvel::ErrorReporting(&quorvel::test_run::UnexpectedErrorDialog)};
    RewriteCounter rewrites(folder.path(), QStringLiteral("quorvel.ini"));
    quorvel::WindowRun windows(measured);
    CreateForm(Form1, windows);
    CreateForm(Form2, windows);
    Form1->close();
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
    return rewrites.Count();
}

// The built program, copied into a folder of its own with its settings file beside it, run headless;
// this process has an application object on a run that expects no error.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        program_ = folder_.filePath(QStringLiteral("quorvel"));
        ini_ = folder_.filePath(QStringLiteral("quorvel.ini"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVEL_PROGRAM), program_));
        process_.setProcessEnvironment(ProgramEnvironment());
        process_.setWorkingDirectory(folder_.path());
    }

    void TearDown() override {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Starts the program and waits until it waits for events (its start-up is over, or an error box
    // of its start-up is open).
    void Start(const QStringList& arguments = {}) {
        process_.start(program_, arguments);
        ASSERT_TRUE(process_.waitForStarted());
        const bool rested = ComesToRest(process_, [] { return false; });
        if (!rested) {
            ASSERT_GE(ProcessorTime(process_), 0)
                << "the program ended: " << process_.readAllStandardError().toStdString();
        }
        ASSERT_TRUE(rested) << "the program never came to rest";
    }

    // Sends the signal; expects the program to end by itself with status 0.
    void StopWith(int signal) {
        ASSERT_EQ(kill(pid_t(process_.processId()), signal), 0);
        ASSERT_TRUE(process_.waitForFinished(10000)) << "still running after signal " << signal;
        EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit) << "signal " << signal;
        EXPECT_EQ(process_.exitCode(), 0) << "signal " << signal;
    }

    std::string ReadIni() const {
        QFile file(ini_);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    quorvel::RunContext run_{.errors = quorvel::ErrorReporting(&quorvel::test_run::UnexpectedErrorDialog)};
    TestApplication application_{run_};
    QTemporaryDir folder_;
    QString program_;
    QString ini_;
    QProcess process_;
};

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << "signal " << c.signal;
}

const SignalCase kSignalCases[] = {
    {"Terminate", SIGTERM},
    {"HangUp", SIGHUP},
    {"Interrupt", SIGINT},
};

class ShellTestStopSignal : public ShellTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ShellTestStopSignal, SavesOnceAndEndsWithStatusZero) {
    const int signal = GetParam().signal;
    const int rewritesPerSave = RewritesPerSave();
    ASSERT_GT(rewritesPerSave, 0);
    Start();
    RewriteCounter rewrites(folder_.path(), QStringLiteral("quorvel.ini"));
    StopWith(signal);
    EXPECT_THAT(ReadIni(), ::testing::HasSubstr("[TimerEn]\r\n1=0\r\n"));
    EXPECT_EQ(rewrites.Count(), rewritesPerSave);
}

TEST_P(ShellTestStopSignal, WhileTheStartUpErrorBoxIsOpenEndsWithStatusZeroAndWritesNothing) {
    // A link to itself cannot be opened, whoever runs the test: the first window's creation reports it.
    std::filesystem::create_symlink("quorvel.ini", ini_.toStdString());
    Start();
    StopWith(GetParam().signal);
    EXPECT_EQ(std::filesystem::read_symlink(ini_.toStdString()), "quorvel.ini");
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
              2);
}

INSTANTIATE_TEST_SUITE_P(Table, ShellTestStopSignal, ::testing::ValuesIn(kSignalCases),
                         quorvel::test_rows::RowName());

struct ArgumentsCase {
    const char* name;
    QStringList arguments;
};

void PrintTo(const ArgumentsCase& c, std::ostream* out) {
    *out << c.arguments.join(u' ').toStdString();
}

const ArgumentsCase kArgumentsCases[] = {
    {"Geometry", {QStringLiteral("-geometry"), QStringLiteral("300x200+500+400")}},
    {"Platform", {QStringLiteral("-platform"), QStringLiteral("no-such-platform")}},
    {"TitleReverseStyleAndDisplay",
     {QStringLiteral("-qwindowtitle"), QStringLiteral("Hello"), QStringLiteral("-reverse"),
      QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("-display"), QStringLiteral(":99")}},
    {"HelpAndAFile", {QStringLiteral("--help"), QStringLiteral("x.ini")}},
};

class ShellTestCommandLine : public ShellTest, public ::testing::WithParamInterface<ArgumentsCase> {};

TEST_P(ShellTestCommandLine, ArgumentsAreIgnored) {
    Start(GetParam().arguments);
    StopWith(SIGTERM);
    EXPECT_THAT(ReadIni(), ::testing::StartsWith("[Form1]\r\nTop=112\r\nLeft=68\r\n"));
    EXPECT_FALSE(QFile::exists(folder_.filePath(QStringLiteral("x.ini"))));
}

INSTANTIATE_TEST_SUITE_P(Table, ShellTestCommandLine, ::testing::ValuesIn(kArgumentsCases),
                         quorvel::test_rows::RowName());

TEST_F(ShellTest, StartUpLoadsNoImageFormatPlugin) {
    Start();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process_.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_THAT(maps.readAll().toStdString(), ::testing::Not(::testing::HasSubstr("/imageformats/")));
    StopWith(SIGTERM);
}

// The end of the desktop session, driven as the platform drives it, in a copy of this process so that
// the stop-signal handlers stay there.
class ShellTestSessionEnd : public WindowsTest {};

TEST_F(ShellTestSessionEnd, EverySessionEndSavesOnceAndALaterStopSignalSavesAgain) {
    EXPECT_EXIT(
        {
            const int rewritesPerSave = RewritesPerSave();
            CatchStopSignals();
            WatchSessionEnd(*qApp);
            CreateWindows();
            Form1->show();
            RewriteCounter rewrites(folder_.path(), QStringLiteral("quorvel.ini"));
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
            folder_.remove();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

#endif
