#!/usr/bin/env bash
# The program's start-up loads no image format plugin: its window icon is built in, and PNG is the
# toolkit's own. The program runs on Xvfb (xcb, where the icon goes to the window system) until its
# main window carries the icon, with the toolkit reporting every plugin folder it reads and every
# library it loads; no image format plugin may be among them, not even looked at.
#
#   tests/e2e/startup_plugins.sh BINARY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
mark_run "$@"

[ $# -eq 1 ] || { echo "usage: $0 BINARY" >&2; exit 2; }
BINARY=$(realpath "$1")
WORK=$(mktemp -d /tmp/quorvel-plugins.XXXXXX)
export HOME=$WORK LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$WORK
unset WAYLAND_DISPLAY SESSION_MANAGER
start_xvfb

cp "$BINARY" "$WORK/quorvel"
(cd "$WORK" && exec env QT_DEBUG_PLUGINS=1 ./quorvel) >"$WORK/plugins.log" 2>&1 &
program=$!
wait_for_window "$program" Quorvel
window=$(xdotool search --all --pid "$program" --name '^Quorvel$' | head -n1)
deadline=$((SECONDS + 20))
until xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -q 'Icon ('; do
    [ $SECONDS -le "$deadline" ] || fail "the main window got no icon"
    sleep 0.1
done
kill -KILL "$program"
wait "$program" 2>/dev/null || true

# The control: the log is the toolkit's, which reported the platform plugin it loaded.
grep -q 'platforms/libqxcb.so" loaded library' "$WORK/plugins.log" ||
    fail "no plugin report from the toolkit: $(head -c 2000 "$WORK/plugins.log")"
if grep -i 'imageformats' "$WORK/plugins.log" >"$WORK/found"; then
    fail "the start-up reads image format plugins: $(head -n 20 "$WORK/found")"
fi
echo "ok: the start-up, window icon included, loads no image format plugin"
