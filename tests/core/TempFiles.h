#pragma once

#include "SettingsDocument.h"
#include "SettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <chrono>
#include <thread>

#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#endif
#if defined(__linux__) && defined(__x86_64__)
#include <optional>

#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#endif

namespace quorvel::test_files {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
#ifdef _WIN32
        // Never a name used before in this run.
        static unsigned created = 0;
        for (;;) {
            path_ = std::filesystem::temp_directory_path() /
                    ("quorvel-settings-" + std::to_string(GetCurrentProcessId()) + "-" +
                     std::to_string(GetTickCount64()) + "-" + std::to_string(++created));
            if (CreateDirectoryW(path_.c_str(), nullptr) || GetLastError() != ERROR_ALREADY_EXISTS)
                break;
        }
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-settings-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        // Reachable by the unprivileged user of the permission tests.
        std::filesystem::permissions(path_, std::filesystem::perms(0755));
#endif
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const {
        return path_;
    }
    // The core's form of a path: UTF-8 on every system.
    std::string operator/(std::string_view name) const {
        const std::u8string text =
            (path_ / std::u8string_view(reinterpret_cast<const char8_t*>(name.data()), name.size()))
                .u8string();
        return {text.begin(), text.end()};
    }

private:
    std::filesystem::path path_;
};

// A UTF-8 path as the system's.
inline std::filesystem::path NativePath(std::string_view path) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(NativePath(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void PutFile(const std::string& path, std::string_view bytes) {
    std::ofstream(NativePath(path), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The settings file at the path, opened for one use: read, written, or read as a document.
inline std::optional<std::string> ReadSettingsFile(const std::string& path) {
    return SettingsFile::At(path).Read();
}
inline void WriteSettingsFile(const std::string& path, std::string_view bytes) {
    SettingsFile::At(path).Write(bytes);
}
inline SettingsDocument OpenDocument(const std::string& path) {
    return SettingsDocument::Open(SettingsFile::At(path));
}

// A settings document large enough that a rewrite takes a while, with a counter in its first section:
// what writers that are killed or run side by side write.
inline std::string CountedDocument(int counter) {
    std::string bytes = "[Form1]\r\nTop=" + std::to_string(counter) + "\r\n\r\n[Pad]\r\n";
    for (int i = 0; i < 1000; ++i)
        bytes += "k" + std::to_string(i) + "=" + std::string(60, static_cast<char>('a' + i % 26)) + "\r\n";
    return bytes;
}

// What an action's settings error says, or "ok" when it throws none.
inline std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const SettingsError& error) {
        return error.what();
    }
    return "ok";
}

// The text of a settings error about a file: `What "path"`.
inline std::string Message(const char* what, const std::string& path) {
    return std::string(what) + " \"" + path + '"';
}

// The names of a folder's entries, sorted.
inline std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A small document (one page) in which every value changes with the counter, and its length with the
// counter's digits: what the in-place and kill tests write.
inline std::string NumberedDocument(int counter) {
    std::string bytes = "[Form1]\r\nTop=" + std::to_string(counter) + "\r\n\r\n[Keys]\r\n";
    for (int i = 0; i < 40; ++i)
        bytes += "k" + std::to_string(i) + "=" + std::to_string(counter) + "\r\n";
    return bytes;
}

// What a writer that sets forty numbered keys of [Keys] and then Form1/Top, one to one more than Top
// each time and one rewrite each, may leave when it is killed during an in-place rewrite: every value old
// or new, so each key holds Top or Top - 1, and Top never falls below the last round's (`last`, updated).
inline testing::AssertionResult IsKilledNumberedWrite(const std::string& bytes, int& last) {
    if (bytes.empty())
        return testing::AssertionFailure() << "the file is empty";
    const SettingsDocument document = SettingsDocument::Parse(bytes);
    const int top = document.ReadInteger("Form1", "Top", -1);
    if (top < last)
        return testing::AssertionFailure() << "Top went back from " << last << " to " << top << ":\n"
                                           << bytes;
    for (int i = 0; i < 40; ++i) {
        const int value = document.ReadInteger("Keys", "k" + std::to_string(i), -1);
        if (value != top && value != top - 1)
            return testing::AssertionFailure()
                   << "k" << i << " is " << value << " beside Top " << top << ":\n"
                   << bytes;
    }
    last = top;
    return testing::AssertionSuccess();
}

#ifndef _WIN32
// Kills a writer process `delay` after the file at the path has changed, so at a random moment after
// one of its writes however slow the machine is, and reaps it. Whether the kill ended it, rather than
// the writer stopping by itself first.
inline bool KillAfterItsNextWrite(pid_t writer, const std::string& path, std::chrono::microseconds delay) {
    const std::string before = FileBytes(path);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (FileBytes(path) == before && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    std::this_thread::sleep_for(delay);
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    return WIFSIGNALED(status);
}
#endif

#if defined(__linux__) && defined(__x86_64__)
// One system call that a traced process began: its number and arguments.
struct TracedCall {
    long number;
    unsigned long long args[6];
    // What a write call (pwrite64) was given to write.
    std::string data;
};

// Runs `prepare` and then `act` in a child process, traced from the start of `act` on, and returns the
// system calls that `act` began, in order; with `killAt`, the child is killed as it begins that call
// (counted from 0), so the call is never made. Nothing when the child cannot be traced here.
inline std::optional<std::vector<TracedCall>> TraceCalls(const std::function<void()>& prepare,
                                                         const std::function<void()>& act,
                                                         std::optional<std::size_t> killAt = std::nullopt) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(3);
        try {
            prepare();
            ::raise(SIGSTOP);
            act();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSTOPPED(status) ||
        ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return std::nullopt;
    }
    std::vector<TracedCall> calls;
    bool inCall = false;
    int signal = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal))) !=
                0 ||
            ::waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status))
            break;
        signal = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);
            continue;
        }
        inCall = !inCall;
        if (!inCall)
            continue;
        user_regs_struct registers{};
        ::ptrace(PTRACE_GETREGS, child, nullptr, &registers);
        if (killAt && calls.size() == *killAt) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        calls.push_back(
            {static_cast<long>(registers.orig_rax),
             {registers.rdi, registers.rsi, registers.rdx, registers.r10, registers.r8, registers.r9},
             {}});
        if (TracedCall& call = calls.back(); call.number == SYS_pwrite64 && call.args[2] <= (1u << 20)) {
            call.data.resize(call.args[2]);
            const iovec here{call.data.data(), call.data.size()};
            const iovec there{reinterpret_cast<void*>(call.args[1]), call.data.size()};
            if (::process_vm_readv(child, &here, 1, &there, 1, 0) != static_cast<ssize_t>(call.data.size()))
                call.data.clear();
        }
    }
    return calls;
}

