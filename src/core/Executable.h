#pragma once

// The running executable's own path, as the operating system tells it: where the settings file and
// the program's title come from. ExecutablePosix.cpp and ExecutableWindows.cpp each ask one system.

#include <string>
#ifdef _WIN32
#include <functional>
#endif

namespace quorvel {

// The running executable as the operating system reports it: its full path, "" when the system cannot
// tell it, and what messages name in its place then: what the system was asked ("/proc/self/exe") or,
// on Windows, the path as far as the system told it.
struct Executable {
    std::string path;
    std::string shown;
};
// The running executable, asked of the system now.
Executable RunningExecutable();

// The full path of the running executable as the operating system reports it, or "" if it cannot.
std::string ExecutablePath();

#ifdef _WIN32
namespace detail {
// How the executable's path is asked of Windows, in the form of GetModuleFileNameW(nullptr, ...): the
// length copied, the buffer's size when the path was cut, 0 on failure.
using ModuleFileNameQuery = std::function<unsigned long(wchar_t* buffer, unsigned long size)>;
// The executable as the query tells it (RunningExecutable() asks the system; tests give other answers).
Executable ExecutableOf(const ModuleFileNameQuery& query);
} // namespace detail
#endif

} // namespace quorvel
