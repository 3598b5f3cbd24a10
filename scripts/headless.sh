#!/usr/bin/env bash
# Runs PROGRAM on a virtual X server of its own and rewrites a screenshot of it in OUT_DIR every 5 s,
# until the program ends or this script is stopped (Ctrl+C, SIGTERM, SIGHUP).
#
#   scripts/headless.sh PROGRAM OUT_DIR
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 PROGRAM OUT_DIR" >&2
    exit 2
fi
program=$1
out=$2
mkdir -p "$out"
shot="$out/quorvel-screen.png"
echo "No display here: Quorvel runs on a virtual X server, its screenshot is rewritten every 5 s in $shot (Ctrl+C stops)."

xvfb_pid='' program_pid=''
stop() {
    trap - EXIT INT TERM HUP
    # A polite stop: the program saves its timers as a close would. Ctrl+C has told it already.
    if [ -n "$program_pid" ]; then
        kill -TERM "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    # Only now: the program saves through its connection to the X server, which must outlive it.
    if [ -n "$xvfb_pid" ]; then
        kill -TERM "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    exit 0
}
trap stop EXIT INT TERM HUP

# The X server runs in a session of its own, outside the terminal's process group: Ctrl+C and a
# hang-up of the terminal reach the program and this script, never the server (Xvfb sets up its own
# SIGINT handler, so ignoring the signal for it does not hold). Xvfb picks a free display and writes
# its number to a file.
numberfile=$(mktemp)
setsid Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$numberfile" ] && break
    sleep 0.1
done
export DISPLAY=":$(head -n 1 "$numberfile")"
rm -f "$numberfile"

# No session bus: keep the toolkit from starting one that would outlive the program.
DBUS_SESSION_BUS_ADDRESS=disabled: "$program" >"$out/quorvel-headless.log" 2>&1 &
program_pid=$!

while kill -0 "$program_pid" 2>/dev/null; do
    sleep 5
    import -window root png:- 2>/dev/null | convert - -trim +repage "$shot.tmp.png" 2>/dev/null &&
        mv -f "$shot.tmp.png" "$shot"
done