// The calls among them that decide what the disk holds after a crash, one word each: "reserve"
// (fallocate), "write <offset> <length>" (pwrite64, which the saves write with), "mode", "flush"
// (fsync, fdatasync, syncfs), "cut <length>", "rename".
inline std::vector<std::string> DiskSteps(const std::vector<TracedCall>& calls) {
    std::vector<std::string> steps;
    for (const TracedCall& call : calls) {
        switch (call.number) {
        case SYS_fallocate:
            steps.push_back("reserve");
            break;
        case SYS_pwrite64:
            steps.push_back("write " + std::to_string(call.args[3]) + " " + std::to_string(call.args[2]));
            break;
        case SYS_fchmod:
            steps.push_back("mode");
            break;
        case SYS_fsync:
        case SYS_fdatasync:
        case SYS_syncfs:
            steps.push_back("flush");
            break;
        case SYS_ftruncate:
            steps.push_back("cut " + std::to_string(call.args[1]));
            break;
        case SYS_rename:
        case SYS_renameat:
        case SYS_renameat2:
            steps.push_back("rename");
            break;
        default:
            break;
        }
    }
    return steps;
}
// What the settings file may hold after a power cut that follows the traced calls of a save, on a
// disk that keeps any of the changes no flush has ordered yet, in any combination: a file's changes
// since its last flush (fsync, fdatasync), each write split into the bytes it writes over and the part
// that lengthens the file, and the rename until the folder is flushed (fsync of another descriptor,
// syncfs). `inPlace`: the save writes the file itself; otherwise it writes a new file and renames it
// over the one that held `before`. Only pwrite64 and ftruncate change content.
inline std::vector<std::string> PowerCutStates(const std::vector<TracedCall>& calls,
                                               const std::string& before, bool inPlace) {
    struct Change {
        bool cut;
        std::size_t at; // offset, or the length cut to
        std::string bytes;
    };
    const auto apply = [](std::string content, const Change& change) {
        if (change.cut) {
            content.resize(change.at, '\0');
        } else {
            if (content.size() < change.at + change.bytes.size())
                content.resize(change.at + change.bytes.size(), '\0');
            content.replace(change.at, change.bytes.size(), change.bytes);
        }
        return content;
    };
    // The file written: the settings file itself, or the new file.
    std::string kept = inPlace ? before : std::string();
    std::string current = kept;
    std::vector<Change> pending;
    std::optional<unsigned long long> written; // its descriptor
    bool renamed = false;
    bool renameKept = false;
    for (const TracedCall& call : calls) {
        const unsigned long long fd = call.args[0];
        if (call.number == SYS_pwrite64 && (!written || *written == fd)) {
            written = fd;
            const std::size_t at = call.args[3];
            // The part over the bytes the file already had, and the part that lengthens it.
            const std::size_t over =
                at >= current.size() ? 0 : std::min(call.data.size(), current.size() - at);
            if (over > 0)
                pending.push_back({false, at, call.data.substr(0, over)});
            if (over < call.data.size())
                pending.push_back({false, at + over, call.data.substr(over)});
            current = apply(current, {false, at, call.data});
        } else if (call.number == SYS_ftruncate && written && *written == fd) {
            pending.push_back({true, call.args[1], {}});
            current = apply(current, pending.back());
        } else if ((call.number == SYS_fsync || call.number == SYS_fdatasync) && written && *written == fd) {
            kept = current;
            pending.clear();
        } else if (call.number == SYS_rename || call.number == SYS_renameat || call.number == SYS_renameat2) {
            renamed = true;
        } else if (call.number == SYS_syncfs || call.number == SYS_fsync) {
            renameKept = renamed;
        }
    }
    std::vector<std::string> states;
    if (!inPlace && !renameKept)
        states.push_back(before);
    if (!inPlace && !renamed)
        return states;
    for (unsigned long subset = 0; subset < (1ul << pending.size()); ++subset) {
        std::string content = kept;
        for (std::size_t i = 0; i < pending.size(); ++i)
            if ((subset >> i) & 1)
                content = apply(content, pending[i]);
        if (std::find(states.begin(), states.end(), content) == states.end())
            states.push_back(content);
    }
    return states;
}
#endif

} // namespace quorvel::test_files
