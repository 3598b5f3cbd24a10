#pragma once

// The operating system's side of the settings file. SettingsFile.cpp holds what every system shares;
// SettingsFilePosix.cpp and SettingsFileWindows.cpp each hold one system's reading and replacing.

#include "SettingsFile.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::detail {

[[noreturn]] void Fail(std::string message);
// `What "path"`, the form of every message about a file.
std::string Quoted(std::string_view what, std::string_view path);

// Paths are byte strings; on Windows they are UTF-8.
std::filesystem::path NativePath(const std::string& path);

// The system's code for why a call failed: errno on POSIX, GetLastError() on Windows; 0 for none.
#ifdef _WIN32
using SystemError = unsigned long;
#else
using SystemError = int;
#endif

// A file or folder that a system call opened or created, or, when it opened nothing, why. Both systems
// hand the code on in this from the call that failed to the caller that decides, never through errno
// or the thread's last error, which closing an owner or any other call on the way may change.
template <class Owner> struct Opened {
    Owner owner;
    SystemError error = 0;

    explicit operator bool() const { return static_cast<bool>(owner); }
    auto get() const { return owner.get(); }
};

// The settings file at one path as a system keeps it for a run: its folder, opened once, and what
// the clean-up of abandoned temporary files has got through. Errors are SettingsError with the
// path in the messages.
class SystemFile {
public:
    virtual ~SystemFile() = default;
    virtual std::optional<std::string> Read() const = 0;
    // Never called with more than kLargestSettingsFile bytes.
    virtual void Replace(std::string_view bytes) = 0;
};

// Each system's own. Opens the path's folder now; never fails: what went wrong is reported by the
// reads and writes.
std::unique_ptr<SystemFile> OpenSystemFile(const std::string& path);

// Temporary files beside the settings file: a fixed prefix that no person would give a file, then a
// random part of fixed length, digits and lower-case letters (Windows compares names without regard
// to case). Their names do not depend on the settings file's, so they fit wherever it does.
inline constexpr std::string_view kTemporaryPrefix = ".quorvel~";
inline constexpr std::size_t kTemporaryRandomLength = 16;
std::string NewTemporaryName();
// Exactly the pattern above.
bool IsTemporaryName(std::string_view name);

// The clean-up of abandoned temporary files tries no more of the folder's temporary files than this at
// one write, and goes on with the rest at the next; the folder beside the executable may be large, and
// full of what killed writers left. A killed save leaves one such file, so a run's first write
// removes all that a few dozen kills left. On POSIX a run finds them in one pass over the folder's names
// at its first write; on Windows the system lists the names of the pattern alone.
inline constexpr int kCleanUpEntriesPerWrite = 64;

#ifdef _WIN32
// FileRenameInfoEx of SetFileInformationByHandle (Windows 10 1607 and later), which the headers declare
// only for programs that require such a Windows.
inline constexpr int kFileRenameInfoEx = 22;
#endif

} // namespace quorvel::detail
