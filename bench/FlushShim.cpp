// A shared library for LD_PRELOAD that counts, and slows down, what makes a save durable: file flushes
// (fsync, fdatasync of a file), folder flushes (the same calls on a folder) and renames (rename,
// renameat, renameat2). Each call appends one line "flush", "folder-flush" or "rename" to the file that
// QUORVEL_SHIM_LOG names (every process that loads the library, a wineserver included, appends to the
// same file), and each flush first sleeps QUORVEL_SHIM_DELAY_MS milliseconds (a decimal), as a slow
// disk or a USB stick would take. Without QUORVEL_SHIM_LOG nothing is logged.
#include <cerrno>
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
        char line[32];
        const std::size_t length = std::strlen(what);
        std::memcpy(line, what, length);
        line[length] = '\n';
        [[maybe_unused]] const ssize_t written = ::write(fd, line, length + 1);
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

void Flushing(int fd) {
    const int saved = errno;
    struct stat status {};
    const bool folder = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    errno = saved;
    Log(folder ? "folder-flush" : "flush");
    Delay();
    errno = saved;
}

template <class Function> Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    Flushing(fd);
    return next(fd);
}

int fdatasync(int fd) {
    static const auto next = Next<int (*)(int)>("fdatasync");
    Flushing(fd);
    return next(fd);
}

int rename(const char* from, const char* to) {
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    Log("rename");
    return next(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    Log("rename");
    return next(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    Log("rename");
    return next(fromFolder, from, toFolder, to, flags);
}

} // extern "C"
