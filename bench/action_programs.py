#!/usr/bin/env python3
"""The real programs' actions, from the click to the end of their save: a check-box switch, "開始" and
the main window's close, in the Linux program and in quorvel.exe under Wine, on a private Xvfb with
openbox, with the LD_PRELOAD shim (FlushShim.cpp) in the program's processes.

    bench/action_programs.py [--runs N] [--delay MS] SHIM QUORVEL [QUORVEL_EXE]

SHIM is libquorvel_flush_shim.so of a Linux build with -DQUORVEL_BUILD_BENCH=ON, QUORVEL the Linux
program, QUORVEL_EXE (optional) the Windows one. Each program runs in a folder of its own under TMPDIR
(else /tmp), once as the disk is and once with every flush MS milliseconds (15) slower. A click is the
X server's own (XTest, through libXtst): the time runs from the moment the button press is sent until
the last flush or rename that followed it has ended, as the shim logs it (CLOCK_MONOTONIC), once the
log has been quiet for a while. The close is alt+F4, which the window manager turns into the close
request a click on the title bar's button sends. The counts are the shim's: host fsync/fdatasync and
rename calls, in every process that loads it (under Wine the program's and its wineserver's, which
starts afresh for each run with the shim's settings). Prints medians, and MISSED where a goal is
missed. Every process it starts is ended on every way out.
"""

import ctypes
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

MAIN_TITLE = "Quorvel"
DIALOG_TITLE = "タイマー設定"
CHECK_5 = (94, 181)  # the check box of row 5, in the main window's client area
SET_5 = (136, 176)  # the "set" button of row 5
START = (224, 22)  # "開始" in the dialog's client area
QUIET = 0.8  # seconds without a flush or rename that end a save


class Failure(Exception):
    pass


def run(args, check=True, timeout=30, env=None):
    done = subprocess.run(args, capture_output=True, timeout=timeout, env=env)
    if check and done.returncode != 0:
        raise Failure(f"{args[0]} failed: {done.stderr.decode(errors='replace').strip()}")
    return done.stdout.decode(errors="replace")


