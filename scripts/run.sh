#!/usr/bin/env bash
# Installs what is missing, builds Quorvel and starts it. Without a display, it runs on a virtual X
# server and keeps a screenshot of it up to date until stopped with Ctrl+C.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

headless=false
[ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && headless=true

if $headless; then
    ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${HEADLESS_PACKAGES[@]}"
else
    ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
fi
configure_and_build "$ROOT/build-run" -DQUORVEL_BUILD_TESTS=OFF
program="$ROOT/build-run/src/app/quorvel"

if ! $headless; then
    exec "$program"
fi

shot="$ROOT/build-run/quorvel-screen.png"
echo "No display here: Quorvel runs on a virtual X server, its screenshot is rewritten every 5 s in $shot (Ctrl+C stops)."

xvfb_pid='' program_pid=''
stop() {
    trap - EXIT INT TERM
    # A polite stop: the program saves its timers as a close would.
    [ -n "$program_pid" ] && kill -TERM "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    exit 0
}
trap stop EXIT INT TERM

# Xvfb picks a free display and writes its number to a file.
numberfile=$(mktemp)
# Ctrl+C reaches every process of the terminal: the X server ignores it and is ended after the program.
(trap '' INT && exec Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1) &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$numberfile" ] && break
    sleep 0.1
done
export DISPLAY=":$(head -n 1 "$numberfile")"
rm -f "$numberfile"

# No session bus: keep the toolkit from starting one that would outlive the program.
DBUS_SESSION_BUS_ADDRESS=disabled: "$program" >"$ROOT/build-run/quorvel-headless.log" 2>&1 &
program_pid=$!

while kill -0 "$program_pid" 2>/dev/null; do
    sleep 5
    import -window root png:- 2>/dev/null | convert - -trim +repage "$shot.tmp.png" 2>/dev/null &&
        mv -f "$shot.tmp.png" "$shot"
done
