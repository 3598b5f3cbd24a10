#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <thread>

// The environment the tests run the built program in: headless, without a session bus or a session
// manager, in a fixed locale.
inline QProcessEnvironment ProgramEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("SESSION_MANAGER"));
    return environment;
}

// utime + stime of a started process in clock ticks, or -1 once it has ended.
inline long long ProcessorTime(const QProcess& process) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process.processId()));
    if (process.state() != QProcess::Running || !stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// Whether the process comes to rest within 20 s: its processor time unchanged over three looks 100 ms
// apart, while `launching` says no launcher before the program is still at work. False once it ends.
template <typename Launching> bool ComesToRest(const QProcess& process, Launching launching) {
    long long last = -1;
    for (int i = 0, still = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long long time = ProcessorTime(process);
        if (time < 0)
            return false;
        still = time == last && !launching() ? still + 1 : 0;
        last = time;
        if (still == 3)
            return true;
    }
    return false;
}
