#!/usr/bin/env python3
"""End-to-end tests of the real program on a real X server: Xvfb with the openbox window manager,
driven with xdotool as a person would, checked through the settings file and screenshots.

    tests/e2e/driver.py native BINARY ARTIFACT_DIR       the Linux program
    tests/e2e/driver.py wine   QUORVEL_EXE ARTIFACT_DIR  the Windows program, run with wine64

Both programs have the same client-area layout, so one set of scenarios serves both; a launcher per
program knows how to start it, how the system marks a file read-only for it and how its windows sit
in their frames. Each scenario names the launchers it runs for.

Every process of the run (Xvfb, openbox, its own session bus, each copy of the program, the Wine
server and its services) carries QUORVEL_E2E_RUN in its environment; the run ends them all, on every
exit path, and checks that none is left behind. Screenshots go to ARTIFACT_DIR, named by scenario and
step. QUORVEL_E2E_ONLY="s1 s3" runs only those scenarios; QUORVEL_E2E_TRACE=1 prints every command.

The wine launcher uses the prefix in WINEPREFIX when it is set (booted beforehand; the run ends its
server first and the server it starts itself last, so nothing else may use the prefix meanwhile), else
a prefix of its own that it boots first and ends last. Standard library only, but for the scenarios
of the Linux program that read its accessibility tree through AT-SPI (the keyboard and the one heard at
the target: python3-pyatspi, at-spi2-core), and the Windows program's names, read by
tests/e2e/msaa_probe.cpp (QUORVEL_MSAA_PROBE).
"""

import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time

MAIN_TITLE = "Quorvel"
DIALOG_TITLE = "タイマー設定"
ERROR_TITLE = "quorvel"  # the application title: the executable's name without its extension

# Client-area geometry of the main window and the dialog, in pixels.
ROW_Y = (8, 48, 89, 128, 168, 208, 248)  # label tops of rows 1..7
LABEL_X, LABEL_W, LABEL_H = 16, 66, 28
SET_X, SET_DY = 136, 8  # centre of the "set" buttons: x, and y below the label top
CHECK_X, CHECK_Y = 94, (21, 61, 100, 141, 181, 221, 261)  # the check boxes' squares, rows 1..7
HOURS_X, MINUTES_X, SPIN_Y = 57, 145, 23  # centres of the two spin edits
START_X, START_Y = 224, 22  # centre of "開始"
MAIN_SIZE, DIALOG_SIZE = (167, 283), (263, 46)
MAIN_DEFAULT, DIALOG_DEFAULT = (68, 112), (65, 15)  # Left, Top without a settings file
# The dialog's Japanese captions, as client rectangles (x, y, width, height) around their text.
DIALOG_CAPTIONS = (("時間", (84, 10, 34, 26)), ("分", (172, 10, 26, 26)), ("開始", (203, 12, 43, 21)))

SCREEN = (1024, 768)
MIN_PIXELS = 40  # a 24-pixel "00:00" has some 300 pixels of its pure colour

TRACE = bool(os.environ.get("QUORVEL_E2E_TRACE"))
RUN_MARK = "QUORVEL_E2E_RUN"


class Failure(Exception):
    pass


class Interrupted(BaseException):
    pass


def note(message):
    print(f"    {message}", file=sys.stderr, flush=True)


def command(args, *, check=True, timeout=30, env=None, stdin=None):
    """Runs a short helper; returns its standard output as text."""
    if TRACE:
        print(f"+ {time.monotonic():.3f} {' '.join(map(str, args))}", file=sys.stderr, flush=True)
    done = subprocess.run(
        list(map(str, args)), capture_output=True, timeout=timeout, env=env, input=stdin
    )
    if check and done.returncode != 0:
        raise Failure(f"{args[0]} failed ({done.returncode}): {done.stderr.decode(errors='replace').strip()}")
    return done.stdout.decode(errors="replace")


def deadline_loop(seconds, pause=0.1):
    """Yields until the time is up, sleeping between rounds."""
    end = time.monotonic() + seconds
    while True:
        yield
        if time.monotonic() > end:
            return
        time.sleep(pause)


# --------------------------------------------------------------------------------------------------
# Processes of the run


def run_processes():
    """(pid, name, command line) of every process carrying this run's mark, other than the driver."""
    mark = f"{RUN_MARK}={os.environ[RUN_MARK]}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if mark not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        found.append((int(entry), name, cmdline))
    return found


def stop_everything():
    """Ends every process of the run: politely, then by force."""
    for round_ in range(10):
        found = run_processes()
        if not found:
            return
        for pid, _, _ in found:
            try:
                os.kill(pid, signal.SIGTERM if round_ < 7 else signal.SIGKILL)
            except OSError:
                pass
        reap()
        time.sleep(0.3)


def reap():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


# --------------------------------------------------------------------------------------------------
# The desktop: Xvfb, a session bus, openbox


class Desktop:
    def __init__(self, work):
        self.work = work
        self.xvfb = self.bus = self.openbox = None

    def _read_first_line(self, path, process, what, seconds=20):
        for _ in deadline_loop(seconds, 0.05):
            with open(path) as f:
                line = f.readline().strip()
            if line:
                return line
            if process.poll() is not None:
                raise Failure(f"{what} did not start")
        raise Failure(f"{what} gave nothing in {seconds} s")

    def start(self):
        fd_file = os.path.join(self.work, "display")
        with open(fd_file, "w") as out, open(os.path.join(self.work, "xvfb.log"), "w") as log:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(out.fileno()), "-nolisten", "tcp", "-screen", "0",
                 f"{SCREEN[0]}x{SCREEN[1]}x24", "-wr"],
                pass_fds=(out.fileno(),), stdout=log, stderr=subprocess.STDOUT)
        os.environ["DISPLAY"] = ":" + self._read_first_line(fd_file, self.xvfb, "Xvfb")

        # A session bus of the run's own: without one, a program would autolaunch a bus that outlives it.
        bus_file = os.path.join(self.work, "bus")
        with open(bus_file, "w") as out, open(os.path.join(self.work, "bus.log"), "w") as log:
            self.bus = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={out.fileno()}"],
                pass_fds=(out.fileno(),), stdout=log, stderr=subprocess.STDOUT)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self._read_first_line(bus_file, self.bus, "dbus-daemon")

        with open(os.path.join(self.work, "openbox.log"), "w") as log:
            self.openbox = subprocess.Popen(["openbox"], stdout=log, stderr=subprocess.STDOUT)
        for _ in deadline_loop(20):
            if "window id" in command(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False):
                return
            if self.openbox.poll() is not None:
                raise Failure("openbox did not start")
        raise Failure("openbox did not take the screen")

    def pids(self):
        return {p.pid for p in (self.xvfb, self.bus, self.openbox) if p}

    def alive(self):
        return all(p and p.poll() is None for p in (self.xvfb, self.bus, self.openbox))


# --------------------------------------------------------------------------------------------------
# Launchers: one per program


class Launcher:
    name = ""
    executable = ""  # the file name the program has in its folder
    window_timeout = 10

    def __init__(self, binary, work):
        self.binary = binary
        self.work = work

    def prepare(self):
        """Once per run, before the first scenario."""

    def finish(self):
        """Once per run, after the last scenario."""

    def command(self):
        raise NotImplementedError

    def env(self):
        return None

    def install(self, folder):
        shutil.copy(self.binary, os.path.join(folder, self.executable))
        os.chmod(os.path.join(folder, self.executable), 0o755)

    def make_read_only(self, folder, ini):
        """Makes the settings file one the program may read but not replace; returns a wrapper
        command to start the program with."""
        raise NotImplementedError

    def frame_offset(self, window, kind):
        """Where the window's client area lies relative to the point its Left and Top name."""
        raise NotImplementedError

    def infrastructure(self, name, cmdline):
        """Whether a process of the run belongs to the platform (lives across scenarios)."""
        return False


class NativeLauncher(Launcher):
    name = "native"
    executable = "quorvel"

    def command(self):
        return ["./quorvel"]

    def make_read_only(self, folder, ini):
        # Only the file's own permission refuses the write: the folder is the user's. Root may write any
        # file, so as root the program runs as nobody, in nobody's folder, on a file of root's.
        if os.getuid() != 0:
            os.chmod(ini, 0o444)
            return []
        os.chmod(ini, 0o644)
        home = os.path.join(folder, "home")
        os.mkdir(home, 0o700)
        os.chown(folder, 65534, 65534)
        os.chown(home, 65534, 65534)
        # nobody may not use the run's session bus; without any bus nothing is autolaunched either.
        return ["env", f"HOME={home}", f"XDG_RUNTIME_DIR={home}", "DBUS_SESSION_BUS_ADDRESS=disabled:",
                "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]

    def infrastructure(self, name, cmdline):
        # The accessibility bus, started on the session bus's demand, serves every later program.
        return name.startswith("at-spi") or "accessibility.conf" in cmdline

    def frame_offset(self, window, kind):
        # Qt's Left and Top are those of the window manager's frame.
        _, _, rx, ry, _, _ = client_geometry(window)
        return rx, ry


class WineLauncher(Launcher):
    name = "wine"
    executable = "quorvel.exe"
    window_timeout = 30
    # Left and Top are the Win32 window rectangle's; Wine keeps the client area where the window's own
    # non-client area would put it, whatever frame the window manager draws around it.
    NON_CLIENT = {"main": None, "dialog": None}

    def __init__(self, binary, work):
        super().__init__(binary, work)
        self.wine = shutil.which("wine64") or (
            "/usr/lib/wine/wine64" if os.access("/usr/lib/wine/wine64", os.X_OK) else shutil.which("wine"))
        if not self.wine:
            raise Failure("wine64 not found")
        self.own_prefix = not os.environ.get("WINEPREFIX")
        self.prefix = os.environ.get("WINEPREFIX") or os.path.join(work, "wineprefix")
        self.learned = {}

    def env(self):
        env = dict(os.environ)
        env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        return env

    def command(self):
        return [self.wine, "quorvel.exe"]

    def prepare(self):
        started = time.monotonic()
        if self.own_prefix:
            command([self.wine, "wineboot", "-i"], env=self.env(), timeout=300)
            # Let the new prefix settle, so that its first start-up does not fall into a scenario.
            command(["wineserver", "-w"], env=self.env(), timeout=300)
        else:
            # A shared prefix's server may have made its desktop without a display (the test command
            # boots it headless), and a program on that desktop gets no graphics driver: end it, so that
            # the run's first program starts a server on the run's display. The run ends that server.
            command(["wineserver", "-k"], env=self.env(), check=False)
            command(["wineserver", "-w"], env=self.env(), check=False, timeout=60)
        print(f"wine prefix {'booted' if self.own_prefix else 'ready'} in {time.monotonic() - started:.0f} s: "
              f"{self.prefix}", flush=True)

    def finish(self):
        # The server this run started carries the run's mark and ends with the run's other processes.
        if self.own_prefix:
            command(["wineserver", "-k"], env=self.env(), check=False)

    def end_session(self):
        return command([self.wine, "wineboot", "--end-session"], env=self.env(), check=False, timeout=60)

    def make_read_only(self, folder, ini):
        # Wine shows a file without write permission as one with the read-only attribute, which the
        # program respects as Windows does, also for root.
        os.chmod(ini, 0o444)
        return []

    def frame_offset(self, window, kind):
        if kind not in self.learned:
            raise Failure(f"the {kind} window's non-client offset is not known yet")
        return self.learned[kind]

    def learn_offset(self, window, kind, left_top):
        x, y, _, _, _, _ = client_geometry(window)
        dx, dy = x - left_top[0], y - left_top[1]
        self.learned[kind] = (dx, dy)
        return dx, dy

    def infrastructure(self, name, cmdline):
        return name.startswith("wineserver") or cmdline.lower().startswith("c:\\windows\\")


LAUNCHERS = {"native": NativeLauncher, "wine": WineLauncher}


# --------------------------------------------------------------------------------------------------
# Windows, mouse and keyboard


def windows_of(pid, title):
    found = command(["xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--name", title], check=False)
    return [w for w in found.split() if command(["xdotool", "getwindowname", w], check=False).rstrip("\n") == title]


def wait_for_window(pid, title, seconds=10):
    for _ in deadline_loop(seconds):
        found = windows_of(pid, title)
        if found:
            return found[0]
    raise Failure(f'no visible window "{title}" of process {pid} after {seconds} s')


def window_shown(pid, title):
    return bool(windows_of(pid, title))


def wait_window_hidden(pid, title, seconds=10):
    for _ in deadline_loop(seconds):
        if not window_shown(pid, title):
            return True
    return False


def client_geometry(window):
    """(x, y, relx, rely, width, height): the client area's absolute upper-left corner, its offset
    inside the window manager's frame, and its size."""
    info = command(["xwininfo", "-id", window])

    def field(label):
        return int(re.search(rf"{label}:\s+(-?\d+)", info).group(1))

    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Relative upper-left X"),
            field("Relative upper-left Y"), field("Width"), field("Height"))


