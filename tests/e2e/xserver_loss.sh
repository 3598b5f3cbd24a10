#!/usr/bin/env bash
# The X server goes away under the running program, as when an X session ends without signalling its
# programs: the program saves what a close saves and ends with status 0. While its start-up error box
# is open, it ends with status 0 and writes nothing.
#
#   tests/e2e/xserver_loss.sh BINARY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
mark_run "$@"

[ $# -eq 1 ] || { echo "usage: $0 BINARY" >&2; exit 2; }
BINARY=$(realpath "$1")
WORK=$(mktemp -d /tmp/quorvel-xloss.XXXXXX)
export HOME=$WORK QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 DBUS_SESSION_BUS_ADDRESS=disabled:
unset WAYLAND_DISPLAY SESSION_MANAGER

# run_until_x_server_ends FOLDER WINDOW_TITLE: starts the program copied into FOLDER on a new X
# server, ends the server once the window shows; prints the program's exit status.
run_until_x_server_ends() {
    cp "$BINARY" "$1/quorvel"
    start_xvfb
    (cd "$1" && exec ./quorvel) >"$1/program.log" 2>&1 &
    local program=$! status=0
    wait_for_window "$program" "$2"
    kill -KILL "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null || true
    wait_gone "$program" 20 || fail "the program did not end after its X server"
    wait "$program" || status=$?
    grep -q 'X11 connection broke' "$1/program.log" || fail "the program did not see the X server go: $(cat "$1/program.log")"
    echo "$status"
}

# Running: the timers are saved.
mkdir "$WORK/running"
status=$(run_until_x_server_ends "$WORK/running" Quorvel)
[ "$status" = 0 ] || fail "running: exit status $status, not 0"
[ -f "$WORK/running/quorvel.ini" ] || fail "running: nothing saved"
grep -q '^\[TimerEn\]' "$WORK/running/quorvel.ini" || fail "running: the timers were not saved"
echo "ok: running program saves and ends with 0"

# Start-up, the error box for a settings file that cannot be read still open: nothing written.
mkdir "$WORK/starting"
ln -s quorvel.ini "$WORK/starting/quorvel.ini"
status=$(run_until_x_server_ends "$WORK/starting" quorvel)
[ "$status" = 0 ] || fail "start-up: exit status $status, not 0"
[ "$(readlink "$WORK/starting/quorvel.ini")" = quorvel.ini ] || fail "start-up: the settings file was replaced"
[ "$(find "$WORK/starting" -mindepth 1 | wc -l)" = 3 ] ||
    fail "start-up: files were written: $(ls -A "$WORK/starting")"
echo "ok: start-up ends with 0 and writes nothing"
