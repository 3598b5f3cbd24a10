#!/usr/bin/env bash
# A Wayland session without XWayland (weston's headless compositor), where no program is told where its
# windows are (they read as 0,0): the save at SIGTERM, which is a close's, writes the targets and states
# and keeps the stored window positions; without stored positions it writes none.
#
#   tests/e2e/wayland_positions.sh BINARY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
mark_run "$@"

[ $# -eq 1 ] || { echo "usage: $0 BINARY" >&2; exit 2; }
BINARY=$(realpath "$1")
WORK=$(mktemp -d /tmp/quorvel-wayland.XXXXXX)
chmod 700 "$WORK"
export HOME=$WORK XDG_RUNTIME_DIR=$WORK LC_ALL=C.UTF-8 DBUS_SESSION_BUS_ADDRESS=disabled:
export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=quorvel-wayland
unset DISPLAY SESSION_MANAGER

weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 >"$WORK/weston.log" 2>&1 &
weston=$!
for _ in $(seq 200); do
    [ -S "$WORK/$WAYLAND_DISPLAY" ] && break
    kill -0 "$weston" 2>/dev/null || fail "weston did not start: $(cat "$WORK/weston.log")"
    sleep 0.1
done
[ -S "$WORK/$WAYLAND_DISPLAY" ] || fail "weston made no socket"

# run_and_stop FOLDER: runs the program in FOLDER on the compositor for a few seconds, then stops it
# with SIGTERM; it must end with status 0.
run_and_stop() {
    cp "$BINARY" "$1/quorvel"
    (cd "$1" && exec ./quorvel) >"$1/program.log" 2>&1 &
    local program=$! status=0
    sleep 3
    kill -0 "$program" 2>/dev/null || fail "the program ended on its own: $(cat "$1/program.log")"
    kill -TERM "$program"
    wait_gone "$program" 20 || fail "the program did not end after SIGTERM"
    wait "$program" || status=$?
    [ "$status" = 0 ] || fail "exit status $status, not 0: $(cat "$1/program.log")"
}

mkdir "$WORK/stored"
printf '[Form1]\r\nTop=200\r\nLeft=300\r\n\r\n[TimerEn]\r\n2=1\r\n\r\n[Form2]\r\nTop=180\r\nLeft=420\r\n' \
    >"$WORK/stored/quorvel.ini"
run_and_stop "$WORK/stored"
ini=$(tr -d '\r' <"$WORK/stored/quorvel.ini")
[[ $ini == $'[Form1]\nTop=200\nLeft=300\n\n[TimerEn]\n2=1\n1=0\n3=0\n4=0\n5=0\n6=0\n7=0\n\n[Form2]\nTop=180\nLeft=420\n\n[SetTime]\n0='* ]] ||
    fail "stored positions: the file is now $ini"
echo "ok: the stored positions are kept, the rows saved"

mkdir "$WORK/new"
run_and_stop "$WORK/new"
ini=$(tr -d '\r' <"$WORK/new/quorvel.ini")
[[ $ini == $'[SetTime]\n0='* && $ini != *Top=* ]] || fail "no stored positions: the file is now $ini"
echo "ok: without stored positions none is written"