def move_mouse(x, y):
    """Moves the pointer and waits until it is there (xdotool's own --sync waits for a timeout when
    the pointer is there already)."""
    command(["xdotool", "mousemove", x, y])
    where = ""
    for _ in deadline_loop(5, 0.05):
        where = command(["xdotool", "getmouselocation"])
        if where.startswith(f"x:{x} y:{y} "):
            return
    raise Failure(f"the pointer did not reach {x},{y} ({where.strip()})")


def click_at(window, cx, cy):
    x, y, *_ = client_geometry(window)
    move_mouse(x + cx, y + cy)
    command(["xdotool", "click", "1"])


def park_mouse():
    move_mouse(SCREEN[0] - 14, SCREEN[1] - 18)


def activate(window):
    command(["xdotool", "windowactivate", "--sync", window], check=False, timeout=10)
    for _ in deadline_loop(5):
        if command(["xdotool", "getactivewindow"], check=False).strip() == window:
            return
        command(["xdotool", "windowactivate", window], check=False)
    raise Failure(f"window {window} did not become active")


def key(*names):
    command(["xdotool", "key", "--clearmodifiers", *names])


def move_window(window, x, y):
    command(["xdotool", "windowmove", "--sync", window, x, y], check=False, timeout=10)
    time.sleep(0.3)


def close_window(run, window, form="TForm1"):
    """A close request through the window manager (alt+F4), once the window has the keyboard focus."""
    activate_for_keys(run, window, form)
    key("alt+F4")


# --------------------------------------------------------------------------------------------------
# Screenshots


