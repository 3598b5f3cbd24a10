#!/usr/bin/env python3
"""Runs the program of a release archive as its user would: the archive unpacked into a fresh folder
with the system's own tools, the program started there, on the end-to-end driver's desktop.

    tests/release/run_unpacked.py native quorvel-VERSION-linux-x86_64.tar.gz ARTIFACT_DIR
    tests/release/run_unpacked.py wine   quorvel-VERSION-windows-x64.zip     ARTIFACT_DIR

One scenario: a start without a settings file, a row set with "開始", a close that saves, and a
restart from the same folder that shows the row still counting and keeps the file as it was.
"""

import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import driver  # noqa: E402
from driver import (  # noqa: E402
    DIALOG_DEFAULT, MAIN_DEFAULT, MAIN_TITLE, Failure, check_between, check_file, close_window, command, ini_float,
    ini_value, now_days, set_row, wait_for_colours)


def unpacked_folder(run):
    """Unpacks the archive (the driver's "program") into a new folder; returns the program's folder."""
    archive = run.launcher.binary
    folder = tempfile.mkdtemp(prefix="unpacked.", dir=run.work)
    if archive.endswith(".zip"):
        # The Windows archive holds its files at the top, as Windows' own "Extract all" expects.
        subprocess.run(["unzip", "-q", archive, "-d", folder], check=True)
        program = os.path.join(folder, "quorvel.exe")
    else:
        subprocess.run(["tar", "-xzf", archive, "-C", folder], check=True)
        top = os.path.basename(archive)[:-len(".tar.gz")]
        program = os.path.join(folder, top, "quorvel")
    if not os.access(program, os.X_OK):
        raise Failure(f"no executable {os.path.relpath(program, folder)} in {os.path.basename(archive)}")
    return os.path.dirname(program)


def check_window_class(window, folder):
    """Docks group the window with its menu entry by the class the entry names."""
    entries = [n for n in os.listdir(folder) if n.endswith(".desktop")]
    with open(os.path.join(folder, entries[0]), encoding="utf-8") as f:
        named = [line.split("=", 1)[1].strip() for line in f if line.startswith("StartupWMClass=")]
    classes = re.findall(r'"([^"]*)"', command(["xprop", "-id", window, "WM_CLASS"]))
    if not named or named[0] not in classes:
        raise Failure(f"the window's class is {classes}, the desktop entry's StartupWMClass {named}")


def scenario_unpacked_release(run):
    """Start, "開始" for row 1, close; a restart from the same folder keeps the row and the file."""
    folder = run.fresh_folder()
    ini = os.path.join(folder, "quorvel.ini")
    program = run.start(folder)
    main = program.window(MAIN_TITLE)
    t0 = now_days()
    if run.launcher.name == "native":
        check_window_class(main, folder)
    set_row(program, main, 1, 2, 15)
    t1 = now_days()
    check_file(ini, [
        ("Form2", [("Top", DIALOG_DEFAULT[1]), ("Left", DIALOG_DEFAULT[0])]),
        ("Form1", [("Top", MAIN_DEFAULT[1]), ("Left", MAIN_DEFAULT[0])]),
        ("SetTime", [(str(k), None) for k in range(7)]),
        ("TimerEn", [(str(n), int(n == 1)) for n in range(1, 8)]),
    ])
    wait_for_colours(program, main, run.path("01-counting.png"), "b------")
    close_window(run, main)
    program.expect_exit(0)
    check_between(ini_float(ini, "SetTime", "0"), t0 + 2.25 / 24, t1 + 2.25 / 24, 2, "row 1's target (2 h 15 min)")
    states = [ini_value(ini, "TimerEn", str(n)) for n in range(1, 8)]
    if states != ["1", "0", "0", "0", "0", "0", "0"]:
        raise Failure(f"rows stored as on/off {states}, want row 1 alone on")
    with open(ini, "rb") as f:
        saved = f.read()

    program = run.start(folder)
    main = program.window(MAIN_TITLE)
    wait_for_colours(program, main, run.path("02-restarted.png"), "b------")
    close_window(run, main)
    program.expect_exit(0)
    with open(ini, "rb") as f:
        if f.read() != saved:
            raise Failure("the restarted program's close changed the settings file")


def main():
    driver.Run.fresh_folder = unpacked_folder
    driver.SCENARIOS = (("r1", scenario_unpacked_release, "the unpacked release: 開始, close, restart",
                         ("native", "wine")),)
    return driver.main()


if __name__ == "__main__":
    sys.exit(main())
