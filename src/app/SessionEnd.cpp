#include "SessionEnd.h"

#include "DruvenikQuorvelMain.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#ifndef _WIN32
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The state below is process-wide: a signal handler and the toolkit's message handler reach nothing else.

// Read by the signal handler: whether a signal came before or after the event loop started.
volatile std::sig_atomic_t loopRunning = 0;

void Save() {
    Form1->SaveOnSessionEnd();
}

// Ends the program at once with status 0: after saving while the loop runs, without before it.
[[noreturn]] void EndNow() {
    if (loopRunning)
        Save();
    std::fflush(nullptr);
    std::_Exit(0);
}

#ifndef _WIN32
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const int savedErrno = errno;
    const char running = loopRunning ? 1 : 0;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &running, 1);
    errno = savedErrno;
}

void OnStopSignal(QSocketNotifier* notifier) {
    bool duringStartUp = false;
    char bytes[16];
    ssize_t count;
    while ((count = read(signalPipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            duringStartUp = duringStartUp || bytes[i] == 0;
    }
    if (duringStartUp)
        std::_Exit(0);
    // One save per signal that ends the program: signals that follow before it has ended add none.
    notifier->setEnabled(false);
    Save();
    // Not quit(): that closes every window first, which would run the close and its saving again.
    QCoreApplication::exit(0);
}
#endif

// Qt's X11 back end ends the process with exit(1) when the connection to the X server breaks; the
// warning it logs just before is the one moment at which the program still has control.
QtMessageHandler previousMessageHandler = nullptr;

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke")) &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        EndNow();
}

} // namespace

void CatchStopSignals() {
#ifndef _WIN32
    if (pipe(signalPipe) != 0)
        return;
    for (int fd : signalPipe) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
#endif
}

void WatchSessionEnd(QCoreApplication& application) {
#ifndef _WIN32
    if (signalPipe[0] >= 0) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
        QObject::connect(notifier, &QSocketNotifier::activated, &application,
                         [notifier] { OnStopSignal(notifier); });
    }
#endif
    if (auto* gui = qobject_cast<QGuiApplication*>(&application)) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, [](QSessionManager&) {
            if (loopRunning)
                Save();
        });
    }
    previousMessageHandler = qInstallMessageHandler(OnMessage);
}

int RunEventLoop() {
    loopRunning = 1;
    const int status = QCoreApplication::exec();
    loopRunning = 0;
    return status;
}
