#!/usr/bin/env bash
# Ctrl+C in the headless run (scripts/headless.sh, which scripts/run.sh starts without a display): the
# terminal's SIGINT goes to the whole foreground process group. The program must save its timers and
# end on its own, while its X server still runs; the server is ended after it.
#
#   tests/e2e/headless_interrupt.sh BINARY [ROUNDS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
mark_run "$@"

[ $# -ge 1 ] || { echo "usage: $0 BINARY [ROUNDS]" >&2; exit 2; }
BINARY=$(realpath "$1")
ROUNDS=${2:-3}
HEADLESS=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../scripts/headless.sh")
WORK=$(mktemp -d /tmp/quorvel-headless.XXXXXX)
export HOME=$WORK LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
unset DISPLAY WAYLAND_DISPLAY SESSION_MANAGER

for round in $(seq "$ROUNDS"); do
    dir=$WORK/$round
    mkdir "$dir"
    cp "$BINARY" "$dir/quorvel"
    # In a session of its own, the script leads its process group as a terminal's foreground job does.
    setsid "$HEADLESS" "$dir/quorvel" "$dir/out" >"$dir/headless.log" 2>&1 &
    script=$!

    program='' xvfb=''
    for _ in $(seq 200); do
        program=$(children_named "$script" quorvel)
        xvfb=$(children_named "$script" Xvfb)
        [ -n "$program" ] && [ -n "$xvfb" ] && break
        sleep 0.05
    done
    [ -n "$program" ] && [ -n "$xvfb" ] || fail "round $round: the program or its X server did not start: $(cat "$dir/headless.log")"
    [ "$(ps -o pgid= -p "$xvfb" | tr -d ' ')" != "$script" ] ||
        fail "round $round: the X server is in the terminal's process group"
    DISPLAY=$(tr '\0' '\n' <"/proc/$program/environ" | sed -n 's/^DISPLAY=//p') wait_for_window "$program" Quorvel

    kill -INT -- "-$script"
    wait_gone "$script" 30 || fail "round $round: the script did not end after Ctrl+C"
    wait "$script" || fail "round $round: the script ended with status $?"
    wait_gone "$program" 1 || fail "round $round: the program outlived the script"
    wait_gone "$xvfb" 1 || fail "round $round: the X server outlived the script"
    [ -f "$dir/quorvel.ini" ] || fail "round $round: the timers were not saved: $(cat "$dir/out/quorvel-headless.log")"
    ! grep -q 'X11 connection broke' "$dir/out/quorvel-headless.log" ||
        fail "round $round: the X server ended before the program had saved"
done
echo "ok: Ctrl+C saves and ends the program, then its X server ($ROUNDS rounds)"
