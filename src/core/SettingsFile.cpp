#include "SettingsFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace fs = std::filesystem;

namespace quorvel {
namespace {

std::optional<std::string>& PathOverride() {
    static std::optional<std::string> path;
    return path;
}

[[noreturn]] void Fail(std::string message) {
    throw SettingsError(message);
}

std::string Quoted(std::string_view what, std::string_view path) {
    return std::string(what) + " \"" + std::string(path) + '"';
}

// Paths are byte strings; on Windows they are UTF-8.
fs::path NativePath(const std::string& path) {
#ifdef _WIN32
    return fs::path(std::u8string(path.begin(), path.end()));
#else
    return fs::path(path);
#endif
}

std::string FromNative(const fs::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

// Everything up to and including the last folder separator. On POSIX "\\" and ":" may be part of a
// file name, so only "/" counts there.
std::string FolderPart(const std::string& path) {
#ifdef _WIN32
    const auto end = path.find_last_of("\\/:");
#else
    const auto end = path.find_last_of('/');
#endif
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// The file that a write through the path replaces: the final target of a chain of symbolic links.
std::string FinalTarget(const std::string& path) {
    fs::path current = NativePath(path);
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error)))
            return FromNative(current);
        fs::path next = fs::read_symlink(current, error);
        if (error)
            break;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    Fail(Quoted("Unable to create file", path));
}

// Temporary files beside a target are named "<name>.tmp-XXXXXX".
std::string TemporaryPrefix(const std::string& target) {
    return target + ".tmp-";
}

bool IsTemporaryOf(const fs::path& candidate, const std::string& target) {
    const std::string name = FromNative(candidate.filename());
    const std::string prefix = FromNative(NativePath(target).filename()) + ".tmp-";
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

fs::path FolderOf(const std::string& target) {
    const fs::path folder = NativePath(target).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

void RemoveAbandonedTemporaries(const std::string& target);

// Only a writer that was killed leaves a temporary file behind, so one look per run is enough; the
// folder beside the executable may be large.
void RemoveAbandonedTemporariesOnce(const std::string& target) {
    static std::set<std::string> cleaned;
    if (cleaned.insert(target).second)
        RemoveAbandonedTemporaries(target);
}

#ifndef _WIN32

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

#else

std::wstring Wide(const std::string& text) {
    return NativePath(text).wstring();
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// A writer closes its temporary file just before renaming it, so only old ones count as abandoned.
void RemoveAbandonedTemporaries(const std::string& target) {
    const auto abandoned = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    std::error_code error;
    for (fs::directory_iterator it(FolderOf(target), error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (IsTemporaryOf(it->path(), target) && fs::last_write_time(it->path(), ignored) < abandoned)
            DeleteFileW(it->path().c_str());
    }
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::string target = FinalTarget(path);
    const DWORD attributes = GetFileAttributesW(Wide(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        Fail(Quoted("Unable to create file", path));

    RemoveAbandonedTemporariesOnce(target);
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned long long seed = GetTickCount64() * 1000003ull + GetCurrentProcessId();
    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = TemporaryPrefix(target);
        for (int i = 0; i < 6; ++i, seed = seed * 6364136223846793005ull + 1442695040888963407ull)
            temporary += digits[(seed >> 33) % 36];
        file = CreateFileW(Wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    bool inPlace = false;
    if (file == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_ACCESS_DENIED)
            Fail(Quoted("Unable to create file", path));
        // No new file may be created in the folder: the file itself is the only way.
        file = CreateFileW(Wide(target).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            Fail(Quoted("Unable to create file", path));
        inPlace = true;
    }
    const bool written = WriteAll(file, bytes) && SetEndOfFile(file) && FlushFileBuffers(file);
    CloseHandle(file);
    if (inPlace) {
        if (!written)
            Fail("Stream write error");
        return;
    }
    if (!written) {
        DeleteFileW(Wide(temporary).c_str());
        Fail("Stream write error");
    }
    if (!MoveFileExW(Wide(temporary).c_str(), Wide(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(Wide(temporary).c_str());
        Fail(Quoted("Unable to create file", path));
    }
}

#endif

} // namespace

std::string SettingsPathFor(std::string_view executablePath) {
    std::string path(executablePath);
    const auto last = path.find_last_of("\\/:.");
    if (last != std::string::npos && last > 0 && path[last] == '.' && path[last - 1] != '\\' &&
        path[last - 1] != '/')
        path.resize(last);
    return path + ".ini";
}

std::string ExecutablePath() {
#if defined(_WIN32)
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return FromNative(fs::path(buffer.substr(0, length)));
        buffer.resize(buffer.size() * 2);
    }
#elif defined(__APPLE__)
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

std::string SettingsFilePath() {
    if (PathOverride())
        return *PathOverride();
    return SettingsPathFor(ExecutablePath());
}

void SetSettingsFilePathForTesting(std::optional<std::string> path) {
    PathOverride() = std::move(path);
}

std::optional<std::string> ReadSettingsFile(const std::string& path) {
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

void WriteSettingsFile(const std::string& path, std::string_view bytes) {
    if (path.empty())
        Fail(Quoted("Unable to create file", path));
    const std::string folder = FolderPart(path);
    if (!folder.empty()) {
        std::error_code error;
        fs::create_directories(NativePath(folder), error);
        if (error)
            Fail(Quoted("Could not create directory", folder));
    }
    ReplaceFile(path, bytes);
}

} // namespace quorvel
