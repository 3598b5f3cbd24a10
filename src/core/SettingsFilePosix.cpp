// The settings file on POSIX systems.
#include "SettingsFile.h"
#include "SettingsFileSystem.h"

#include <array>
#include <cerrno>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace fs = std::filesystem;

namespace quorvel {
namespace detail {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool Flush(int fd) {
#ifdef __linux__
    return ::fdatasync(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A writer holds a lock on its temporary file until the file has been renamed, so an unlocked one
// was left by a writer that was killed.
void RemoveAbandonedTemporaries(const std::string& target) {
    std::error_code error;
    for (fs::directory_iterator it(FolderOf(target), error), end; !error && it != end; it.increment(error)) {
        if (!IsTemporaryOf(it->path(), target))
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}

bool StillNamed(int fd, const std::string& name) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(name.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
           opened.st_dev == named.st_dev;
}

// Another writer's clean-up may remove a new temporary file before it is locked; then take another.
int CreateLockedTemporary(const std::string& target, std::string& name) {
    for (;;) {
        name = TemporaryPrefix(target) + "XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || StillNamed(fd, name))
            return fd;
        ::close(fd);
    }
}

// The way to write a file in a folder where no new file may be created.
void RewriteInPlace(const std::string& path, const std::string& target, std::string_view bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        Fail(Quoted("Unable to create file", path));
    bool written = WriteAll(fd, bytes) && Flush(fd);
    written = ::close(fd) == 0 && written;
    if (!written)
        Fail("Stream write error");
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::string target = FinalTarget(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        Fail(Quoted("Unable to create file", path));
    // Renaming would succeed in a writable folder, but the user's own "read-only" must hold.
    if (exists && (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0))
        Fail(Quoted("Unable to create file", path));

    RemoveAbandonedTemporariesOnce(target);
    std::string temporary;
    const int fd = CreateLockedTemporary(target, temporary);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM)
            return RewriteInPlace(path, target, bytes);
        Fail(Quoted("Unable to create file", path));
    }
    if (exists && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Only root can give the file to another owner; for anyone else it is theirs already.
    }
    const mode_t mode = exists ? old.st_mode & 07777 : 0666 & ~CurrentUmask();
    if (!WriteAll(fd, bytes) || ::fchmod(fd, mode) != 0 || !Flush(fd)) {
        ::unlink(temporary.c_str());
        ::close(fd);
        Fail("Stream write error");
    }
    const bool renamed = ::rename(temporary.c_str(), target.c_str()) == 0;
    const int renameError = errno;
    ::close(fd); // not earlier: an unlocked temporary file counts as abandoned
    if (!renamed) {
        ::unlink(temporary.c_str());
        // A folder with the sticky bit lets only the owner replace a file that others may write.
        if (renameError == EACCES || renameError == EPERM)
            return RewriteInPlace(path, target, bytes);
        Fail(Quoted("Unable to create file", path));
    }
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(NativePath(path), error);
    if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::directory)
        return std::nullopt;
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in)
        Fail(Quoted("Unable to open file", path));
    std::string bytes;
    std::array<char, 65536> buffer;
    do {
        in.read(buffer.data(), buffer.size());
        bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    } while (in);
    if (in.bad())
        Fail(Quoted("Unable to open file", path));
    return bytes;
}

} // namespace detail

std::string ExecutablePath() {
#if defined(__APPLE__)
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buffer(size, '\0');
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
        return {};
    buffer.resize(buffer.find('\0'));
    return buffer;
#else
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
#endif
}

} // namespace quorvel
