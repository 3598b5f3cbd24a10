#!/usr/bin/env bash
# Desktop benchmark of the Windows program under Wine: start-up of quorvel.exe against the Win32 floor
# (bench/floor/floor_win32.cpp, one window with the same controls), the idle cost with all seven rows
# counting, and the size of quorvel.exe.
#
#   bench/desktop_windows.sh [--runs N] [--idle SECONDS] WINDOWS_BUILD_DIR LINUX_BUILD_DIR
#
# WINDOWS_BUILD_DIR is a mingw-w64 cross build configured with -DQUORVEL_BUILD_BENCH=ON; LINUX_BUILD_DIR
# a Linux build with -DQUORVEL_BUILD_BENCH=ON, for the X11 stopwatch. The script builds what it runs.
# Everything runs on a private Xvfb with openbox and a Wine prefix of its own (booted first, ended
# last); every process it starts is ended on every way out. Start-up is the time from the fork of
# `wine64 PROGRAM.exe` until the window "Quorvel" is viewable, alternating the two programs. The idle
# cost is the processor time of both processes, run side by side, over the same stretch of time.
set -euo pipefail
# shellcheck source=bench/stats.sh
source "$(dirname "${BASH_SOURCE[0]}")/stats.sh"

runs=10
idle_seconds=60
args=()
while (($#)); do
    case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --idle) idle_seconds="$2"; shift 2 ;;
    -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) args+=("$1"); shift ;;
    esac
done
((${#args[@]} == 2)) || { echo "usage: $0 [--runs N] WINDOWS_BUILD_DIR LINUX_BUILD_DIR" >&2; exit 2; }
windows_build="$(cd "${args[0]}" && pwd)"
linux_build="$(cd "${args[1]}" && pwd)"
export LC_ALL=C

wine64="$(command -v wine64 || true)"
[[ -n "$wine64" ]] || { [[ -x /usr/lib/wine/wine64 ]] && wine64=/usr/lib/wine/wine64; } || wine64="$(command -v wine)"

work="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-desktop-windows.XXXXXX")"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" HOME="$work"
pids=()
cleanup() {
    wineserver -k 2>/dev/null || true
    local pid
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do
        for _ in {1..50}; do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
fail() { echo "desktop_windows.sh: $*" >&2; exit 1; }

grep -q '^QUORVEL_BUILD_BENCH:BOOL=ON' "$windows_build/CMakeCache.txt" 2>/dev/null ||
    fail "$windows_build needs -DQUORVEL_BUILD_BENCH=ON"
grep -q '^QUORVEL_BUILD_BENCH:BOOL=ON' "$linux_build/CMakeCache.txt" 2>/dev/null ||
    fail "$linux_build needs -DQUORVEL_BUILD_BENCH=ON"
cmake --build "$windows_build" -j2 --target quorvel quorvel_floor_win32 >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "build of the Windows programs failed"; }
cmake --build "$linux_build" -j2 --target quorvel_startwatch >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "build of the stopwatch failed"; }
startwatch="$linux_build/bench/quorvel_startwatch"
build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$windows_build/CMakeCache.txt")"

mkdir -p "$work/program" "$work/floor"
cp "$windows_build/src/win32/quorvel.exe" "$work/program/quorvel.exe"
cp "$windows_build/bench/quorvel_floor_win32.exe" "$work/floor/quorvel_floor_win32.exe"
# The same settings for every run: all seven rows counting, the windows where the floor's are.
now_days="$(date +'%s %z' | awk '{ z = $2; sign = substr(z, 1, 1) == "-" ? -1 : 1
    printf "%.10f", ($1 + sign * (substr(z, 2, 2) * 3600 + substr(z, 4, 2) * 60)) / 86400 + 25569 }')"
{
    printf '[Form1]\r\nTop=112\r\nLeft=68\r\n\r\n[SetTime]\r\n'
    for k in 0 1 2 3 4 5 6; do awk -v d="$now_days" -v k="$k" 'BEGIN { printf "%d=%.10f\r\n", k, d + 0.2 + k / 100 }'; done
    printf '\r\n[TimerEn]\r\n'
    for n in 1 2 3 4 5 6 7; do printf '%d=1\r\n' "$n"; done
} >"$work/program/quorvel.ini"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=("$!")
for _ in {1..500}; do [[ -s "$work/display" ]] && break; sleep 0.01; done
[[ -s "$work/display" ]] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=("$!")
for _ in {1..500}; do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.01; done

