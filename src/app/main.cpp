#include "Application.h"
#include "DruvenikQuorvelMain.h"
#include "DruvenikQuorvelSetting.h"
#include "FormatSettings.h"

#include <QIcon>
#include <QPixmap>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>

#ifndef _WIN32
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The end of the user's session, or a polite request to stop: keep the timers, as a close would.
void EndSession() {
    try {
        Form1->SaveOnSessionEnd();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
}

#ifndef _WIN32
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

// SIGTERM, SIGHUP and SIGINT end the program through the event loop, after saving.
void WatchStopSignals(QObject* context) {
    if (pipe(signalPipe) != 0)
        return;
    for (int fd : signalPipe)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);

    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier] {
        notifier->setEnabled(false);
        EndSession();
        // Not quit(): that closes every window first, which would run the close and its saving again.
        QCoreApplication::exit(0);
    });
}
#endif

// The application icon in all its sizes, read as PNG without probing the other image formats.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 256})
        icon.addPixmap(QPixmap(QStringLiteral(":/icons/%1.png").arg(size), "PNG"));
    return icon;
}

// Start-up leaves freed heap behind (the icon's decoding above all); give its pages back.
void ReleaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Window positions only hold where the program may place its own windows: under a Wayland session,
// prefer the X11 platform through XWayland when it is there.
void PreferX11UnderWayland() {
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
#endif
}

} // namespace

int main(int argc, char** argv) {
    quorvel::LoadRegionalSettings();
    PreferX11UnderWayland();

    TApplication application(argc, argv);
    CreateForm(Form1);
    std::unique_ptr<TForm1> mainForm(Form1);
    CreateForm(Form2);
    std::unique_ptr<TForm2> settingForm(Form2);

    QObject::connect(&application, &QGuiApplication::commitDataRequest, Form1,
                     [](QSessionManager&) { EndSession(); });
#ifndef _WIN32
    WatchStopSignals(Form1);
#endif

    Form1->show();
    Form1->raise();
    // The icon's largest picture takes a while to decode: the window comes first.
    QTimer::singleShot(0, &application, [] {
        TApplication::setWindowIcon(ProgramIcon());
        ReleaseFreedMemory();
    });
    TApplication::exec();
    return 0;
}
