#pragma once

// Running test steps as other users of the machine, for tests that run as root: the program's user
// and a second user who may write the same folder.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <grp.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::test_files {

struct User {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups; // supplementary
};

inline const User kRoot{0, 0, {}};
inline const User kNobody{65534, 65534, {}};
// The other user, who plants links and files where the program's user works.
inline const User kDaemon{1, 1, {}};

inline bool RunningAsRoot() {
    return ::getuid() == 0;
}

// In a child process only: becomes the user, when running as root.
inline bool BecomeUser(const User& user) {
    if (!RunningAsRoot() || user.uid == 0)
        return true;
    return ::setgroups(user.groups.size(), user.groups.data()) == 0 && ::setgid(user.gid) == 0 &&
           ::setuid(user.uid) == 0;
}

// Runs the action in a child process as the user and returns what the action reports, the message of
// the error it raised, or "timed out" when it has not ended after the given seconds.
inline std::string AsUser(const User& user, const std::function<std::string()>& action,
                          unsigned timeoutSeconds = 60) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        ::alarm(timeoutSeconds);
        std::string result;
        if (!BecomeUser(user)) {
            result = "cannot become the user";
        } else {
            try {
                result = action();
            } catch (const std::exception& error) {
                result = error.what();
            }
        }
        const bool sent =
            ::write(pipeFds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "timed out"
                                           : "killed by signal " + std::to_string(WTERMSIG(status));
    return result;
}

} // namespace quorvel::test_files