class Bench:
    def __init__(self, shim, runs, delay):
        self.shim = shim
        self.runs = runs
        self.delay = delay
        self.work = tempfile.mkdtemp(prefix="quorvel-action-programs.", dir=os.environ.get("TMPDIR", "/tmp"))
        self.processes = []
        self.wine_prefix = None
        self.log = os.path.join(self.work, "shim.log")

    # --- the desktop ---------------------------------------------------------------------------
    def start_desktop(self):
        read, write = os.pipe()
        self.processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise Failure("Xvfb did not start")
            number += chunk
        os.close(read)
        os.environ["DISPLAY"] = ":" + number.decode().strip()
        os.environ["HOME"] = self.work
        os.environ["XDG_RUNTIME_DIR"] = self.work
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
        os.environ["NO_AT_BRIDGE"] = "1"
        os.chmod(self.work, 0o700)
        self.processes.append(subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
        for _ in range(500):
            if "window id" in run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False):
                break
            time.sleep(0.01)
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise Failure("cannot open the display")

    def stop_all(self):
        if self.wine_prefix:
            run(["wineserver", "-k"], check=False, env=self.wine_env())
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    # --- windows and input ---------------------------------------------------------------------
    def window(self, title, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], check=False).split()
            if found:
                return found[0]
            time.sleep(0.05)
        raise Failure(f'no window "{title}"')

    def hidden(self, title, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], check=False).split():
                return
            time.sleep(0.05)
        raise Failure(f'the window "{title}" stays')

    def point_at(self, window, x, y):
        info = run(["xwininfo", "-id", window])
        ax = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
        ay = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
        run(["xdotool", "mousemove", str(ax + x), str(ay + y)])
        time.sleep(0.2)

    def click_now(self):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x11.XFlush(self.display)

    def alt_f4_now(self):
        alt = self.x11.XKeysymToKeycode(self.display, 0xFFE9)  # Alt_L
        f4 = self.x11.XKeysymToKeycode(self.display, 0xFFC1)  # F4
        for code, press in ((alt, 1), (f4, 1), (f4, 0), (alt, 0)):
            self.xtst.XTestFakeKeyEvent(self.display, code, press, 0)
        self.x11.XFlush(self.display)

    # --- the shim's log ------------------------------------------------------------------------
    def log_size(self):
        return os.path.getsize(self.log) if os.path.exists(self.log) else 0

    def timed(self, act):
        """Runs act (which sends the input) and waits for the save it sets off: (ms, counts)."""
        offset = self.log_size()
        start = time.monotonic_ns()
        act()
        deadline = time.monotonic() + 20
        last_size, last_change = offset, time.monotonic()
        while time.monotonic() < deadline:
            size = self.log_size()
            if size != last_size:
                last_size, last_change = size, time.monotonic()
            elif size > offset and time.monotonic() - last_change > QUIET:
                break
            time.sleep(0.01)
        else:
            raise Failure("no save followed the input")
        with open(self.log, "rb") as f:
            f.seek(offset)
            lines = [line.split() for line in f.read().decode().splitlines() if line.strip()]
        counts = {kind: sum(1 for line in lines if line[0] == kind) for kind in ("flush", "rename", "folder-flush")}
        end = max(int(line[1]) for line in lines)
        return (end - start) / 1e6, counts

    # --- the programs --------------------------------------------------------------------------
    def wine_env(self):
        env = dict(os.environ)
        env.update(WINEPREFIX=self.wine_prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                   WINEARCH="win64")
        return env

    def launch(self, kind, folder, delay):
        env = dict(os.environ) if kind == "native" else self.wine_env()
        if kind == "wine":
            # A wineserver of its own, started with the shim's settings by the program.
            run(["wineserver", "-k"], check=False, env=env)
            run(["wineserver", "-w"], check=False, env=env)
        env.update(LD_PRELOAD=self.shim, QUORVEL_SHIM_LOG=self.log, QUORVEL_SHIM_DELAY_MS=str(delay))
        command = ["./quorvel"] if kind == "native" else ["wine", "quorvel.exe"]
        process = subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        self.processes.append(process)
        main = self.window(MAIN_TITLE)
        time.sleep(1.5)  # what start-up flushes of its own is done
        return process, main

    def measure(self, kind, binary, delay):
        folder = os.path.join(self.work, f"{kind}-{delay}")
        os.mkdir(folder)
        name = "quorvel" if kind == "native" else "quorvel.exe"
        shutil.copy(binary, os.path.join(folder, name))
        with open(os.path.join(folder, "quorvel.ini"), "wb") as f:
            f.write(b"[Form1]\r\nTop=112\r\nLeft=68\r\n\r\n[SetTime]\r\n" +
                    b"".join(b"%d=45366.5\r\n" % k for k in range(7)) + b"\r\n[TimerEn]\r\n" +
                    b"".join(b"%d=0\r\n" % n for n in range(1, 8)) + b"\r\n[Form2]\r\nTop=400\r\nLeft=300\r\n")
        results = {}
        process, main = self.launch(kind, folder, delay)
        results["switch"] = []
        for _ in range(self.runs):
            self.point_at(main, *CHECK_5)
            results["switch"].append(self.timed(self.click_now))
        results["start"] = []
        for _ in range(self.runs):
            self.point_at(main, *SET_5)
            self.click_now()
            dialog = self.window(DIALOG_TITLE)
            time.sleep(0.3)
            self.point_at(dialog, *START)
            results["start"].append(self.timed(self.click_now))
            self.hidden(DIALOG_TITLE)
        results["close"] = []
        for i in range(max(1, self.runs // 4)):
            if i > 0:
                process, main = self.launch(kind, folder, delay)
            run(["xdotool", "windowactivate", "--sync", main], check=False, timeout=10)
            time.sleep(0.3)
            results["close"].append(self.timed(self.alt_f4_now))
            process.wait(timeout=20)
        return results


def median_counts(samples):
    return {kind: int(statistics.median(c[kind] for _, c in samples)) for kind in ("flush", "rename", "folder-flush")}


def main():
    args = sys.argv[1:]
    runs, delay = 10, 15.0
    while args and args[0].startswith("--"):
        if args[0] == "--runs":
            runs = int(args[1])
        elif args[0] == "--delay":
            delay = float(args[1])
        else:
            print(__doc__, file=sys.stderr)
            return 2
        args = args[2:]
    if len(args) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    shim, programs = os.path.abspath(args[0]), [("native", os.path.abspath(args[1]))]
    if len(args) == 3:
        programs.append(("wine", os.path.abspath(args[2])))
    bench = Bench(shim, runs, delay)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        bench.start_desktop()
        load = open("/proc/loadavg").read().split()[:3]
        figures = {}
        for kind, binary in programs:
            if kind == "wine":
                bench.wine_prefix = os.path.join(bench.work, "prefix")
                run(["wineboot", "-i"], env=bench.wine_env(), timeout=300)
                run(["wineserver", "-w"], env=bench.wine_env(), timeout=300)
            for d in (0, delay):
                figures[(kind, d)] = bench.measure(kind, binary, d)
        fs = run(["findmnt", "-n", "-o", "FSTYPE", "-T", bench.work], check=False).strip()
        print(f"Quorvel actions from the click: {runs} switches and \"開始\", {max(1, runs // 4)} closes per"
              f" program; medians; every flush {delay:g} ms slower in the slow columns")
        print(f"folder: {bench.work} ({fs}); load average at start: {' '.join(load)}, at end:"
              f" {' '.join(open('/proc/loadavg').read().split()[:3])} ({os.cpu_count()} processors)")
        goals = []
        for kind, _ in programs:
            name = "Linux" if kind == "native" else "Wine"
            print(f"{name:6} {'action':8} {'flushes/renames/folder flushes':32} {'blocked, ms':>12}"
                  f" {f'at {delay:g} ms, ms':>16}")
            for action in ("switch", "start", "close"):
                fast, slow = figures[(kind, 0)][action], figures[(kind, delay)][action]
                c = median_counts(fast)
                print(f"{'':6} {action:8} {c['flush']} / {c['rename']} / {c['folder-flush']:<24}"
                      f" {statistics.median(t for t, _ in fast):12.2f} {statistics.median(t for t, _ in slow):16.2f}")
                if kind == "native":
                    ok = c["flush"] == 1 and c["folder-flush"] == 1
                    goals.append(f"{action}, Linux: one file flush and one folder flush (have {c['flush']} and"
                                 f" {c['folder-flush']}): {'ok' if ok else 'MISSED'}")
                else:
                    flushes = c["flush"] + c["folder-flush"]
                    goals.append(f"{action}, Wine: at most two flushes (have {flushes}):"
                                 f" {'ok' if flushes <= 2 else 'MISSED'}")
            t = statistics.median(t for t, _ in figures[(kind, delay)]["switch"])
            goals.append(f"switch, {name}: blocked <= 35 ms at {delay:g} ms per flush (have {t:.2f}):"
                         f" {'ok' if t <= 35 else 'MISSED'}")
        print("goals:")
        for goal in goals:
            print(f"  {goal}")
        return 0
    except Failure as error:
        print(f"action_programs.py: {error}", file=sys.stderr)
        return 1
    finally:
        bench.stop_all()


if __name__ == "__main__":
    sys.exit(main())
