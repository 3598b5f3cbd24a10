// A shared library for LD_PRELOAD that counts, and slows down, what makes a save durable: file flushes
// (fsync, fdatasync of a file), folder flushes (the same calls on a folder) and renames (rename,
// renameat, renameat2). Each call, when it has ended, appends one line "flush", "folder-flush" or
// "rename" and the CLOCK_MONOTONIC time in nanoseconds to the file that QUORVEL_SHIM_LOG names (every
// process that loads the library, a wineserver included, appends to the same file), and each flush
// first sleeps QUORVEL_SHIM_DELAY_MS milliseconds (a decimal), as a slow disk or a USB stick would take.
// Without QUORVEL_SHIM_LOG nothing is logged. The variables are read at each call.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Log(const char* what) {
    const char* path = std::getenv("QUORVEL_SHIM_LOG");
    if (path == nullptr || *path == '\0')
        return;
    const int saved = errno;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        char line[64];
        const int length = std::snprintf(line, sizeof line, "%s %lld\n", what,
                                         static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        [[maybe_unused]] const ssize_t written = ::write(fd, line, static_cast<std::size_t>(length));
        ::close(fd);
    }
    errno = saved;
}

void Delay() {
    const char* text = std::getenv("QUORVEL_SHIM_DELAY_MS");
    const double ms = text != nullptr ? std::strtod(text, nullptr) : 0;
    if (ms <= 0)
        return;
    timespec wait{static_cast<time_t>(ms / 1000),
                  static_cast<long>((ms - static_cast<double>(static_cast<time_t>(ms / 1000)) * 1000) * 1e6)};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// The flush, slowed down, then its line.
template <class Call> int Flush(int fd, Call call) {
    struct stat status {};
    const bool folder = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    Delay();
    const int result = call(fd);
    Log(folder ? "folder-flush" : "flush");
    return result;
}

template <class Function> Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    return Flush(fd, next);
}

int fdatasync(int fd) {
    static const auto next = Next<int (*)(int)>("fdatasync");
    return Flush(fd, next);
}

int rename(const char* from, const char* to) {
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    const int result = next(from, to);
    Log("rename");
    return result;
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    const int result = next(fromFolder, from, toFolder, to);
    Log("rename");
    return result;
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    const int result = next(fromFolder, from, toFolder, to, flags);
    Log("rename");
    return result;
}

} // extern "C"