boot_start=$(date +%s.%N)
# The Wine server and its services stay up between the runs, as they would in a session.
mkdir -p "$WINEPREFIX"
wineserver -p
"$wine64" wineboot -i >"$work/wine.log" 2>&1 || { cat "$work/wine.log" >&2; fail "wineboot failed"; }
boot_seconds=$(awk -v a="$boot_start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')

startup() { # startup FOLDER EXE: "wall cpu drawn" milliseconds until the window is viewable, drawn
    (cd "$1" && exec "$startwatch" Quorvel "$wine64" "$2") >"$work/one" 2>>"$work/apps.log" &
    local watch=$!
    pids+=("$watch")
    wait "$watch" || fail "start-up of $2 failed: $(tail -n5 "$work/apps.log")"
    cat "$work/one"
    # The killed program's window must be gone before the next one is timed.
    sleep 0.5
}
load_start="$(cut -d' ' -f1-3 /proc/loadavg)"
for _ in 1 2; do # warm the caches and the prefix
    startup "$work/program" quorvel.exe >/dev/null
    startup "$work/floor" quorvel_floor_win32.exe >/dev/null
done
: >"$work/start.program"
: >"$work/start.floor"
for ((i = 0; i < runs; ++i)); do
    if ((i % 2 == 0)); then
        startup "$work/program" quorvel.exe >>"$work/start.program"
        startup "$work/floor" quorvel_floor_win32.exe >>"$work/start.floor"
    else
        startup "$work/floor" quorvel_floor_win32.exe >>"$work/start.floor"
        startup "$work/program" quorvel.exe >>"$work/start.program"
    fi
done

# The idle cost: both programs at once, their windows apart, each thread's run time (schedstat, in
# nanoseconds) summed before and after the same stretch of time.
run_time_ns() {
    local task total=0 ns
    for task in /proc/"$1"/task/*; do
        read -r ns _ <"$task/schedstat" 2>/dev/null || continue
        total=$((total + ns))
    done
    echo "$total"
}
launch() { # launch FOLDER EXE: its pid in $launched
    (cd "$1" && exec "$wine64" "$2") >>"$work/apps.log" 2>&1 &
    launched=$!
    pids+=("$launched")
}
# The program's window beside the floor's rather than over it.
sed -i 's/^Left=68\r$/Left=600\r/' "$work/program/quorvel.ini"
launch "$work/program" quorvel.exe
idle_program=$launched
launch "$work/floor" quorvel_floor_win32.exe
idle_floor=$launched
sleep 5
for pid in "$idle_program" "$idle_floor"; do kill -0 "$pid" 2>/dev/null || fail "a program ended early"; done
before_program=$(run_time_ns "$idle_program")
before_floor=$(run_time_ns "$idle_floor")
sleep "$idle_seconds"
idle_program_ms=$(awk -v a="$before_program" -v b="$(run_time_ns "$idle_program")" -v t="$idle_seconds" \
    'BEGIN { printf "%.3f", (b - a) / 1e6 / t }')
idle_floor_ms=$(awk -v a="$before_floor" -v b="$(run_time_ns "$idle_floor")" -v t="$idle_seconds" \
    'BEGIN { printf "%.3f", (b - a) / 1e6 / t }')
{ kill -KILL "$idle_program" "$idle_floor"; wait "$idle_program" "$idle_floor"; } 2>/dev/null || true

start_program="$(cut -d' ' -f1 "$work/start.program" | median)"
start_floor="$(cut -d' ' -f1 "$work/start.floor" | median)"
cpu_program="$(cut -d' ' -f2 "$work/start.program" | median)"
cpu_floor="$(cut -d' ' -f2 "$work/start.floor" | median)"
drawn_program="$(cut -d' ' -f3 "$work/start.program" | median)"
drawn_floor="$(cut -d' ' -f3 "$work/start.floor" | median)"
size_program=$(stat -c %s "$work/program/quorvel.exe")
size_floor=$(stat -c %s "$work/floor/quorvel_floor_win32.exe")
start_ratio="$(ratio "$start_program" "$start_floor")"

echo "Quorvel Windows desktop benchmark: $(basename "$windows_build") ($build_type), $runs start-ups each," \
    "$("$wine64" --version 2>/dev/null) on Xvfb + openbox, prefix booted in $boot_seconds s"
echo "load average at start: $load_start, at end: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors)"
printf '%-36s %14s %14s %14s  %s\n' "" quorvel.exe floor program/floor goal
printf '%-36s %14.1f %14.1f %14s  %s\n' "start-up to viewable, ms (median)" "$start_program" "$start_floor" \
    "$start_ratio" "<= 1.05x: $(awk -v r="$start_ratio" 'BEGIN { print (r <= 1.05) ? "ok" : "MISSED" }')"
printf '%-36s %14s %14s\n' "  range, ms" "$(range "$work/start.program")" "$(range "$work/start.floor")"
printf '%-36s %14.1f %14.1f %14s\n' "start-up to drawn, ms (median)" "$drawn_program" "$drawn_floor" \
    "$(ratio "$drawn_program" "$drawn_floor")"
printf '%-36s %14.1f %14.1f %14s\n' "  processor time of the process, ms" "$cpu_program" "$cpu_floor" \
    "$(ratio "$cpu_program" "$cpu_floor")"
idle_ratio="$(ratio "$idle_program_ms" "$idle_floor_ms")"
printf '%-36s %14s %14s %14s  %s\n' "idle processor time, ms a second" "$idle_program_ms" "$idle_floor_ms" \
    "$idle_ratio" "<= 1.2x: $(awk -v r="$idle_ratio" 'BEGIN { print (r <= 1.2) ? "ok" : "MISSED" }')"
printf '%-36s %14s\n' "  over, s" "$idle_seconds"
printf '%-36s %14s %14s %14s  %s\n' "executable size, bytes" "$size_program" "$size_floor" "" \
    "< 2 MB: $( ((size_program < 2 * 1024 * 1024)) && echo ok || echo MISSED)"