class Shot:
    """A screenshot of the whole screen, kept as a PNG, read as RGB on demand."""

    def __init__(self, path):
        self.path = path
        command(["import", "-window", "root", path])
        self._rgb = None

    def rgb(self):
        if self._rgb is None:
            self._rgb = subprocess.run(["convert", self.path, "-depth", "8", "rgb:-"], capture_output=True,
                                       check=True).stdout
            if len(self._rgb) != SCREEN[0] * SCREEN[1] * 3:
                raise Failure(f"unexpected screenshot size in {self.path}")
        return self._rgb

    def pixels(self, x, y, w, h):
        """Rows of (r, g, b) of the rectangle, clipped to the screen."""
        data = self.rgb()
        rows = []
        for py in range(max(y, 0), min(y + h, SCREEN[1])):
            start = (py * SCREEN[0] + max(x, 0)) * 3
            end = (py * SCREEN[0] + min(x + w, SCREEN[0])) * 3
            line = data[start:end]
            rows.append([tuple(line[i:i + 3]) for i in range(0, len(line), 3)])
        return rows

    def crop(self, x, y, w, h, path):
        command(["convert", self.path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", path])


def row_colours(shot, main):
    """One letter per row: b blue, r red, - grey (row off), 0 no text, x mixed."""
    x, y, *_ = client_geometry(main)
    letters = ""
    for top in ROW_Y:
        blue = red = grey = 0
        for line in shot.pixels(x + LABEL_X, y + top, LABEL_W, LABEL_H):
            for r, g, b in line:
                if b >= 200 and r <= 60 and g <= 60:
                    blue += 1
                elif r >= 200 and b <= 60 and g <= 60:
                    red += 1
                elif r == g == b and 100 <= r <= 215:
                    grey += 1
        letters += {(1, 0, 0): "b", (0, 1, 0): "r", (0, 0, 1): "-", (0, 0, 0): "0"}.get(
            (int(blue >= MIN_PIXELS), int(red >= MIN_PIXELS), int(grey >= MIN_PIXELS)), "x")
    return letters


def wait_for_colours(program, main, path, want, seconds=10):
    """Waits until each row shows the expected colour ("b", "r", "-", or "?" for any), then leaves
    the screenshot in path."""
    park_mouse()
    got = ""
    for _ in deadline_loop(seconds, 0.3):
        if program.poll() is not None:
            raise Failure(f"the program ended while waiting for the colours {want}")
        shot = Shot(path)
        got = row_colours(shot, main)
        if all(w in ("?", g) for w, g in zip(want, got)):
            return shot
    raise Failure(f"row colours (rows 1-7; b blue, r red, - grey, 0 no text, x mixed): want {want}, got {got} "
                  f"(see {os.path.basename(path)})")


def glyphs_are_text(shot, window, rect):
    """Whether a caption is drawn in characters, not in missing-glyph boxes. Returns (ok, description)."""
    x, y, *_ = client_geometry(window)
    return glyph_verdict(shot.pixels(x + rect[0], y + rect[1], rect[2], rect[3]))


def glyph_verdict(rows):
    """Splits the caption's ink into pieces by empty columns: a missing-glyph box has its ink on its
    outline, a character has strokes inside its outline too."""
    ink = {(cx, cy) for cy, line in enumerate(rows) for cx, (r, g, b) in enumerate(line) if r + g + b < 3 * 170}
    columns = sorted({cx for cx, _ in ink})
    pieces, current = [], []
    for cx in columns:
        if current and cx > current[-1] + 1:
            pieces.append(current)
            current = []
        current.append(cx)
    if current:
        pieces.append(current)
    total = inside = 0
    for cols in pieces:
        piece = [(cx, cy) for cx, cy in ink if cols[0] <= cx <= cols[-1]]
        y0, y1 = min(cy for _, cy in piece), max(cy for _, cy in piece)
        total += len(piece)
        inside += sum(1 for cx, cy in piece if cols[0] + 2 <= cx <= cols[-1] - 2 and y0 + 2 <= cy <= y1 - 2)
    ok = total >= 20 and inside * 8 >= total
    return ok, f"{len(pieces)} pieces, {inside} of {total} inked pixels inside their outlines"


# --------------------------------------------------------------------------------------------------
# Settings file and clock


def now_days():
    """The present moment in the program's day count: days since 1899-12-30 00:00 local time."""
    t = time.time()
    return (t + time.localtime(t).tm_gmtoff) / 86400 + 25569


def ini_value(path, section, key_):
    """The first value of key_ in the first section of that name, in a file the program wrote: names are
    matched exactly, not folded and trimmed as the program reads a file edited by hand."""
    current = None
    with open(path, "rb") as f:
        for line in f.read().decode("latin-1").replace("\r", "").split("\n"):
            if line.startswith("["):
                if current == section:
                    return None
                current = line[1:-1]
            elif current == section and line.startswith(key_ + "="):
                return line[len(key_) + 1:]
    return None


def ini_float(path, section, key_):
    value = ini_value(path, section, key_)
    try:
        return float(value)
    except (TypeError, ValueError):
        raise Failure(f"[{section}] {key_} is {value!r}, not a number") from None


def check_file(path, sections, seconds=10):
    """Checks the settings file byte for byte against sections, a list of (name, [(key, value)]);
    a value None stands for any decimal number (a clock reading). CR LF line ends, no byte-order mark,
    one empty line between sections. The program writes the file after what the driver waits for (the
    dialog hides itself before it saves its position), so the file is given a few seconds to match."""
    pattern = b"\r\n\r\n".join(
        re.escape(f"[{name}]".encode()) + b"".join(
            b"\r\n" + re.escape(f"{k}=".encode()) + (rb"-?\d+(\.\d+)?" if v is None else re.escape(str(v).encode()))
            for k, v in entries)
        for name, entries in sections) + b"\r\n"
    data = None
    for _ in deadline_loop(seconds):
        if os.path.isfile(path):
            with open(path, "rb") as f:
                data = f.read()
            if re.fullmatch(pattern, data):
                return
    if data is None:
        raise Failure(f"no settings file {path}")
    want = "|".join(f"[{n}]|" + "|".join(f"{k}={'N' if v is None else v}" for k, v in e) + "|" for n, e in sections)
    raise Failure(f"settings file differs:\n      want {want}\n      got  {data!r}")


def check_between(value, low, high, slack, what):
    s = slack / 86400
    if not low - s <= value <= high + s:
        raise Failure(f"{what}: {value} not within [{low}, {high}] ± {slack} s")


# --------------------------------------------------------------------------------------------------
# The program


class Program:
    """One copy of the program started in its folder."""

    def __init__(self, launcher, folder, log, prefix=()):
        self.launcher = launcher
        with open(log, "a") as out:
            self.process = subprocess.Popen(list(prefix) + launcher.command(), cwd=folder, env=launcher.env(),
                                            stdout=out, stderr=subprocess.STDOUT)
        self.pid = self.process.pid

    def poll(self):
        return self.process.poll()

    def window(self, title):
        return wait_for_window(self.pid, title, self.launcher.window_timeout)

    def expect_exit(self, status=0, seconds=15):
        try:
            rc = self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            raise Failure(f"process {self.pid} did not end within {seconds} s") from None
        if rc != status:
            raise Failure(f"exit status {rc}, want {status}")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Run:
    """The state a scenario sees: the launcher, folders, and helpers bound to them."""

    def __init__(self, launcher, work, art):
        self.launcher = launcher
        self.work = work
        self.art = art
        self.scenario = ""
        self.programs = []

    def fresh_folder(self):
        folder = tempfile.mkdtemp(prefix=self.scenario + ".", dir=self.work)
        os.chmod(folder, 0o755)
        self.launcher.install(folder)
        return folder

    def start(self, folder, prefix=()):
        program = Program(self.launcher, folder, os.path.join(self.art, f"{self.scenario}-program.log"), prefix)
        self.programs.append(program)
        return program

    def path(self, name):
        return os.path.join(self.art, f"{self.scenario}-{name}")


def open_dialog(program, main, row):
    click_at(main, SET_X, ROW_Y[row - 1] + SET_DY)
    return program.window(DIALOG_TITLE)


def type_into_spin(dialog, x, text):
    click_at(dialog, x, SPIN_Y)
    key("End", "shift+Home")
    command(["xdotool", "type", "--delay", "20", text])


def set_row(program, main, row, hours, minutes):
    dialog = open_dialog(program, main, row)
    type_into_spin(dialog, HOURS_X, str(hours))
    type_into_spin(dialog, MINUTES_X, str(minutes))
    click_at(dialog, START_X, START_Y)
    if not wait_window_hidden(program.pid, DIALOG_TITLE):
        raise Failure(f"the dialog stayed open after 開始 (row {row})")


def placement_offset(run, window, kind, default):
    """The client area's offset from the window's Left and Top, measured on a window at its default
    place; the native program's is its frame's."""
    x, y, rx, ry, _, _ = client_geometry(window)
    if isinstance(run.launcher, WineLauncher):
        dx, dy = run.launcher.learn_offset(window, kind, default)
        # The Win32 frame and title bar: a few pixels of border, a title bar of some 20.
        if not (0 <= dx <= 16 and 10 <= dy <= 48):
            raise Failure(f"{kind} window's client area at {x},{y}, implausibly far from its Left,Top {default}")
        return dx, dy
    if (x - rx, y - ry) != default:
        raise Failure(f"{kind} window frame at {x - rx},{y - ry}, want the default {default[0]},{default[1]}")
    return rx, ry


def stored_position(window, offset):
    x, y, *_ = client_geometry(window)
    return x - offset[0], y - offset[1]


# --------------------------------------------------------------------------------------------------
# Scenarios. Each takes the run; the launchers it runs for are listed in SCENARIOS below.


def scenario_first_run(run):
    """First run without a settings file: two rows set through the dialog, the dialog closed by the
    window manager without storing, the main window moved and closed; then the file, and a second run
    from it at the same place, its rows still counting."""
    folder = run.fresh_folder()
    ini = os.path.join(folder, "quorvel.ini")
    ts = now_days()
    program = run.start(folder)
    main = program.window(MAIN_TITLE)
    main_offset = placement_offset(run, main, "main", MAIN_DEFAULT)
    size = client_geometry(main)[4:]
    if size != MAIN_SIZE:
        raise Failure(f"main window client area {size[0]}x{size[1]}, want {MAIN_SIZE[0]}x{MAIN_SIZE[1]}")

    t0 = now_days()
    dialog = open_dialog(program, main, 1)
    placement_offset(run, dialog, "dialog", DIALOG_DEFAULT)
    size = client_geometry(dialog)[4:]
    if size != DIALOG_SIZE:
        raise Failure(f"dialog client area {size[0]}x{size[1]}, want {DIALOG_SIZE[0]}x{DIALOG_SIZE[1]}")
    type_into_spin(dialog, HOURS_X, "1")
    type_into_spin(dialog, MINUTES_X, "30")
    click_at(dialog, START_X, START_Y)
    # The dialog reads the clock before it hides itself.
    if not wait_window_hidden(program.pid, DIALOG_TITLE):
        raise Failure("the dialog stayed open after 開始 (row 1)")
    t1 = now_days()
    # The first 開始 creates the file: the dialog's position, then what a close saves.
    check_file(ini, [
        ("Form2", [("Top", DIALOG_DEFAULT[1]), ("Left", DIALOG_DEFAULT[0])]),
        ("Form1", [("Top", MAIN_DEFAULT[1]), ("Left", MAIN_DEFAULT[0])]),
        ("SetTime", [(str(k), None) for k in range(7)]),
        ("TimerEn", [(str(n), int(n == 1)) for n in range(1, 8)]),
    ])

    t2 = now_days()
    set_row(program, main, 2, 0, 0)
    t3 = now_days()
    shot = wait_for_colours(program, main, run.path("01-counting.png"), "br-----")
    x, y, *_ = client_geometry(main)
    shot.crop(x + LABEL_X, y + ROW_Y[0], LABEL_W, LABEL_H, os.path.join(run.work, "row1-first.png"))

    # The dialog again, for row 3, moved beside the main window and closed by the window manager:
    # nothing is stored and row 3 stays off. Its Japanese captions are drawn as text.
    dialog = open_dialog(program, main, 3)
    type_into_spin(dialog, MINUTES_X, "25")
    move_window(dialog, 250, 112)
    park_mouse()
    shot = Shot(run.path("02-dialog.png"))
    make_readme_shot(run, shot, main, dialog)
    for text, rect in DIALOG_CAPTIONS:
        ok, how = glyphs_are_text(shot, dialog, rect)
        if not ok:
            raise Failure(f'"{text}" is not drawn as text ({how}; see {os.path.basename(shot.path)})')
    close_window(run, dialog, "TForm2")
    if not wait_window_hidden(program.pid, DIALOG_TITLE):
        raise Failure("the dialog did not close on alt+F4")
    if program.poll() is not None:
        raise Failure("closing the dialog ended the program")
    wait_for_colours(program, main, run.path("03-dialog-closed.png"), "br-----")

    move_window(main, 300, 200)
    left, top = stored_position(main, main_offset)
    x, y, *_ = client_geometry(main)
    close_window(run, main)
    program.expect_exit(0)

    shutil.copy(ini, run.path("quorvel.ini"))
    check_file(ini, [
        ("Form2", [("Top", DIALOG_DEFAULT[1]), ("Left", DIALOG_DEFAULT[0])]),
        ("Form1", [("Top", top), ("Left", left)]),
        ("SetTime", [(str(k), None) for k in range(7)]),
        ("TimerEn", [(str(n), int(n <= 2)) for n in range(1, 8)]),
    ])
    check_between(ini_float(ini, "SetTime", "0"), t0 + 0.0625, t1 + 0.0625, 2, "row 1's target (1 h 30 min)")
    check_between(ini_float(ini, "SetTime", "1"), t2, t3, 2, "row 2's target (0 h 0 min)")
    for k in range(2, 7):
        check_between(ini_float(ini, "SetTime", str(k)), ts, t0, 1, f"row {k + 1}'s target (the start-up clock reading)")
    with open(ini, "rb") as f:
        first_file = f.read()

    # Second run from that file: same place, same rows, same targets.
    program = run.start(folder)
    main = program.window(MAIN_TITLE)
    x2, y2, *_ = client_geometry(main)
    if (x2, y2) != (x, y):
        raise Failure(f"client area reopened at {x2},{y2}, was at {x},{y} when closed (drift)")
    shot = wait_for_colours(program, main, run.path("04-restarted.png"), "br-----")
    shot.crop(x2 + LABEL_X, y2 + ROW_Y[0], LABEL_W, LABEL_H, os.path.join(run.work, "row1-second.png"))
    elapsed = (now_days() - t1) * 86400
    if elapsed < 55:
        # Both screenshots fall within the same minute of the countdown ("01:29"): the same pixels.
        first, second = (os.path.join(run.work, f"row1-{n}.png") for n in ("first", "second"))
        if command(["convert", first, "rgb:-"]) != command(["convert", second, "rgb:-"]):
            shutil.copy(first, run.path("row1-first.png"))
            shutil.copy(second, run.path("row1-second.png"))
            raise Failure(f"row 1's text after the restart differs from before ({run.scenario}-row1-*.png)")
    else:
        note(f"note: {elapsed:.0f} s since row 1 was set; its text was not compared")
    close_window(run, main)
    program.expect_exit(0)
    # The same window position and targets again: only the digits of the same values could differ.
    with open(ini, "rb") as f:
        if f.read() != first_file:
            raise Failure("the second close wrote a different file (position or targets changed)")


def make_readme_shot(run, shot, *windows):
    """Crops the windows with their frames out of the screenshot, at 16:9 and at least 640x360 as
    software centres want it (docs/screenshot.png is this picture of the native run)."""
    left, top, right, bottom = 10000, 10000, 0, 0
    for window in windows:
        x, y, rx, ry, w, h = client_geometry(window)
        left, top = min(left, x - rx), min(top, y - ry)
        right, bottom = max(right, x + w + rx), max(bottom, y + h + rx)
    m = 8
    left, top, right, bottom = left - m, top - m, right + m, bottom + m
    unit = max(40, -(-(right - left) // 16), -(-(bottom - top) // 9))
    # Centred on the desktop's white (Xvfb -wr), whether or not the screen reaches that far.
    command(["convert", shot.path, "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
             "-background", "white", "-gravity", "center", "-extent", f"{16 * unit}x{9 * unit}",
             os.path.join(run.art, "screenshot.png")])


def scenario_stored_targets(run):
    """Stored rows: one whose target has passed shows red, and the close keeps its target; then, in a
    second run (the first one has warmed the system, so that the program starts in time), a row whose
    target lies a few seconds ahead shows blue, then red once it is reached."""
    folder = run.fresh_folder()
    ini = os.path.join(folder, "quorvel.ini")
    with open(ini, "wb") as f:
        f.write(b"[SetTime]\r\n0=45000\r\n\r\n[TimerEn]\r\n1=1\r\n")
    program = run.start(folder)
    main = program.window(MAIN_TITLE)
    wait_for_colours(program, main, run.path("01-reached.png"), "r------")
    close_window(run, main)
    program.expect_exit(0)
    if ini_value(ini, "SetTime", "0") != "45000" or ini_value(ini, "TimerEn", "1") != "1":
        raise Failure(f"row 1 stored as {ini_value(ini, 'SetTime', '0')}, {ini_value(ini, 'TimerEn', '1')}")

    wine = isinstance(run.launcher, WineLauncher)
    soon = now_days() + (12 if wine else 8) / 86400
    with open(ini, "wb") as f:
        f.write(f"[SetTime]\r\n0=45000\r\n2={soon:.10f}\r\n\r\n[TimerEn]\r\n1=1\r\n3=1\r\n".encode())
    program = run.start(folder)
    main = program.window(MAIN_TITLE)
    wait_for_colours(program, main, run.path("02-ahead.png"), "r-b----")
    listener = start_msaa_listener(run, 16) if wine else None
    wait_for_colours(program, main, run.path("03-reached.png"), "r-r----", seconds=15)
    if listener:
        check_target_announced(run, listener, 3)
    close_window(run, main)
    program.expect_exit(0)
    if ini_value(ini, "SetTime", "0") != "45000":
        raise Failure(f"row 1's stored target became {ini_value(ini, 'SetTime', '0')}")
    check_between(ini_float(ini, "SetTime", "2"), soon, soon, 0.001, "row 3's stored target")
    for n, want in ((1, "1"), (2, "0"), (3, "1")):
        if ini_value(ini, "TimerEn", str(n)) != want:
            raise Failure(f"TimerEn {n} stored as {ini_value(ini, 'TimerEn', str(n))}, want {want}")


def start_msaa_listener(run, seconds):
    """The MSAA probe listening for the program's name and description changes, as a screen reader does."""
    listener = subprocess.Popen(msaa_probe(run, "events", str(seconds)), env=run.launcher.env(),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if listener.stdout.readline().strip() != b"listening":
        listener.kill()
        listener.wait()
        raise Failure("the MSAA probe did not start listening")
    return listener


def probe_lines(run, listener, timeout, artifact, fields):
    """What a listening MSAA probe printed until it ended (kept as the artifact), one tuple of its
    tab-separated fields per line that has `fields` of them."""
    try:
        out = listener.communicate(timeout=timeout)[0].decode()
    except subprocess.TimeoutExpired:
        listener.kill()
        listener.communicate()
        raise Failure("the MSAA probe did not end") from None
    with open(run.path(artifact), "w") as f:
        f.write(out)
    return [tuple(line.split("\t")) for line in out.splitlines() if line.count("\t") == fields - 1]


def check_target_announced(run, listener, row):
    """The row's target passing is announced once: the check box's description and the label's name
    change to the new words, each in one event that a reader reading the object then hears."""
    events = probe_lines(run, listener, 60, "msaa-events.txt", 6)
    OBJID_CLIENT = "-4"
    words = f"timer {row}, 00:00 since the target"
    of_row = [e for e in events if e[2] in (str(200 + row), str(100 + row)) and e[3] == OBJID_CLIENT]
    want = [("description", "Button", str(200 + row), OBJID_CLIENT, str(row), words),
            ("name", "Static", str(100 + row), OBJID_CLIENT, words, "")]
    if sorted(of_row) != sorted(want):
        raise Failure(f"row {row}'s announcements at its target: {of_row}, want {want} once each")


def scenario_read_only(run):
    """A settings file the program may not replace: closing reports the error, OK keeps the window and
    the file, Cancel ends the program with status 0. The native program is also stopped by SIGTERM,
    which tries to save as a close would, fails without asking anyone, and ends it."""
    folder = run.fresh_folder()
    ini = os.path.join(folder, "quorvel.ini")
    with open(ini, "wb") as f:
        f.write(b"[Form1]\r\nTop=150\r\nLeft=120\r\n\r\n[TimerEn]\r\n2=1\r\n")
    prefix = run.launcher.make_read_only(folder, ini)
    with open(ini, "rb") as f:
        before = f.read()
    mode = os.stat(ini)
    unchanged = lambda: _check_unchanged(ini, before, mode)  # noqa: E731

    program = run.start(folder, prefix)
    main = program.window(MAIN_TITLE)
    if isinstance(run.launcher, NativeLauncher):
        offset = run.launcher.frame_offset(main, "main")
        if stored_position(main, offset) != (120, 150):
            raise Failure(f"main window at {stored_position(main, offset)}, want the stored 120,150")
    elif "main" in run.launcher.learned:
        if stored_position(main, run.launcher.learned["main"]) != (120, 150):
            raise Failure(f"main window at {stored_position(main, run.launcher.learned['main'])}, want 120,150")
    # Row 2 is on without a stored target: its target is the start-up clock reading, so it is red.
    wait_for_colours(program, main, run.path("01-started.png"), "-r-----")

    close_window(run, main)
    error = program.window(ERROR_TITLE)
    park_mouse()
    Shot(run.path("02-error.png"))
    activate(error)
    key("Return")
    if not wait_window_hidden(program.pid, ERROR_TITLE):
        raise Failure("the error dialog stayed after Return")
    time.sleep(0.5)
    if program.poll() is not None:
        raise Failure("the program ended after OK")
    if not window_shown(program.pid, MAIN_TITLE):
        raise Failure("the main window is gone after OK")
    Shot(run.path("03-after-ok.png"))
    unchanged()

    close_window(run, main)
    error = program.window(ERROR_TITLE)
    activate(error)
    key("Escape")
    program.expect_exit(0)
    unchanged()

    if isinstance(run.launcher, NativeLauncher):
        program = run.start(folder, prefix)
        program.window(MAIN_TITLE)
        program.process.send_signal(signal.SIGTERM)
        try:
            program.process.wait(5)
        except subprocess.TimeoutExpired:
            Shot(run.path("04-sigterm.png"))
            if window_shown(program.pid, ERROR_TITLE):
                raise Failure("SIGTERM did not end the program: it shows the error dialog and waits") from None
            raise Failure("SIGTERM did not end the program within 5 s") from None
        program.expect_exit(0)
        unchanged()


def _check_unchanged(ini, before, mode):
    with open(ini, "rb") as f:
        if f.read() != before:
            raise Failure("the read-only file changed")
    now = os.stat(ini)
    if (now.st_uid, stat.S_IMODE(now.st_mode)) != (mode.st_uid, stat.S_IMODE(mode.st_mode)):
        raise Failure("the file's owner or mode changed")


def check_saved_row4(ini, t0, t1):
    check_file(ini, [
        ("Form2", [("Top", DIALOG_DEFAULT[1]), ("Left", DIALOG_DEFAULT[0])]),
        ("Form1", [("Top", MAIN_DEFAULT[1]), ("Left", MAIN_DEFAULT[0])]),
        ("SetTime", [(str(k), None) for k in range(7)]),
        ("TimerEn", [(str(n), int(n == 4)) for n in range(1, 8)]),
    ])
    check_between(ini_float(ini, "SetTime", "3"), t0 + 2 / 24, t1 + 2 / 24, 2, "row 4's target (2 h)")


def ended_by_the_system_saves_row4(run, end):
    """Row 4 set for 2 h, then `end(program)` ends the program as the system would: it saves what a close
    saves and exits with status 0."""
    folder = run.fresh_folder()
    program = run.start(folder)
    main = program.window(MAIN_TITLE)
    t0 = now_days()
    set_row(program, main, 4, 2, 0)
    t1 = now_days()
    wait_for_colours(program, main, run.path("01-row4.png"), "---b---")
    end(program)
    program.expect_exit(0)
    check_saved_row4(os.path.join(folder, "quorvel.ini"), t0, t1)


def scenario_sigterm(run):
    """SIGTERM saves what a close saves (a stop signal is the Linux program's way to be ended by the
    system)."""
    ended_by_the_system_saves_row4(run, lambda program: program.process.send_signal(signal.SIGTERM))


def scenario_session_end(run):
    """The end of the Windows session (WM_QUERYENDSESSION, WM_ENDSESSION, sent by wineboot) saves what a
    close saves, and the program ends."""
    ended_by_the_system_saves_row4(run, lambda program: run.launcher.end_session())


def scenario_killed(run):
    """What the user sets is on disk at once: row 3 started with 開始 and row 2 switched on by a click,
    then the program killed 2 s later without a close (SIGKILL; under Wine the Windows process dies as
    by TerminateProcess). The file holds row 3's new target and both states, and the restart, which
    writes nothing, shows row 3 counting and row 2 on."""
    folder = run.fresh_folder()
    ini = os.path.join(folder, "quorvel.ini")
    program = run.start(folder)
    main = program.window(MAIN_TITLE)
    wait_for_colours(program, main, run.path("01-started.png"), "-------")
    t0 = now_days()
    set_row(program, main, 3, 1, 0)
    t1 = now_days()
    click_at(main, CHECK_X, CHECK_Y[1])
    # Row 2's target is the start-up clock reading: it has passed.
    wait_for_colours(program, main, run.path("02-set.png"), "-rb----")
    time.sleep(2)
    program.kill()
    if program.process.returncode not in (-signal.SIGKILL, 128 + signal.SIGKILL):
        raise Failure(f"the program ended by itself (status {program.process.returncode}) before it was killed")

    shutil.copy(ini, run.path("quorvel.ini"))
    check_file(ini, [
        ("Form2", [("Top", DIALOG_DEFAULT[1]), ("Left", DIALOG_DEFAULT[0])]),
        ("Form1", [("Top", MAIN_DEFAULT[1]), ("Left", MAIN_DEFAULT[0])]),
        ("SetTime", [(str(k), None) for k in range(7)]),
        ("TimerEn", [(str(n), int(n in (2, 3))) for n in range(1, 8)]),
    ], seconds=0)
    check_between(ini_float(ini, "SetTime", "2"), t0 + 1 / 24, t1 + 1 / 24, 2, "row 3's target (1 h)")
    with open(ini, "rb") as f:
        saved = f.read()

    program = run.start(folder)
    main = program.window(MAIN_TITLE)
    wait_for_colours(program, main, run.path("03-restarted.png"), "-rb----")
    with open(ini, "rb") as f:
        if f.read() != saved:
            raise Failure("the start-up that loaded the rows wrote the settings file")
    close_window(run, main)
    program.expect_exit(0)


class AtSpi:
    """The Linux program's accessibility tree as a screen reader reads it, through AT-SPI (python3-pyatspi),
    uncached, so that every read asks the program."""

    def __init__(self, pid):
        import gi  # noqa: PLC0415 - only this scenario needs AT-SPI

        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi  # noqa: PLC0415

        self.atspi = Atspi
        self.pid = pid
        self.app = None
        for _ in deadline_loop(15, 0.2):
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_process_id() == pid:
                    app.set_cache_mask(Atspi.Cache.NONE)
                    self.app = app
                    return
        raise Failure("the program did not appear on the accessibility bus")

    def _walk(self, node, depth=0):
        yield node
        if depth < 8:
            for i in range(node.get_child_count()):
                child = node.get_child_at_index(i)
                if child is not None:
                    yield from self._walk(child, depth + 1)

    def focused(self, seconds=5):
        """The object with the keyboard focus: (role name, name, description, the object)."""
        for _ in deadline_loop(seconds):
            for node in self._walk(self.app):
                if node.get_state_set().contains(self.atspi.StateType.FOCUSED):
                    return node.get_role_name(), node.get_name(), node.get_description(), node
        raise Failure("no object of the program has the focus")

    def expect_focus(self, role, name, description=None, seconds=5):
        got = None
        for _ in deadline_loop(seconds):
            got = self.focused(seconds)
            if got[0] == role and got[1] == name and (description is None or got[2] == description):
                return got[3]
        raise Failure(f"focus on {got[:3]}, want ({role!r}, {name!r}, {description!r})")

    def value(self, node):
        """(current, minimum, maximum, step) of an object with a value."""
        v = self.atspi.Value
        return v.get_current_value(node), v.get_minimum_value(node), v.get_maximum_value(node), \
            v.get_minimum_increment(node)

    def text(self, node):
        return self.atspi.Text.get_text(node, 0, -1)

    def find(self, role, name):
        for node in self._walk(self.app):
            if node.get_role_name() == role and node.get_name() == name:
                return node
        raise Failure(f"no {role} named {name!r}")

    def listen(self):
        """From now on, the name and description changes the program sends, as a screen reader receives
        them; read with heard()."""
        self.changes = []

        def heard(event):
            if event.source is not None and event.source.get_process_id() == self.pid:
                # A screen reader speaks a change only when the event carries the text.
                text = event.any_data if isinstance(event.any_data, str) else f"<not text: {event.any_data!r}>"
                self.changes.append((event.source.get_role_name(), event.type.split(":")[-1], text))

        self.listener = self.atspi.EventListener.new(heard)
        for kind in ("object:property-change:accessible-name", "object:property-change:accessible-description"):
            self.listener.register(kind)

    def heard(self, seconds, until=None):
        """The changes heard since the last call, waiting up to `seconds`, or until one of them is `until`."""
        from gi.repository import GLib  # noqa: PLC0415

        context = GLib.MainContext.default()
        for _ in deadline_loop(seconds, 0.02):
            while context.iteration(False):
                pass
            if until in self.changes:
                break
        time.sleep(0.3)  # a second, repeated event would come at once
        while context.iteration(False):
            pass
        changes, self.changes = self.changes, []
        return changes


    def listen_to(self, *kinds):
        """From now on, every event of those kinds that the program sends, as (role, event type, detail1,
        detail2, data); read with events()."""
        self.events = []

        def heard(event):
            if event.source is not None and event.source.get_process_id() == self.pid:
                data = event.any_data
                if not isinstance(data, (str, int, float, type(None))):
                    data = f"<{type(data).__name__}>"
                self.events.append((event.source.get_role_name(), event.type, event.detail1, event.detail2, data))

        self.event_listener = self.atspi.EventListener.new(heard)
        for kind in kinds:
            self.event_listener.register(kind)

    def events_since(self, seconds=0.5):
        """The events heard since the last call, after waiting `seconds` for more."""
        from gi.repository import GLib  # noqa: PLC0415

        context = GLib.MainContext.default()
        for _ in deadline_loop(seconds, 0.02):
            while context.iteration(False):
                pass
        events, self.events = self.events, []
        return events


def msaa_probe(run, *args, **kwargs):
    """tests/e2e/msaa_probe.cpp, given in QUORVEL_MSAA_PROBE, run in the program's prefix: a client of the
    program's MSAA objects in another process, as a screen reader is."""
    probe = os.environ.get("QUORVEL_MSAA_PROBE")
    if not probe:
        raise Failure("QUORVEL_MSAA_PROBE names no msaa_probe.exe")
    return [run.launcher.wine, probe, *args]


def activate_for_keys(run, window, form):
    """Activates the window for keys that follow. Under Wine the window manager tells of the activation
    before the program has taken the keyboard focus into the window (form: its class, "TForm1" or
    "TForm2"), and keys sent meanwhile go astray: this waits until it has."""
    activate(window)
    # Without the MSAA probe (the release check's runs) the keys follow the activation at once.
    if not isinstance(run.launcher, WineLauncher) or not os.environ.get("QUORVEL_MSAA_PROBE"):
        return
    for _ in deadline_loop(15, pause=0.2):
        out = command(msaa_probe(run, "focus"), env=run.launcher.env(), check=False, timeout=30)
        if out.split("\t")[0] == form:
            return
    raise Failure(f"the keyboard focus did not come into {form}'s controls")


def check_msaa_names(run, row):
    """The names, roles, values and descriptions a screen reader reads through MSAA with the dialog open for
    row, every row off. Wine 8 has no annotation service and calls every window a client area: what is read
    comes from the program's own answers, and from the system's for the values and states."""
    out = command(msaa_probe(run), env=run.launcher.env(), timeout=60)
    with open(run.path("msaa.txt"), "w") as f:
        f.write(out)
    read = [line.split("\t") for line in out.splitlines() if line.count("\t") == 6]
    want = [("TForm1", "-", "client", "Quorvel", "", "")]
    want += [("TForm1", "Button", "check button", str(n), "", f"timer {n}, off") for n in range(1, 8)]
    want += [("TForm1", "Button", "push button", f"set {n}", "", f"timer {n}, off") for n in range(1, 8)]
    want += [("TForm1", "Static", "static text", f"timer {n}, off", "", "") for n in range(1, 8)]
    # Each box's caption comes just before it: the system's own rule names the box after it.
    want += [("TForm2", "-", "dialog", DIALOG_TITLE, "", ""), ("TForm2", "Static", "static text", str(row), "", ""),
             ("TForm2", "Static", "static text", "時間", "", ""),
             ("TForm2", "Edit", "text", "時間", "0", f"timer {row}"),
             ("TForm2", "msctls_updown32", "spin box", "時間", "", ""),
             ("TForm2", "Static", "static text", "分", "", ""), ("TForm2", "Edit", "text", "分", "0", ""),
             ("TForm2", "msctls_updown32", "spin box", "分", "", ""),
             ("TForm2", "Button", "push button", "開始", "", "")]
    got = [tuple(fields[:6]) for fields in read]
    if got != want:
        raise Failure("read through MSAA (form, class, role, name, value, description):\n"
                      + "\n".join(f"      {'  ' if g == w else '! '}{g}" for g, w in zip(got + [()] * len(want), want))
                      + f"\n      want:\n" + "\n".join(f"        {w}" for w, g in zip(want, got + [()] * len(want)) if g != w))
    states = {fields[3]: int(fields[6], 16) for fields in read}
    STATE_UNAVAILABLE, STATE_FOCUSED = 0x1, 0x4
    if not all(states[f"timer {n}, off"] & STATE_UNAVAILABLE for n in range(1, 8)):
        raise Failure("a label of a row that is off is not read as unavailable")
    focused = [fields[3] for fields in read if int(fields[6], 16) & STATE_FOCUSED]
    if focused != ["時間"]:
        raise Failure(f"read as focused: {focused}, want the hours box alone")


def scenario_keyboard(run):
    """Keyboard only: Tab to row 2's "set", Return opens the dialog with the focus in the hours box, whose
    text typing replaces; Tab to the minutes, Tab to "開始", Return. Reopened with Return, the hours box
    has the focus again (3 h set), and a third time Escape closes it without storing. The Linux program
    is followed through AT-SPI as a screen reader would: names, the dialog's row, the spin edits' range,
    the row's description."""
    folder = run.fresh_folder()
    ini = os.path.join(folder, "quorvel.ini")
    native = isinstance(run.launcher, NativeLauncher)
    program = run.start(folder, ["env", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"] if native else [])
    main = program.window(MAIN_TITLE)
    spy = AtSpi(program.pid) if native else None
    activate_for_keys(run, main, "TForm1")
    if spy:
        spy.expect_focus("check box", "1", "timer 1, off")
    for _ in range(8):
        key("Tab")
    if spy:
        spy.expect_focus("push button", "set 2")

    key("Return")
    program.window(DIALOG_TITLE)
    if not native:
        check_msaa_names(run, 2)
    if spy:
        # Each window is announced by its role and title.
        roles = sorted((spy.app.get_child_at_index(i).get_role_name(), spy.app.get_child_at_index(i).get_name())
                       for i in range(spy.app.get_child_count()))
        if roles != [("dialog", DIALOG_TITLE), ("frame", MAIN_TITLE)]:
            raise Failure(f"the windows read as {roles}")
        hours = spy.expect_focus("spin button", "時間", "timer 2")
        if spy.value(hours) != (0, 0, 23, 1):
            raise Failure(f"hours box value, range and step {spy.value(hours)}, want (0, 0, 23, 1)")
        # An editable text beside its value, opened with its text selected.
        if not {"Text", "EditableText", "Value"} <= set(hours.get_interfaces()):
            raise Failure(f"the hours box has the interfaces {hours.get_interfaces()}")
        selected = spy.atspi.Text.get_selection(hours, 0)
        if (spy.text(hours), selected.start_offset, selected.end_offset) != ("0", 0, 1):
            raise Failure(f"hours box text {spy.text(hours)!r}, selected {selected.start_offset}..{selected.end_offset}")
    command(["xdotool", "type", "--delay", "20", "1"])
    key("Tab")
    if spy:
        if spy.text(hours) != "1":
            raise Failure(f"the hours box's text reads {spy.text(hours)!r} after typing 1")
        minutes = spy.expect_focus("spin button", "分")
        if spy.value(hours)[0] != 1:
            raise Failure(f"the hours box reads {spy.value(hours)[0]}, want 1")
    command(["xdotool", "type", "--delay", "20", "2"])
    key("Tab")
    if spy:
        spy.expect_focus("push button", "開始")
        if spy.value(minutes) != (2, 0, 59, 1):
            raise Failure(f"minutes box value, range and step {spy.value(minutes)}, want (2, 0, 59, 1)")
    key("Return")
    if not wait_window_hidden(program.pid, DIALOG_TITLE):
        raise Failure("Return on 開始 did not start the row")
    wait_for_colours(program, main, run.path("01-set.png"), "-b-----")
    if spy:
        box = spy.find("check box", "2")
        for _ in deadline_loop(5):
            if re.fullmatch(r"timer 2, 01:0[12] left", box.get_description()):
                break
        else:
            raise Failure(f"row 2's check box says {box.get_description()!r}")

    # Reopened from the same "set": typing goes into the hours box again.
    activate_for_keys(run, main, "TForm1")
    if spy:
        spy.expect_focus("push button", "set 2")
    t2 = now_days()
    key("Return")
    program.window(DIALOG_TITLE)
    if spy:
        spy.expect_focus("spin button", "時間", "timer 2")
    command(["xdotool", "type", "--delay", "20", "3"])
    key("Tab", "Tab", "Return")
    if not wait_window_hidden(program.pid, DIALOG_TITLE):
        raise Failure("the reopened dialog did not start the row")
    t3 = now_days()

    # Escape: the dialog hides and nothing is stored.
    activate_for_keys(run, main, "TForm1")
    key("Return")
    program.window(DIALOG_TITLE)
    command(["xdotool", "type", "--delay", "20", "7"])
    key("Escape")
    if not wait_window_hidden(program.pid, DIALOG_TITLE):
        raise Failure("Escape did not close the dialog")
    if program.poll() is not None:
        raise Failure("Escape ended the program")
    close_window(run, main)
    program.expect_exit(0)
    for n in range(1, 8):
        if ini_value(ini, "TimerEn", str(n)) != str(int(n == 2)):
            raise Failure(f"TimerEn {n} stored as {ini_value(ini, 'TimerEn', str(n))}")
    check_between(ini_float(ini, "SetTime", "1"), t2 + 3 / 24, t3 + 3 / 24, 2, "row 2's target (3 h, then Escape)")


def scenario_heard_at_the_target(run):
    """A screen reader with the focus on row 3's check box hears the row's new words when its target
    passes, and when the row is switched off: one description change of the check box, one of the
    row's "set" button and one name change of its label, each carrying the new text; no other row says
    anything."""
    folder = run.fresh_folder()
    soon = now_days() + 6 / 86400
    with open(os.path.join(folder, "quorvel.ini"), "wb") as f:
        f.write(f"[SetTime]\r\n2={soon:.10f}\r\n\r\n[TimerEn]\r\n3=1\r\n".encode())
    program = run.start(folder, ["env", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"])
    main = program.window(MAIN_TITLE)
    spy = AtSpi(program.pid)
    activate(main)
    spy.expect_focus("check box", "1")
    key("Tab", "Tab")
    spy.expect_focus("check box", "3", "timer 3, 00:00 left")
    spy.find("label", "timer 3, 00:00 left")  # the label's name: its row and words
    spy.listen()
    passed = "timer 3, 00:00 since the target"
    heard = spy.heard(15, ("check box", "accessible-description", passed))
    if sorted(heard) != [("check box", "accessible-description", passed), ("label", "accessible-name", passed),
                         ("push button", "accessible-description", passed)]:
        raise Failure(f"at the target the screen reader got {heard}")
    spy.expect_focus("check box", "3", passed)
    key("space")
    heard = spy.heard(5, ("check box", "accessible-description", "timer 3, off"))
    off = [("check box", "accessible-description", "timer 3, off"), ("label", "accessible-name", "timer 3, off"),
           ("push button", "accessible-description", "timer 3, off")]
    if sorted(heard) != off:
        raise Failure(f"switching row 3 off, the screen reader got {heard}")
    close_window(run, main)
    program.expect_exit(0)


def listen_as_a_reader(spy):
    """From now on, the name and description changes the program sends, as listen() gives them, each with
    whether its object had the focus as it came: a screen reader that follows the focus speaks those that
    carry their text and come from the focused object, and only those. Read with spy.heard()."""
    spy.changes = []

    def heard(event):
        if event.source is not None and event.source.get_process_id() == spy.pid:
            text = event.any_data if isinstance(event.any_data, str) else f"<not text: {event.any_data!r}>"
            focused = event.source.get_state_set().contains(spy.atspi.StateType.FOCUSED)
            spy.changes.append((event.source.get_role_name(), event.type.split(":")[-1], text, focused))

    spy.listener = spy.atspi.EventListener.new(heard)
    for kind in ("object:property-change:accessible-name", "object:property-change:accessible-description"):
        spy.listener.register(kind)


def msaa_reader_events(listener, run):
    """What the MSAA probe's "heard" listener got, one tuple of its fields per line."""
    return probe_lines(run, listener, 90, "msaa-heard.txt", 7)


def scenario_heard_on_the_set_button(run):
    """Where "開始" leaves the focus: on the row's "set" button. Row 5 is stored as on, its target some
    seconds ahead; Tab to "set 5", Return opens the dialog and Escape closes it, and the focus is back on
    "set 5", which is described by its row's words as the check box is. As the target passes, each of the
    row's three objects sends its change once, with its text, and the one with the focus, the button, is
    the only one a screen reader speaks: the change is heard exactly once. Linux through AT-SPI, Windows
    through MSAA."""
    folder = run.fresh_folder()
    native = isinstance(run.launcher, NativeLauncher)
    lead = 10 if native else 18  # seconds; the steps before listening take some 1 and 3
    soon = now_days() + lead / 86400
    with open(os.path.join(folder, "quorvel.ini"), "wb") as f:
        f.write(f"[SetTime]\r\n4={soon:.10f}\r\n\r\n[TimerEn]\r\n5=1\r\n".encode())
    program = run.start(folder, ["env", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"] if native else [])
    main = program.window(MAIN_TITLE)
    spy = AtSpi(program.pid) if native else None
    ahead, passed = "timer 5, 00:00 left", "timer 5, 00:00 since the target"

    def expect_on_set_5():
        if spy:
            spy.expect_focus("push button", "set 5", ahead)
            return
        for _ in deadline_loop(10, pause=0.2):
            got = command(msaa_probe(run, "focus"), env=run.launcher.env(), check=False, timeout=30).strip()
            if got == "TForm1\tButton\t305":
                return
        raise Failure(f"the focus is on {got!r}, want TForm1's \"set 5\" (Button 305)")

    activate_for_keys(run, main, "TForm1")
    if spy:
        spy.expect_focus("check box", "1")
    for _ in range(11):
        key("Tab")
    expect_on_set_5()
    key("Return")
    program.window(DIALOG_TITLE)
    if not native:
        activate_for_keys(run, program.window(DIALOG_TITLE), "TForm2")
    key("Escape")
    if not wait_window_hidden(program.pid, DIALOG_TITLE):
        raise Failure("Escape did not close the dialog")
    activate_for_keys(run, main, "TForm1")
    expect_on_set_5()
    if not native:
        read = {(fields[2], fields[3]): fields[5] for fields in
                (line.split("\t") for line in command(msaa_probe(run), env=run.launcher.env(), timeout=60).splitlines())
                if len(fields) == 7 and fields[0] == "TForm1"}
        if read.get(("push button", "set 5")) != ahead:
            raise Failure(f"\"set 5\" is described as {read.get(('push button', 'set 5'))!r}, want {ahead!r}")

    left = (soon - now_days()) * 86400
    if left < 2:
        raise Failure(f"the steps took too long: the target was {-left:.1f} s away when listening began")
    if spy:
        listen_as_a_reader(spy)
        heard = spy.heard(left + 5, ("push button", "accessible-description", passed, True))
        want = [("check box", "accessible-description", passed, False), ("label", "accessible-name", passed, False),
                ("push button", "accessible-description", passed, True)]
        if sorted(heard) != want:
            raise Failure(f"at the target the program sent {heard}, want {want}")
    else:
        listener = subprocess.Popen(msaa_probe(run, "heard", str(int(left) + 6)), env=run.launcher.env(),
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if listener.stdout.readline().strip() != b"listening":
            listener.kill()
            listener.wait()
            raise Failure("the MSAA probe did not start listening")
        events = msaa_reader_events(listener, run)
        OBJID_CLIENT = "-4"
        want = [("description", "Button", "205", OBJID_CLIENT, "5", passed, "-"),
                ("description", "Button", "305", OBJID_CLIENT, "set 5", passed, "focused"),
                ("name", "Static", "105", OBJID_CLIENT, passed, "", "-")]
        if sorted(events) != want:
            raise Failure(f"at the target the program announced {events}, want {want}")


def scenario_spin_edit_heard(run):
    """A screen reader in the hours box hears each new value once: a step key (Up, Page_Up, Down, and Up
    over the selected text the dialog opens with) sends the new text and one value change, and neither
    the caret nor the selection that the new text moves; typing sends one value change and the caret's
    move."""
    folder = run.fresh_folder()
    program = run.start(folder, ["env", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"])
    main = program.window(MAIN_TITLE)
    spy = AtSpi(program.pid)
    activate(main)
    spy.expect_focus("check box", "1")
    for _ in range(8):
        key("Tab")
    spy.expect_focus("push button", "set 2")
    key("Return")
    program.window(DIALOG_TITLE)
    hours = spy.expect_focus("spin button", "時間", "timer 2")
    spy.listen_to("object:text-changed", "object:text-caret-moved", "object:text-selection-changed",
                  "object:property-change:accessible-value", "object:value-changed")
    spy.events_since()
    value = "object:property-change:accessible-value"
    typed = ("object:text-caret-moved",)
    steps = (
        # what, the keys, the box's text after them, and the caret's events it sends
        ("Up over the selected 0", lambda: key("Up"), "1", ()),
        ("Page_Up", lambda: key("Page_Up"), "11", ()),
        ("Down", lambda: key("Down"), "10", ()),
        ("BackSpace", lambda: key("BackSpace"), "1", typed),
        ("typing 2", lambda: command(["xdotool", "type", "--delay", "20", "2"]), "12", typed),
        ("Up", lambda: key("Up"), "13", ()),
        ("Page_Down", lambda: key("Page_Down"), "3", ()),
    )
    for what, keys, text, caret in steps:
        keys()
        events = spy.events_since()
        kinds = [kind for _, kind, _, _, _ in events if not kind.startswith("object:text-changed")]
        if kinds != [value, *caret]:
            raise Failure(f"{what}: the screen reader got {events}, want one value change"
                          f"{' and the caret' if caret else ''}")
        if spy.text(hours) != text or spy.value(hours)[0] != int(text):
            raise Failure(f"{what}: the box reads {spy.text(hours)!r}, value {spy.value(hours)[0]}, want {text}")
    key("Escape")
    close_window(run, main)
    program.expect_exit(0)


class MessageFont:
    """With it, the Wine prefix's message font (the Windows program's system font) is `pixels` high at 96
    dpi, in Tahoma; after it, the prefix's own again."""

    KEY = r"HKCU\Control Panel\Desktop\WindowMetrics"

    def __init__(self, run, pixels):
        self.reg = [run.launcher.wine, "reg"]
        self.env = run.launcher.env()
        # LOGFONTW: a height of -pixels, normal weight, the default character set, Tahoma.
        self.font = struct.pack("<5i8B64s", -pixels, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0,
                                "Tahoma".encode("utf-16-le").ljust(64, b"\0"))

    def __enter__(self):
        command(self.reg + ["add", self.KEY, "/v", "MessageFont", "/t", "REG_BINARY", "/d", self.font.hex(),
                            "/f"], env=self.env)
        return self

    def __exit__(self, *_):
        command(self.reg + ["delete", self.KEY, "/v", "MessageFont", "/f"], env=self.env, check=False)


def scenario_large_font(run):
    """A message font of 21 pixels, where the design's is 12: both windows are laid out 1.75 times as
    large (the client areas, and the controls in them), and stand where their Left and Top say; without a
    stored Left and Top the dialog opens clear of the main window's title bar."""
    with MessageFont(run, 21):
        folder = run.fresh_folder()
        with open(os.path.join(folder, "quorvel.ini"), "wb") as f:
            f.write(b"[Form1]\r\nTop=60\r\nLeft=40\r\n\r\n[Form2]\r\nTop=30\r\nLeft=420\r\n")
        program = run.start(folder)
        main = program.window(MAIN_TITLE)
        if client_geometry(main)[4:] != (292, 495):
            raise Failure(f"main window client area {client_geometry(main)[4:]}, want 292x495 (167x283 x 1.75)")
        activate_for_keys(run, main, "TForm1")
        for _ in range(7):
            key("Tab")
        key("Return")
        dialog = program.window(DIALOG_TITLE)
        if client_geometry(dialog)[4:] != (460, 81):
            raise Failure(f"dialog client area {client_geometry(dialog)[4:]}, want 460x81 (263x46 x 1.75)")
        park_mouse()
        shot = Shot(run.path("01-large-font.png"))
        # The Japanese captions, at their places scaled, are drawn as text.
        for text, (x, y, w, h) in DIALOG_CAPTIONS:
            rect = tuple(round(v * 1.75) for v in (x, y, w, h))
            ok, how = glyphs_are_text(shot, dialog, rect)
            if not ok:
                raise Failure(f'"{text}" is not drawn as text at the large font ({how})')
        # The positions are the stored ones, not scaled.
        dx, dy = run.launcher.learned.get("main", (0, 0))
        if "main" in run.launcher.learned and stored_position(main, (dx, dy)) != (40, 60):
            raise Failure(f"main window at {stored_position(main, (dx, dy))}, want the stored 40,60")
        key("Escape")
        close_window(run, main)
        program.expect_exit(0)

        # Without a stored position the dialog would cover the main window's title bar: it opens beside it.
        with open(os.path.join(folder, "quorvel.ini"), "wb") as f:
            f.write(b"[Form1]\r\nTop=60\r\nLeft=40\r\n")
        program = run.start(folder)
        main = program.window(MAIN_TITLE)
        activate_for_keys(run, main, "TForm1")
        for _ in range(7):
            key("Tab")
        key("Return")
        dialog = program.window(DIALOG_TITLE)
        mx, my, mrx, mry, mw, _ = client_geometry(main)
        dx, dy, drx, dry, dw, dh = client_geometry(dialog)
        title_bar = (mx - mrx, my - mry, mx + mw + mrx, my)
        dialog_frame = (dx - drx, dy - dry, dx + dw + drx, dy + dh + drx)
        Shot(run.path("02-dialog-placed.png"))
        if max(title_bar[0], dialog_frame[0]) < min(title_bar[2], dialog_frame[2]) and \
                max(title_bar[1], dialog_frame[1]) < min(title_bar[3], dialog_frame[3]):
            raise Failure(f"the dialog's frame {dialog_frame} covers the main window's title bar {title_bar}")
        if dx < mx + mw:
            raise Failure(f"the dialog's client area starts at x {dx}, not right of the main window's ({mx + mw})")
        key("Escape")
        close_window(run, main)
        program.expect_exit(0)


def scenario_large_font_small_screen(run):
    """A message font of 32 pixels (24 points) on the 1024x768 screen: the design scaled 2.67 times would
    reach below the screen, so the main window is scaled only as far as it fits the work area, and stands
    wholly on the screen, its seven rows in sight."""
    with MessageFont(run, 32):
        program = run.start(run.fresh_folder())
        main = program.window(MAIN_TITLE)
        x, y, rx, ry, width, height = client_geometry(main)
        note(f"main window client area {width}x{height} at {x},{y}, {ry} pixels below its frame's top")
        if not 2 * MAIN_SIZE[1] < height < round(MAIN_SIZE[1] * 32 / 12):
            raise Failure(f"main window client area {width}x{height}, want more than twice the design and "
                          f"less than the {round(MAIN_SIZE[0] * 32 / 12)}x{round(MAIN_SIZE[1] * 32 / 12)} "
                          f"that would not fit")
        if abs(width - MAIN_SIZE[0] * height / MAIN_SIZE[1]) > 1:
            raise Failure(f"main window client area {width}x{height}, not the design's shape")
        if y - ry < 0 or y + height > SCREEN[1] or x + width > SCREEN[0]:
            raise Failure(f"the main window's client area {width}x{height} at {x},{y} leaves the screen")
        Shot(run.path("01-small-screen.png"))
        close_window(run, main)
        program.expect_exit(0)


def scenario_stored_dialog_position(run):
    """The dialog's position stored as the design's own 65,15, beside a main window stored at 40,20,
    whose title bar the dialog then covers: it opens where the file says, and 開始 writes that back. With
    no position stored it opens right of the main window, clear of its title bar."""
    folder = run.fresh_folder()
    ini = os.path.join(folder, "quorvel.ini")
    for stored in (True, False):
        with open(ini, "wb") as f:
            f.write(b"[Form1]\r\nTop=20\r\nLeft=40\r\n" + (b"\r\n[Form2]\r\nTop=15\r\nLeft=65\r\n" if stored else b""))
        program = run.start(folder)
        main = program.window(MAIN_TITLE)
        dialog = open_dialog(program, main, 1)
        mx, _, _, _, mw, _ = client_geometry(main)
        dx, dy, drx, dry, _, _ = client_geometry(dialog)
        park_mouse()
        Shot(run.path(f"0{2 - stored}-{'stored' if stored else 'none-stored'}.png"))
        right_of_main = dx >= mx + mw
        if stored and right_of_main:
            raise Failure(f"the dialog's client area starts at x {dx}, right of the main window's ({mx + mw}): moved")
        if stored and isinstance(run.launcher, NativeLauncher) and (dx - drx, dy - dry) != DIALOG_DEFAULT:
            raise Failure(f"dialog frame at {dx - drx},{dy - dry}, want the stored 65,15")
        if not stored and not right_of_main:
            raise Failure(f"the dialog's client area starts at x {dx}, not right of the main window's ({mx + mw})")
        click_at(dialog, START_X, START_Y)
        if not wait_window_hidden(program.pid, DIALOG_TITLE):
            raise Failure("the dialog stayed open after 開始")
        # 開始 writes where the dialog stands.
        dialog_written = [("Top", 15), ("Left", 65)] if stored else [("Top", None), ("Left", None)]
        sections = [("Form1", [("Top", None), ("Left", None)]), ("Form2", dialog_written),
                    ("SetTime", [(str(k), None) for k in range(7)]),
                    ("TimerEn", [(str(n), int(n == 1)) for n in range(1, 8)])]
        check_file(ini, sections)
        if not stored and int(ini_value(ini, "Form2", "Left")) < 40 + MAIN_SIZE[0]:
            raise Failure(f"開始 wrote the dialog's Left as {ini_value(ini, 'Form2', 'Left')}, left of the main window's right")
        close_window(run, main)
        program.expect_exit(0)


def scenario_locked_at_start(run):
    """A settings file locked at start-up, as a backup or a virus scanner may hold it: both windows report
    it and come up with their defaults; the lock ends, row 4 is set for 2 h and the main window closed:
    the close writes row 4 alone, and the file keeps every other stored target, state and position."""
    probe = os.environ.get("QUORVEL_SETTINGS_PROBE")
    if not probe or not os.path.isfile(probe):
        raise Failure("QUORVEL_SETTINGS_PROBE names no settings_probe.exe")
    folder = run.fresh_folder()
    ini = os.path.join(folder, "quorvel.ini")
    targets = [f"45000.{k + 1}" for k in range(7)]
    states = [1, 0, 1, 0, 0, 1, 1]
    stored = [("Form1", [("Top", 150), ("Left", 120)]),
              ("SetTime", [(str(k), targets[k]) for k in range(7)]),
              ("TimerEn", [(str(n), states[n - 1]) for n in range(1, 8)]),
              ("Form2", [("Top", 180), ("Left", 420)])]
    with open(ini, "wb") as f:
        f.write(b"\r\n\r\n".join(f"[{name}]".encode() + b"".join(f"\r\n{k}={v}".encode() for k, v in entries)
                                 for name, entries in stored) + b"\r\n")

    holder = subprocess.Popen([run.launcher.wine, probe, "lock", "quorvel.ini"], cwd=folder,
                              env=run.launcher.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        if holder.stdout.readline().strip() != b"held":
            raise Failure("the settings probe did not lock the file")
        program = run.start(folder)
        # The main window's creation, then the dialog's: each waits for the lock, then reports it.
        for creation in ("main window", "dialog"):
            error = program.window(ERROR_TITLE)
            activate(error)
            key("Return")
            if not wait_window_hidden(program.pid, ERROR_TITLE):
                raise Failure(f"the {creation}'s error dialog stayed after Return")
        main = program.window(MAIN_TITLE)
        wait_for_colours(program, main, run.path("01-defaults.png"), "-------")
    finally:
        holder.stdin.close()
        try:
            holder.wait(30)
        except subprocess.TimeoutExpired:
            holder.kill()
            holder.wait()
    if holder.returncode != 0:
        raise Failure(f"the settings probe ended with {holder.returncode}")

    t0 = now_days()
    set_row(program, main, 4, 2, 0)
    t1 = now_days()
    wait_for_colours(program, main, run.path("02-row4.png"), "---b---")
    close_window(run, main)
    program.expect_exit(0)
    shutil.copy(ini, run.path("quorvel.ini"))
    stored[1][1][3] = ("3", None)
    stored[2][1][3] = ("4", 1)
    check_file(ini, stored)
    check_between(ini_float(ini, "SetTime", "3"), t0 + 2 / 24, t1 + 2 / 24, 2, "row 4's target (2 h)")


# The spin edits' keys and mouse, Return on a focused "開始", and a maximised close: one table for both
# programs, each case checked through row 1's target in the file written by the close. A step is
# ("click", x, y) in the dialog, ("key", names...), ("type", text), ("wheel", x, y, notches) with the
# pointer over that point of the dialog, ("open",) the dialog for row 1, ("start",) a click on "開始",
# ("return",) Return, after which the dialog must hide, and ("maximise",) a double click on the main
# window's title bar. The last "start" or "return" gives the target; a case may name launchers whose
# program does not do it yet, with the behaviour it lacks, and is skipped for them.
UP_ARROW_DX, UP_ARROW_DY = 22, -7  # the minutes box's upper arrow, from the box's centre
KEY_MOUSE_CASES = (
    ("PageUp", [("open",), ("click", HOURS_X, SPIN_Y), ("key", "Prior"), ("start",)], 10 * 60, {}),
    ("wheel x3", [("open",), ("click", MINUTES_X, SPIN_Y), ("wheel", MINUTES_X, SPIN_Y, 3), ("start",)], 3, {}),
    ('"5" Down "1"', [("open",), ("click", HOURS_X, SPIN_Y), ("key", "End", "shift+Home"), ("type", "5"),
                      ("key", "Down"), ("type", "1"), ("start",)], 23 * 60, {}),
    ('reopen, up arrow x2, "1"',
     [("open",), ("start",), ("open",), ("click", MINUTES_X + UP_ARROW_DX, SPIN_Y + UP_ARROW_DY),
      ("click", MINUTES_X + UP_ARROW_DX, SPIN_Y + UP_ARROW_DY), ("type", "1"), ("start",)], 21, {}),
    ('Return on a focused "開始"', [("open",), ("click", HOURS_X, SPIN_Y), ("key", "End", "shift+Home"),
                                   ("type", "2"), ("key", "Tab", "Tab"), ("return",)], 2 * 60, {}),
    ("maximised close", [("open",), ("click", HOURS_X, SPIN_Y), ("key", "End", "shift+Home"), ("type", "1"),
                         ("start",), ("maximise",)], 60, {}),
)


def scenario_keys_and_mouse(run):
    """The table above; a maximised close also saves the place the window returns to, where the next
    start puts it."""
    skipped = []
    for name, steps, minutes, lacking in KEY_MOUSE_CASES:
        if run.launcher.name in lacking:
            skipped.append(f"{name}: {lacking[run.launcher.name]}")
            continue
        folder = run.fresh_folder()
        ini = os.path.join(folder, "quorvel.ini")
        with open(ini, "wb") as f:
            f.write(b"[Form1]\r\nTop=200\r\nLeft=300\r\n")
        program = run.start(folder)
        main = program.window(MAIN_TITLE)
        placed = client_geometry(main)[:2]
        dialog = None
        t0 = t1 = None
        try:
            for step in steps:
                kind = step[0]
                if kind == "open":
                    dialog = open_dialog(program, main, 1)
                    activate_for_keys(run, dialog, "TForm2")
                elif kind == "click":
                    click_at(dialog, step[1], step[2])
                elif kind == "key":
                    key(*step[1:])
                elif kind == "type":
                    command(["xdotool", "type", "--delay", "20", step[1]])
                elif kind == "wheel":
                    x, y, *_ = client_geometry(dialog)
                    move_mouse(x + step[1], y + step[2])
                    for _ in range(step[3]):
                        command(["xdotool", "click", "4"])
                        time.sleep(0.1)
                elif kind in ("start", "return"):
                    t0 = now_days()
                    if kind == "start":
                        click_at(dialog, START_X, START_Y)
                    else:
                        key("Return")
                    if not wait_window_hidden(program.pid, DIALOG_TITLE, 5):
                        raise Failure(f"the dialog stayed open after {kind}")
                    t1 = now_days()
                elif kind == "maximise":
                    x, y, _, ry, w, _ = client_geometry(main)
                    move_mouse(x + w // 2, y - ry // 2)
                    command(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"])
                    for _ in deadline_loop(5):
                        if client_geometry(main)[4] > MAIN_SIZE[0]:
                            break
                    else:
                        raise Failure("the main window did not maximise on a double click on its title bar")
            Shot(run.path(f"keys-{len(skipped)}-{name.split()[0].strip(chr(34))}.png"))
            close_window(run, main)
            program.expect_exit(0)
            check_between(ini_float(ini, "SetTime", "0"), t0 + minutes / 1440, t1 + minutes / 1440, 2,
                          "row 1's target")
            if (ini_value(ini, "Form1", "Left"), ini_value(ini, "Form1", "Top")) != ("300", "200"):
                raise Failure(f"the window's place saved as {ini_value(ini, 'Form1', 'Left')},"
                              f"{ini_value(ini, 'Form1', 'Top')}, want 300,200")
            if any(step[0] == "maximise" for step in steps):
                program = run.start(folder)
                main = program.window(MAIN_TITLE)
                again = client_geometry(main)[:2]
                if again != placed:
                    raise Failure(f"the next start put the client area at {again}, before the maximise {placed}")
                close_window(run, main)
                program.expect_exit(0)
        except Failure as error:
            raise Failure(f"{name}: {error}") from None
    for reason in skipped:
        print(f"skip {run.scenario} {reason}", flush=True)


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def focus_ring(focused, unfocused, rect, background):
    """What the focus changes in rect (x, y, w, h, absolute) between two screenshots: the pixels whose colour
    changes by at least 3:1 must surround the control's caption on all four sides. Returns (pixels changed by
    3:1 or more, their median contrast with the unfocused look, the contrast of the ring's colour with the
    background it lies on)."""
    x, y, w, h = rect
    strong = []
    for row, (a_line, b_line) in enumerate(zip(focused.pixels(x, y, w, h), unfocused.pixels(x, y, w, h))):
        for col, (a, b) in enumerate(zip(a_line, b_line)):
            if a != b and contrast(a, b) >= 3:
                strong.append((col, row, contrast(a, b), contrast(a, background)))
    if len(strong) < 24:
        raise Failure(f"the focus changes {len(strong)} pixels by 3:1 or more in {rect}")
    cols = [c for c, *_ in strong]
    rows = [r for _, r, *_ in strong]
    for side, count in (("left", cols.count(min(cols))), ("right", cols.count(max(cols))),
                        ("top", rows.count(min(rows))), ("bottom", rows.count(max(rows)))):
        if count < 3:
            raise Failure(f"the focus ring in {rect} is open on its {side} side")
    ratios = sorted(r for *_, r, _ in strong)
    # The ring is the colour most of those pixels take; the system may draw a dotted rectangle besides.
    colours = [focused.pixels(x + c, y + r, 1, 1)[0][0] for c, r, *_ in strong]
    ring = max(set(colours), key=colours.count)
    return len(strong), ratios[len(ratios) // 2], contrast(ring, background)


# The schemes the focus is measured in: Wine's own, a dark and a grey one, as (button face, button text).
SCHEMES = (("light", None), ("dark", ("32 32 32", "255 255 255")), ("grey", ("128 128 128", "0 0 0")))


def scenario_focus(run):
    """The focused check box and push button of the main window show their focus by a ring of at least 3:1
    against their unfocused look and the background, in each scheme; only the focused control changes.
    Figures go to the log."""
    reg = [run.launcher.wine, "reg"]
    env = run.launcher.env()
    colours = r"HKCU\Control Panel\Colors"
    before = {}
    for name in ("ButtonFace", "ButtonText"):
        found = re.search(rf"{name}\s+REG_SZ\s+(.*)", command(reg + ["query", colours, "/v", name], env=env, check=False))
        before[name] = found.group(1).strip() if found else None
    try:
        for scheme, values in SCHEMES:
            if values:
                for name, value in zip(("ButtonFace", "ButtonText"), values):
                    command(reg + ["add", colours, "/v", name, "/t", "REG_SZ", "/d", value, "/f"], env=env)
            folder = run.fresh_folder()
            with open(os.path.join(folder, "quorvel.ini"), "wb") as f:
                f.write(b"[Form1]\r\nTop=200\r\nLeft=300\r\n")
            program = run.start(folder)
            main = program.window(MAIN_TITLE)
            activate(main)
            park_mouse()
            x, y, *_ = client_geometry(main)
            time.sleep(0.5)
            box1 = Shot(run.path(f"{scheme}-1-box1.png"))
            key("Tab")
            time.sleep(0.5)
            box2 = Shot(run.path(f"{scheme}-2-box2.png"))
            for _ in range(6):
                key("Tab")
            time.sleep(0.5)
            set1 = Shot(run.path(f"{scheme}-3-set1.png"))
            # A check box's ring lies on the window, around its box and caption; a push button's on the
            # button's own face.
            window_face = box1.pixels(x + 2, y + 2, 1, 1)[0][0]
            button_face = box1.pixels(x + 122, y + 20, 1, 1)[0][0]
            check = (x + 84, y + 10, 33, 22)
            button = (x + 120, y + 12, 32, 17)
            figures = [("check box", focus_ring(box1, box2, check, window_face)),
                       ("push button", focus_ring(set1, box1, button, button_face))]
            for what, (_, median, against) in figures:
                if against < 3:
                    raise Failure(f"{scheme}: the {what}'s focus ring has {against:.2f}:1 against its background")
            # Only the focused control looks focused: nothing else in the window changes.
            changed = [(cx, cy) for cy, (a, b) in enumerate(zip(box2.pixels(x, y, *MAIN_SIZE),
                                                                  set1.pixels(x, y, *MAIN_SIZE)))
                       for cx, (p, q) in enumerate(zip(a, b)) if p != q]
            outside = [(cx, cy) for cx, cy in changed
                       if not (84 <= cx < 117 and 50 <= cy < 72) and not (120 <= cx < 152 and 12 <= cy < 29)]
            if outside:
                raise Failure(f"{scheme}: moving the focus changed {len(outside)} pixels of other controls")
            close_window(run, main)
            program.expect_exit(0)
            for what, (pixels, median, least) in figures:
                print(f"    {scheme}: {what} focus ring: {pixels} pixels changed by 3:1 or more, {median:.2f}:1 "
                      f"against the unfocused look (median), its colour {least:.2f}:1 against what it lies on",
                      flush=True)
    finally:
        for name, value in before.items():
            if value is None:
                command(reg + ["delete", colours, "/v", name, "/f"], env=env, check=False)
            else:
                command(reg + ["add", colours, "/v", name, "/t", "REG_SZ", "/d", value, "/f"], env=env, check=False)


def control_rects(run):
    """{(form, window class, control id): (x, y, w, h)}: where the program's controls lie on the screen, as the
    MSAA probe finds their windows."""
    rects = {}
    for line in command(msaa_probe(run, "rects"), env=run.launcher.env(), timeout=30).splitlines():
        form, cls, cid, left, top, right, bottom = line.split("\t")
        left, top, right, bottom = int(left), int(top), int(right), int(bottom)
        rects[(form, cls, int(cid))] = (left, top, right - left, bottom - top)
    return rects


def mark_band(focused, unfocused, outline, width):
    """The focus mark along the edge of outline (x, y, w, h, absolute) between two screenshots, where the mark
    is a band `width` pixels wide just inside that edge. Returns (coverage: the share of the edge's points at
    which every pixel of the band changes by 3:1 or more; the median contrast of the band's pixels that
    change so, focused against unfocused; the colour most of them take)."""
    x, y, w, h = outline
    a = focused.pixels(x, y, w, h)
    b = unfocused.pixels(x, y, w, h)

    def strong(cx, cy):
        return a[cy][cx] != b[cy][cx] and contrast(a[cy][cx], b[cy][cx]) >= 3

    points = ([(cx, 0, 0, 1) for cx in range(w)] + [(cx, h - 1, 0, -1) for cx in range(w)] +
              [(0, cy, 1, 0) for cy in range(h)] + [(w - 1, cy, -1, 0) for cy in range(h)])
    covered = sum(all(strong(cx + dx * i, cy + dy * i) for i in range(width)) for cx, cy, dx, dy in points)
    changed = {(cx + dx * i, cy + dy * i) for cx, cy, dx, dy in points for i in range(width)
               if strong(cx + dx * i, cy + dy * i)}
    if not changed:
        return 0.0, 1.0, None
    ratios = sorted(contrast(a[cy][cx], b[cy][cx]) for cx, cy in changed)
    colours = [a[cy][cx] for cx, cy in changed]
    return covered / len(points), ratios[len(ratios) // 2], max(set(colours), key=colours.count)


def mark_against_sides(focused, unfocused, outline, width, side):
    """The least contrast of a focus band `width` pixels wide just inside the edge of outline (x, y, w, h,
    absolute) with what it lies on, at the middle of each of the four sides: for side "outside" (a ring on the
    window, around a control) its outer pixel against what is left outside it, for "inside" (a ring on the
    control, over its border) its inner pixel against what is left inside it."""
    x, y, w, h = outline
    inside, beyond = (0, -1) if side == "outside" else (width - 1, width)
    least = 21.0
    for px, py, dx, dy in ((x, y + h // 2, 1, 0), (x + w - 1, y + h // 2, -1, 0), (x + w // 2, y, 0, 1),
                           (x + w // 2, y + h - 1, 0, -1)):
        mark = focused.pixels(px + dx * inside, py + dy * inside, 1, 1)[0][0]
        under = unfocused.pixels(px + dx * beyond, py + dy * beyond, 1, 1)[0][0]
        least = min(least, contrast(mark, under))
    return least


def mark_bounds(focused, unfocused, area):
    """The smallest rectangle (x, y, w, h, absolute) holding every pixel of area that changes by 3:1 or more
    between two screenshots, or None."""
    x, y, w, h = area
    found = [(cx, cy) for cy, (a_line, b_line) in enumerate(zip(focused.pixels(x, y, w, h), unfocused.pixels(x, y, w, h)))
             for cx, (p, q) in enumerate(zip(a_line, b_line)) if p != q and contrast(p, q) >= 3]
    if not found:
        return None
    left, top = min(c for c, _ in found), min(r for _, r in found)
    return x + left, y + top, max(c for c, _ in found) - left + 1, max(r for _, r in found) - top + 1


def set_button_colours(run, values):
    """Sets the scheme's button face and text to values (the two as "r g b"; None leaves Wine's own) and
    returns what they were, for restore_button_colours."""
    reg = [run.launcher.wine, "reg"]
    env = run.launcher.env()
    saved = []
    for name, value in zip(("ButtonFace", "ButtonText"), values or ()):
        found = re.search(rf"{name}\s+REG_SZ\s+(.*)",
                          command(reg + ["query", r"HKCU\Control Panel\Colors", "/v", name], env=env, check=False))
        saved.append((name, found.group(1).strip() if found else None))
        command(reg + ["add", r"HKCU\Control Panel\Colors", "/v", name, "/t", "REG_SZ", "/d", value, "/f"], env=env)
    return saved


def restore_button_colours(run, saved):
    reg = [run.launcher.wine, "reg"]
    for name, value in saved:
        if value is None:
            command(reg + ["delete", r"HKCU\Control Panel\Colors", "/v", name, "/f"], env=run.launcher.env(),
                    check=False)
        else:
            command(reg + ["add", r"HKCU\Control Panel\Colors", "/v", name, "/t", "REG_SZ", "/d", value, "/f"],
                    env=run.launcher.env(), check=False)


def scenario_dialog_focus(run):
    """The focused hours and minutes boxes show their focus by a ring as wide as the buttons' (2 pixels at the
    design's font, scaled at a larger one) covering their whole edge, and the focused check box's ring goes
    around its box as well as its caption: in each scheme of the focus test, and at a large font. Figures go
    to the log."""
    key_ = r"HKCU\Control Panel\Desktop\WindowMetrics"
    reg = [run.launcher.wine, "reg"]
    env = run.launcher.env()
    passes = [(scheme, values, 1.0) for scheme, values in SCHEMES] + [("large font", None, 1.75)]
    for scheme, values, scale in passes:
        before = set_button_colours(run, values)
        if scale != 1.0:
            font = struct.pack("<5i8B64s", -21, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0,
                               "Tahoma".encode("utf-16-le").ljust(64, b"\0"))
            command(reg + ["add", key_, "/v", "MessageFont", "/t", "REG_BINARY", "/d", font.hex(), "/f"], env=env)
        try:
            figures = dialog_focus_figures(run, scheme, max(2, round(2 * scale)), scale)
        finally:
            restore_button_colours(run, before)
            if scale != 1.0:
                command(reg + ["delete", key_, "/v", "MessageFont", "/f"], env=env, check=False)
        for what, (coverage, median, against) in figures:
            print(f"    {scheme}: {what} focus ring: covers {coverage:.2f} of its edge, {median:.2f}:1 against the "
                  f"unfocused look (median), its colour {against:.2f}:1 against what it lies on", flush=True)


def dialog_focus_figures(run, scheme, width, scale):
    folder = run.fresh_folder()
    with open(os.path.join(folder, "quorvel.ini"), "wb") as f:
        f.write(b"[Form1]\r\nTop=100\r\nLeft=40\r\n\r\n[Form2]\r\nTop=100\r\nLeft=520\r\n")
    program = run.start(folder)
    main = program.window(MAIN_TITLE)
    activate_for_keys(run, main, "TForm1")
    park_mouse()
    time.sleep(0.5)
    tag = scheme.replace(" ", "-")
    box1 = Shot(run.path(f"{tag}-1-box1.png"))
    key("Tab")
    time.sleep(0.5)
    box2 = Shot(run.path(f"{tag}-2-box2.png"))
    for _ in range(6):
        key("Tab")
    key("Return")
    dialog = program.window(DIALOG_TITLE)
    activate_for_keys(run, dialog, "TForm2")
    park_mouse()
    time.sleep(0.5)
    hours = Shot(run.path(f"{tag}-3-hours.png"))
    key("Tab")
    time.sleep(0.5)
    minutes = Shot(run.path(f"{tag}-4-minutes.png"))
    key("Tab")
    time.sleep(0.5)
    start = Shot(run.path(f"{tag}-5-start.png"))
    rects = control_rects(run)
    with open(run.path(f"{tag}-rects.txt"), "w") as f:
        f.write("".join(f"{k} {v}\n" for k, v in rects.items()))
    key("Escape")
    close_window(run, main)
    program.expect_exit(0)

    figures = []
    for what, rect, focused, unfocused in (("hours box", rects[("TForm2", "Edit", 201)], hours, minutes),
                                           ("minutes box", rects[("TForm2", "Edit", 202)], minutes, start)):
        coverage, median, _ = mark_band(focused, unfocused, rect, width)
        # The ring lies on the box, over its border, as a push button's lies on the button.
        figures.append((what, (coverage, median, mark_against_sides(focused, unfocused, rect, width, "inside"))))
    # The check box's ring: found where the focus changes the pixels around row 1's check box, it must go
    # around the check box's square, and be a closed band of the ring's width.
    x, y, w, h = rects[("TForm1", "Button", 201)]
    side = round(13 * scale)
    square = (x, y + (h - side) // 2, side, side)
    bounds = mark_bounds(box1, box2, (x - 3 * width, y - 3 * width, w + 6 * width, h + 6 * width))
    if bounds:
        coverage, median, _ = mark_band(box1, box2, bounds, width)
        figures.append(("check box", (coverage, median, mark_against_sides(box1, box2, bounds, width, "outside"))))
    encloses = bounds and bounds[0] < square[0] and bounds[1] < square[1] and \
        bounds[0] + bounds[2] > square[0] + square[2] and bounds[1] + bounds[3] > square[1] + square[3]
    for what, (coverage, median, against) in figures:
        if coverage < 0.9 or against < 3:
            raise Failure(f"{scheme}: the {what}'s focus ring covers {coverage:.2f} of its edge {width} pixels wide, "
                          f"its colour {against:.2f}:1 against what it lies on")
    if not encloses:
        raise Failure(f"{scheme}: the check box's focus ring {bounds} does not go around its square {square}")
    return figures


def scenario_changes_heard(run):
    """A screen reader hears each change of a check box's state and of a box's value once through MSAA, as
    an event of the control's own object that reads the new state or value: Space twice on check box 1 and
    a click on check box 3; in the dialog a digit typed over the selected text, Up, PageUp, and a click on
    the minutes box's upper arrow."""
    folder = run.fresh_folder()
    with open(os.path.join(folder, "quorvel.ini"), "wb") as f:
        f.write(b"[Form1]\r\nTop=100\r\nLeft=40\r\n\r\n[Form2]\r\nTop=100\r\nLeft=520\r\n")
    program = run.start(folder)
    main = program.window(MAIN_TITLE)
    activate_for_keys(run, main, "TForm1")
    listener = subprocess.Popen(msaa_probe(run, "changes", "25"), env=run.launcher.env(), stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
    try:
        if listener.stdout.readline().strip() != b"listening":
            raise Failure("the MSAA probe did not start listening")
        for _ in range(2):
            key("space")
            time.sleep(0.3)
        click_at(main, CHECK_X, CHECK_Y[2])
        time.sleep(0.3)
        dialog = open_dialog(program, main, 1)
        activate_for_keys(run, dialog, "TForm2")
        command(["xdotool", "type", "--delay", "20", "1"])
        # Each change is read back when the probe hears of it: the next comes once it has.
        time.sleep(0.3)
        for name in ("Up", "Prior"):
            key(name)
            time.sleep(0.3)
        click_at(dialog, MINUTES_X + UP_ARROW_DX, SPIN_Y + UP_ARROW_DY)
        time.sleep(0.5)
        key("Escape")
        close_window(run, main)
        program.expect_exit(0)
        out = listener.communicate(timeout=60)[0].decode()
    except (Failure, subprocess.TimeoutExpired):
        listener.kill()
        listener.communicate()
        raise
    with open(run.path("msaa-changes.txt"), "w") as f:
        f.write(out)
    STATE_SYSTEM_CHECKED = 0x10
    heard = []
    for line in out.splitlines():
        fields = line.split("\t")
        if len(fields) != 7 or fields[3:5] != ["-4", "0"] or fields[1] not in ("Button", "Edit"):
            continue
        kind, cls, cid, _, _, value, state = fields
        heard.append((kind, cls, int(cid), value if kind == "value" else bool(int(state, 16) & STATE_SYSTEM_CHECKED)))
    want = [("state", "Button", 201, True), ("state", "Button", 201, False), ("state", "Button", 203, True),
            ("value", "Edit", 201, "1"), ("value", "Edit", 201, "2"), ("value", "Edit", 201, "12"),
            ("value", "Edit", 202, "1")]
    if heard != want:
        raise Failure(f"heard through MSAA (event, class, id, checked or value): {heard}, want {want}")


def scenario_controls(run):
    """The Windows program's controls in windows of their own (tests/win32), on the run's display."""
    tests = os.environ.get("QUORVEL_WIN32_TESTS")
    if not tests:
        print(f"skip {run.scenario}: QUORVEL_WIN32_TESTS names no test program", flush=True)
        return
    done = subprocess.run([run.launcher.wine, tests], env=run.launcher.env(), capture_output=True, timeout=300,
                          cwd=run.work)
    output = done.stdout.decode(errors="replace")
    with open(run.path("win32_tests.log"), "w") as f:
        f.write(output + done.stderr.decode(errors="replace"))
    if done.returncode != 0:
        failed = [line for line in output.splitlines() if line.startswith("[  FAILED  ]")]
        raise Failure(f"the controls' tests failed ({done.returncode}): {'; '.join(failed) or output[-500:]}")


# Stop signals are a Linux matter (the Windows program has none to handle); the end of the session is
# driven only under Wine, which can end a session of its own: the Linux program's session manager
# support ends in the same save as SIGTERM.
SCENARIOS = (
    ("s1", scenario_first_run, "first run, two rows set, dialog closed, window moved and closed, restarted",
     ("native", "wine")),
    ("s2", scenario_stored_targets, "stored targets: passed shows red; near turns from blue to red",
     ("native", "wine")),
    ("s3", scenario_read_only, "a read-only settings file: error dialog, OK, Cancel (native: SIGTERM)",
     ("native", "wine")),
    ("s4", scenario_sigterm, "SIGTERM saves", ("native",)),
    ("s5", scenario_session_end, "the end of the session saves", ("wine",)),
    ("s6", scenario_keyboard, "keyboard only: Tab, Return on set, type, Return on 開始, reopen, Escape",
     ("native", "wine")),
    ("s7", scenario_large_font, "a large message font scales both windows", ("wine",)),
    ("s8", scenario_locked_at_start, "a file locked at start-up keeps what the user did not set",
     ("wine",)),
    ("s9", scenario_keys_and_mouse, "spin edit keys and mouse, Return on 開始, a maximised close",
     ("native", "wine")),
    ("s10", scenario_controls, "the Windows controls' tests on the run's display", ("wine",)),
    ("s11", scenario_killed, "開始 and a check-box switch saved at once: killed, restarted, still set",
     ("native", "wine")),
    ("s12", scenario_focus, "the focus ring: 3:1 against the unfocused look and the background", ("wine",)),
    ("s13", scenario_heard_at_the_target, "a screen reader hears the target pass on the focused row",
     ("native",)),
    ("s14", scenario_stored_dialog_position, "a stored dialog position is kept, the design's own included",
     ("native", "wine")),
    ("s15", scenario_heard_on_the_set_button, "with the focus left on \"set 5\", the target is heard once",
     ("native", "wine")),
    ("s16", scenario_spin_edit_heard, "a screen reader hears each new value of a spin edit once",
     ("native",)),
    ("s17", scenario_large_font_small_screen, "24 points on 1024x768: the scaled main window fits the screen",
     ("wine",)),
    ("s18", scenario_dialog_focus, "focus rings around the dialog's boxes and the check boxes' squares",
     ("wine",)),
    ("s19", scenario_changes_heard, "a screen reader hears each state and value change once", ("wine",)),
)


# --------------------------------------------------------------------------------------------------


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in LAUNCHERS:
        print(f"usage: {sys.argv[0]} {{{','.join(LAUNCHERS)}}} PROGRAM ARTIFACT_DIR", file=sys.stderr)
        return 2
    kind, binary, art = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]
    if not os.path.isfile(binary):
        print(f"error: no such program: {binary}", file=sys.stderr)
        return 2
    for tool in ("Xvfb", "openbox", "dbus-daemon", "xdotool", "xwininfo", "xprop", "import", "convert", "setpriv"):
        if not shutil.which(tool):
            print(f"error: missing tool: {tool}", file=sys.stderr)
            return 2
    os.makedirs(art, exist_ok=True)
    art = os.path.realpath(art)
    for name in os.listdir(art):
        if re.match(r"s\d+-|screenshot\.png$", name):
            os.remove(os.path.join(art, name))

    os.environ[RUN_MARK] = f"{os.getpid()}.{time.time_ns()}"
    work = tempfile.mkdtemp(prefix="quorvel-e2e.")
    os.chmod(work, 0o755)
    # The programs and the window manager see a clean, fixed environment of the run's own.
    for folder in ("home", "runtime"):
        os.mkdir(os.path.join(work, folder), 0o700)
    os.environ.update(HOME=os.path.join(work, "home"), XDG_RUNTIME_DIR=os.path.join(work, "runtime"),
                      QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
    for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "WAYLAND_DISPLAY", "SESSION_MANAGER",
                 "DBUS_SESSION_BUS_ADDRESS"):
        os.environ.pop(name, None)

    def interrupted(signum, _frame):
        raise Interrupted(signal.Signals(signum).name)

    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, interrupted)

    started = time.monotonic()
    failures = 0
    launcher = None
    only = os.environ.get("QUORVEL_E2E_ONLY", "").split()
    try:
        desktop = Desktop(work)
        desktop.start()
        launcher = LAUNCHERS[kind](binary, work)
        launcher.prepare()
        run = Run(launcher, work, art)
        for sid, func, title, kinds in SCENARIOS:
            if kind not in kinds or (only and sid not in only):
                continue
            if not desktop.alive():
                print(f"FAIL {sid} {func.__name__}: the X server or the window manager has ended", flush=True)
                failures += 1
                continue
            run.scenario, run.programs = sid, []
            begun = time.monotonic()
            try:
                func(run)
                print(f"ok   {sid} {func.__name__[9:]}: {title} ({time.monotonic() - begun:.0f} s)", flush=True)
            except (Failure, subprocess.SubprocessError, OSError) as error:
                try:
                    Shot(run.path("failure.png"))
                except Exception:  # noqa: BLE001 - the screenshot is a courtesy
                    pass
                print(f"FAIL {sid} {func.__name__[9:]}: {title} (screenshots and logs in {art})", flush=True)
                note(str(error))
                failures += 1
            finally:
                for program in run.programs:
                    program.kill()
            failures += check_left_behind(sid, desktop, launcher)
    except Interrupted as signame:
        print(f"interrupted ({signame})", file=sys.stderr)
        failures += 1
    except Failure as error:
        print(f"FAIL setting up: {error}", flush=True)
        failures += 1
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGHUP, signal.SIG_IGN)
        if launcher:
            try:
                launcher.finish()
            except Exception as error:  # noqa: BLE001
                note(f"ending the launcher: {error}")
        stop_everything()
        left = run_processes()
        if left:
            print("FAIL processes of the run still there at its end:", flush=True)
            for pid, name, _ in left:
                note(f"{pid} {name}")
            failures += 1
        shutil.rmtree(work, ignore_errors=True)
    print(f"e2e ({kind}): {failures} failed, {time.monotonic() - started:.0f} s", flush=True)
    return 1 if failures else 0


def check_left_behind(sid, desktop, launcher):
    """Nothing a scenario started may outlive it: no copy of the program, and nothing the program
    started (such as an autolaunched session bus); the platform's own processes may stay."""
    failures = 0
    keep = desktop.pids()
    for pid, name, cmdline in run_processes():
        if pid in keep or launcher.infrastructure(name, cmdline):
            continue
        print(f"FAIL {sid} left a process behind: {pid} {name}", flush=True)
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
        failures += 1
    reap()
    return failures


if __name__ == "__main__":
    sys.exit(main())
