// Start-up time of an X11 program: from the fork until its top-level window with the given title is
// viewable, that is mapped inside a mapped window-manager frame, and until the program has first drawn
// into it (the X server's DAMAGE report). Runs the program once, prints the milliseconds until viewable,
// the processor time the program used until then (all its threads; less disturbed by a busy machine
// than the wall time) and the milliseconds until drawn on standard output, then kills the program
// without letting it save anything.
//
//   quorvel_startwatch TITLE PROGRAM [ARGUMENTS...]
//
// Only windows created after the launch count, so a window of an earlier run that the server has not
// yet destroyed is never mistaken for the new one.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Xlib's internals, for the requests of an extension without a client library; their min and max
// macros would hide the standard library's.
#include <X11/Xlibint.h>
// After Xlib's internals, whose protocol types it uses.
#include <X11/extensions/damageproto.h>
#undef min
#undef max

#include <sys/prctl.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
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

// The DAMAGE extension, spoken directly: two requests and one event need no client library. A window
// watched from its creation reports the first drawing into it once (level "non-empty").
class DamageWatch {
public:
    bool Start(Display* dpy) {
        int error = 0;
        if (!XQueryExtension(dpy, DAMAGE_NAME, &opcode_, &event_, &error))
            return false;
        XESetWireToEvent(dpy, event_ + XDamageNotify, &ToEvent);
        LockDisplay(dpy);
        xDamageQueryVersionReq* request = nullptr;
        GetReq(DamageQueryVersion, request);
        request->reqType = static_cast<CARD8>(opcode_);
        request->damageReqType = X_DamageQueryVersion;
        request->majorVersion = DAMAGE_MAJOR;
        request->minorVersion = DAMAGE_MINOR;
        xDamageQueryVersionReply reply{};
        const Status answered = _XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, xTrue);
        UnlockDisplay(dpy);
        SyncHandle();
        return answered != 0;
    }
    void Watch(Display* dpy, Window window) const {
        LockDisplay(dpy);
        xDamageCreateReq* request = nullptr;
        GetReq(DamageCreate, request);
        request->reqType = static_cast<CARD8>(opcode_);
        request->damageReqType = X_DamageCreate;
        request->damage = static_cast<CARD32>(XAllocID(dpy));
        request->drawable = static_cast<CARD32>(window);
        request->level = XDamageReportNonEmpty;
        UnlockDisplay(dpy);
        SyncHandle();
    }
    // The window drawn into, or None for another event.
    Window Drawn(const XEvent& event) const {
        return event.type == event_ + XDamageNotify ? event.xany.window : None;
    }

private:
    static Bool ToEvent(Display* dpy, XEvent* out, xEvent* wire) {
        const auto* notify = reinterpret_cast<const xDamageNotifyEvent*>(wire);
        out->xany.type = notify->type & 0x7f;
        out->xany.serial = _XSetLastRequestRead(dpy, reinterpret_cast<xGenericReply*>(wire));
        out->xany.send_event = (notify->type & 0x80) != 0;
        out->xany.display = dpy;
        out->xany.window = notify->drawable;
        return True;
    }

    int opcode_ = 0;
    int event_ = 0;
};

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
    DamageWatch damage;
    if (!damage.Start(display)) {
        std::fprintf(stderr, "startwatch: the display has no DAMAGE extension\n");
        return 2;
    }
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
    // Each is watched for drawing from its creation, so that no first drawing goes unseen.
    std::vector<Window> created;
    std::vector<Window> drawnInto;
    Window client = None;
    double mapped = -1;
    double drawn = -1;
    double cpu = -1;
    const int fd = ConnectionNumber(display);
    while (mapped < 0 || drawn < 0) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                // Its own map events, wherever the window manager puts it.
                XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
                damage.Watch(display, event.xcreatewindow.window);
                created.push_back(event.xcreatewindow.window);
            } else if (const Window window = damage.Drawn(event); window != None) {
                drawnInto.push_back(window);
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
        if (mapped < 0 && client != None && Viewable(display, client)) {
            mapped = Now();
            cpu = RunTime(child);
        }
        // Drawing into a window that is not yet mapped shows nothing: it counts once the window shows.
        if (mapped >= 0 && std::find(drawnInto.begin(), drawnInto.end(), client) != drawnInto.end())
            drawn = Now();
        if (drawn >= 0)
            break;
        if (Now() - start > 30000) {
            std::fprintf(stderr, "startwatch: no window \"%s\" %s within 30 s\n", title,
                         mapped < 0 ? "shown" : "drawn");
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
    if (drawn < 0)
        return 1;
    std::printf("%.3f %.3f %.3f\n", mapped - start, cpu, drawn - start);
    return 0;
}
