// The running executable's path on POSIX systems.
#include "Executable.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include <sys/stat.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif
#ifdef __linux__
#include <sys/auxv.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#endif

namespace fs = std::filesystem;

namespace quorvel {
namespace {

#ifdef __linux__
// The path of the file mapped at the address, as the kernel lists the process's mappings.
std::string MappedFileAt(std::uintptr_t address) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        int offset = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %*s %*s %*s %*s %n", &start, &end, &offset) <
                2 ||
            address < start || address >= end)
            continue;
        return offset > 0 ? line.substr(static_cast<std::size_t>(offset)) : std::string();
    }
    return {};
}

// Whether both paths name files, and other files.
bool OtherFiles(const std::string& a, const std::string& b) {
    struct stat x {};
    struct stat y {};
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 &&
           (x.st_ino != y.st_ino || x.st_dev != y.st_dev);
}
#endif

} // namespace

Executable RunningExecutable() {
#ifdef __linux__
    return {ExecutablePath(), "/proc/self/exe"};
#else
    return {ExecutablePath(), {}};
#endif
}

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
    std::string path = fs::read_symlink("/proc/self/exe", error).string();
    if (error)
        return {};
#ifdef __linux__
    // Without a program interpreter the kernel started either a static program or the dynamic loader
    // itself (ld.so ./quorvel, the way round a folder mounted noexec), which then loaded the program:
    // the program is the file that holds this code.
    if (::getauxval(AT_BASE) == 0) {
        const std::string mapped = MappedFileAt(reinterpret_cast<std::uintptr_t>(&ExecutablePath));
        if (!mapped.empty() && mapped.front() == '/' && OtherFiles(mapped, "/proc/self/exe"))
            path = mapped;
    }
#endif
    // The kernel marks a file deleted since it was started; the program started from the path without
    // the mark.
    constexpr std::string_view deleted = " (deleted)";
    struct stat status {};
    if (path.ends_with(deleted) && ::lstat(path.c_str(), &status) != 0 && errno == ENOENT)
        path.resize(path.size() - deleted.size());
    return path;
#endif
}

} // namespace quorvel
