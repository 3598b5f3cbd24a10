// Start-up time of an X11 program: from the fork until its top-level window with the given title is
// viewable, that is mapped inside a mapped window-manager frame. Runs the program once, prints the
// milliseconds and the processor time the program used until then (all its threads; less disturbed
// by a busy machine than the wall time) on standard output, then kills the program without letting
// it save anything.
//
//   quorvel_startwatch TITLE PROGRAM [ARGUMENTS...]
//
// Only windows created after the launch count, so a window of an earlier run that the server has not
// yet destroyed is never mistaken for the new one.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/prctl.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Windows vanish while we look at them; such errors only mean "not this one".
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

bool HasTitle(Display* display, Window window, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr)
        return false;
    const bool same = std::strcmp(name, title) == 0;
    XFree(name);
    return same;
}

bool Viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Milliseconds on a processor so far, summed over the live threads of a process.
double RunTime(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr)
        return -1;
    double ns = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        if (FILE* file = std::fopen((tasks + '/' + entry->d_name + "/schedstat").c_str(), "r")) {
            unsigned long long onCpu = 0;
            if (std::fscanf(file, "%llu", &onCpu) == 1)
                ns += double(onCpu);
            std::fclose(file);
        }
    }
    closedir(folder);
    return ns / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TITLE PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const char* title = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "startwatch: cannot open display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreError);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = Now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("startwatch: fork");
        return 2;
    }
    if (child == 0) {
        // The program must not outlive a stopwatch that is stopped.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(ConnectionNumber(display));
        execv(argv[2], argv + 2);
        std::perror("startwatch: exec");
        _exit(127);
    }

    // Top-level windows created since the launch; the program's own is among them until it is found.
    std::vector<Window> created;
    Window client = None;
    double mapped = -1;
    double cpu = -1;
    const int fd = ConnectionNumber(display);
    while (mapped < 0) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                // Its own map events, wherever the window manager puts it.
                XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
                created.push_back(event.xcreatewindow.window);
            }
        }
        if (client == None) {
            for (Window window : created) {
                if (HasTitle(display, window, title)) {
                    client = window;
                    break;
                }
            }
        }
        if (client != None && Viewable(display, client)) {
            mapped = Now();
            cpu = RunTime(child);
            break;
        }
        if (Now() - start > 30000) {
            std::fprintf(stderr, "startwatch: no window \"%s\" within 30 s\n", title);
            break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "startwatch: the program ended before its window showed\n");
            return 2;
        }
        // Events wake us at once; the short timeout is a safety net for a map we were not told of.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval timeout{0, 5000};
        select(fd + 1, &readable, nullptr, nullptr, &timeout);
    }

    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    XCloseDisplay(display);
    if (mapped < 0)
        return 1;
    std::printf("%.3f %.3f\n", mapped - start, cpu);
    return 0;
}
