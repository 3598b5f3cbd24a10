#!/usr/bin/env bash
# Desktop benchmark: the real program against the toolkit floor (bench/floor/floor.cpp), a bare Qt
# Widgets program with the same controls, both built in the same configuration.
#
#   bench/desktop.sh [--quick] [BUILD_DIR]      (BUILD_DIR defaults to build-bench beside bench/)
#
# BUILD_DIR must be configured with -DQUORVEL_BUILD_BENCH=ON; the script builds what it runs. Everything
# runs on a private Xvfb with openbox and a private session bus; every process it starts is ended on
# every way out. Measures start-up (fork until the main window is viewable, and until the program has
# first drawn into it), memory 3 s after start, the idle cost of a minute with all seven rows counting,
# and the close benchmark when it is built.
set -euo pipefail

quick=0
build=""
for arg in "$@"; do
    case "$arg" in
    --quick) quick=1 ;;
    -h | --help)
        sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    -*)
        echo "desktop.sh: unknown option $arg" >&2
        exit 2
        ;;
    *) build="$arg" ;;
    esac
done
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=bench/stats.sh
source "$here/stats.sh"
build="$(cd "${build:-$here/../build-bench}" && pwd)"

if ((quick)); then
    runs=5 memory_runs=1 idle_seconds=10
else
    runs=20 memory_runs=3 idle_seconds=60
fi
settle_seconds=3
export LC_ALL=C

work="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-desktop.XXXXXX")"
pids=()

cleanup() {
    local pid
    for ((i = ${#pids[@]} - 1; i >= 0; --i)); do
        pid="${pids[i]}"
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        for _ in {1..50}; do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.02
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

fail() {
    echo "desktop.sh: $*" >&2
    exit 1
}

forget() { # forget PID: drops an ended process from the list the cleanup ends
    local kept=() pid
    for pid in "${pids[@]}"; do
        [[ "$pid" == "$1" ]] || kept+=("$pid")
    done
    pids=("${kept[@]}")
}

wait_for_file() { # wait_for_file FILE WHAT: until FILE holds a line
    for _ in {1..500}; do
        [[ -s "$1" ]] && return 0
        sleep 0.01
    done
    fail "$2 did not start"
}

# --- Build ---------------------------------------------------------------------------------------
[[ -f "$build/CMakeCache.txt" ]] || fail "$build is not a configured build folder"
grep -q '^QUORVEL_BUILD_BENCH:BOOL=ON' "$build/CMakeCache.txt" ||
    fail "$build needs -DQUORVEL_BUILD_BENCH=ON"
targets=(quorvel quorvel_floor quorvel_startwatch)
close_bench=0
if grep -q 'add_executable(settings_bench' "$here/CMakeLists.txt"; then
    close_bench=1
    targets+=(settings_bench)
fi
cmake --build "$build" -j2 --target "${targets[@]}" >"$work/build.log" 2>&1 || {
    cat "$work/build.log" >&2
    fail "build failed"
}
build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
startwatch="$build/bench/quorvel_startwatch"

load_start="$(cut -d' ' -f1-3 /proc/loadavg)"

# --- Each binary in its own folder; the program's settings file beside it, all seven rows on -----
mkdir -p "$work/program" "$work/floor" "$work/run"
chmod 700 "$work/run"
cp "$build/src/app/quorvel" "$work/program/quorvel"
cp "$build/bench/quorvel_floor" "$work/floor/quorvel_floor"

# Targets some hours ahead, so every row counts down in blue for the whole run: local days since
# 1899-12-30 plus 0.2 + row / 100 days. Rows set at different moments change their minute at
# different seconds, as they do in use: five label redraws a minute.
now_days="$(date +'%s %z' | awk '{
    z = $2; sign = substr(z, 1, 1) == "-" ? -1 : 1
    offset = sign * (substr(z, 2, 2) * 3600 + substr(z, 4, 2) * 60)
    printf "%.10f", ($1 + offset) / 86400 + 25569 }')"
{
    printf '[Form1]\r\nTop=112\r\nLeft=400\r\n\r\n[SetTime]\r\n'
    for k in 0 1 2 3 4 5 6; do
        awk -v d="$now_days" -v k="$k" 'BEGIN { printf "%d=%.10f\r\n", k, d + 0.2 + k / 100 }'
    done
    printf '\r\n[TimerEn]\r\n'
    for n in 1 2 3 4 5 6 7; do printf '%d=1\r\n' "$n"; done
    printf '\r\n[Form2]\r\nTop=15\r\nLeft=65\r\n'
} >"$work/program/quorvel.ini"
cp "$work/program/quorvel.ini" "$work/settings.orig"

# --- Private desktop ------------------------------------------------------------------------------
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=("$!")
wait_for_file "$work/display" Xvfb
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" >"$work/dbus.log" 2>&1 &
pids+=("$!")
wait_for_file "$work/bus" dbus-daemon
DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")"
export DBUS_SESSION_BUS_ADDRESS

export XDG_RUNTIME_DIR="$work/run"
export HOME="${HOME:-$work}"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=("$!")
for _ in {1..500}; do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.01
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not start"

# The programs' environment: the same for both, with a fixed locale so that the runs repeat.
app_env=(env -u WAYLAND_DISPLAY -u LC_ALL -u LANGUAGE LANG=C.UTF-8 QT_QPA_PLATFORM=xcb)
program="$work/program/quorvel"
floor="$work/floor/quorvel_floor"

# --- 1. Start-up ----------------------------------------------------------------------------------
startup() { # startup FOLDER BINARY: "wall cpu drawn" milliseconds until the window is viewable, drawn
    (cd "$1" && exec "${app_env[@]}" "$startwatch" Quorvel "$2") >"$work/one" 2>>"$work/apps.log" &
    local watch=$!
    pids+=("$watch")
    wait "$watch" || fail "start-up of $2 failed: $(tail -n5 "$work/apps.log")"
    forget "$watch"
    cat "$work/one"
}
for _ in 1 2; do # warm the caches: libraries, fonts, the font cache
    startup "$work/program" "$program" >/dev/null
    startup "$work/floor" "$floor" >/dev/null
done
: >"$work/start.program"
: >"$work/start.floor"
for ((i = 0; i < runs; ++i)); do
    if ((i % 2 == 0)); then
        startup "$work/program" "$program" >>"$work/start.program"
        startup "$work/floor" "$floor" >>"$work/start.floor"
    else
        startup "$work/floor" "$floor" >>"$work/start.floor"
        startup "$work/program" "$program" >>"$work/start.program"
    fi
done
start_program="$(cut -d' ' -f1 "$work/start.program" | median)"
start_floor="$(cut -d' ' -f1 "$work/start.floor" | median)"
startcpu_program="$(cut -d' ' -f2 "$work/start.program" | median)"
startcpu_floor="$(cut -d' ' -f2 "$work/start.floor" | median)"
drawn_program="$(cut -d' ' -f3 "$work/start.program" | median)"
drawn_floor="$(cut -d' ' -f3 "$work/start.floor" | median)"

# --- Launching one copy for a while ---------------------------------------------------------------
launch() { # launch FOLDER BINARY: starts it in the background; its pid in $launched
    (cd "$1" && exec "${app_env[@]}" "$2" 2>>"$work/apps.log") &
    launched=$!
    pids+=("$launched")
}
pause() { # pause SECONDS: a sleep that a signal to the script cuts short
    sleep "$1" &
    local sleeper=$!
    pids+=("$sleeper")
    wait "$sleeper" || true
    forget "$sleeper"
}
stop() { # stop PID: kill at once, so the program saves nothing
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    forget "$1"
}
alive() {
    kill -0 "$1" 2>/dev/null || fail "a program ended early; its messages: $(tail -n5 "$work/apps.log")"
}

# --- 2. Memory ------------------------------------------------------------------------------------
memory() { # memory FOLDER BINARY OUT: appends "rss pss uss" in kB, 3 s after start
    launch "$1" "$2"
    pause "$settle_seconds"
    alive "$launched"
    awk '/^Rss:/ { r = $2 } /^Pss:/ { p = $2 } /^Private_(Clean|Dirty):/ { u += $2 } END { print r, p, u }' \
        "/proc/$launched/smaps_rollup" >>"$3"
    stop "$launched"
}
: >"$work/mem.program"
: >"$work/mem.floor"
for ((i = 0; i < memory_runs; ++i)); do
    memory "$work/program" "$program" "$work/mem.program"
    memory "$work/floor" "$floor" "$work/mem.floor"
done
rss_program="$(cut -d' ' -f1 "$work/mem.program" | median)"
pss_program="$(cut -d' ' -f2 "$work/mem.program" | median)"
rss_floor="$(cut -d' ' -f1 "$work/mem.floor" | median)"
pss_floor="$(cut -d' ' -f2 "$work/mem.floor" | median)"
uss_program="$(cut -d' ' -f3 "$work/mem.program" | median)"
uss_floor="$(cut -d' ' -f3 "$work/mem.floor" | median)"

# --- 3. Idle cost ---------------------------------------------------------------------------------
# One line per thread: tid name run-time-ns context-switches; and one line "process" with the
# utime+stime of the whole process in clock ticks.
sample() {
    local pid="$1" task
    for task in /proc/"$pid"/task/*; do
        {
            read -r name <"$task/comm"
            read -r ns _ <"$task/schedstat"
            switches="$(awk '/^(non)?voluntary_ctxt_switches:/ { s += $2 } END { print s }' "$task/status")"
            echo "${task##*/} ${name// /_} $ns $switches"
        } 2>/dev/null || true
    done
    awk '{ sub(/^.*\) /, ""); print "process", $12 + $13 }' "/proc/$pid/stat"
}
# Both run at the same time, so that whatever else the machine does weighs on both alike; their
# windows do not overlap.
deltas() { # deltas OUT: per-thread lines "tid name ms switches [(new)]" and "ticks N"
    awk 'FNR == NR { if ($1 == "process") t0 = $2; else { ns[$1] = $3; sw[$1] = $4 }; next }
         $1 == "process" { print "ticks", $2 - t0; next }
         { print $1, $2, ($3 - ns[$1]) / 1e6, $4 - sw[$1], ($1 in ns) ? "" : "(new)" }' \
        "$1.0" "$1.1" >"$1"
}
launch "$work/program" "$program"
idle_program=$launched
launch "$work/floor" "$floor"
idle_floor=$launched
pause "$settle_seconds"
alive "$idle_program"
alive "$idle_floor"
sample "$idle_program" >"$work/idle.program.0"
sample "$idle_floor" >"$work/idle.floor.0"
pause "$idle_seconds"
alive "$idle_program"
alive "$idle_floor"
sample "$idle_program" >"$work/idle.program.1"
sample "$idle_floor" >"$work/idle.floor.1"
stop "$idle_program"
stop "$idle_floor"
deltas "$work/idle.program"
deltas "$work/idle.floor"

clk_tck="$(getconf CLK_TCK)"
cpu_ms() { awk '$1 != "ticks" { s += $3 } END { printf "%.1f", s }' "$1"; }
ticks_ms() { awk -v hz="$clk_tck" '$1 == "ticks" { printf "%.0f", $2 * 1000 / hz }' "$1"; }
wakeups() { awk -v t="$idle_seconds" '$1 != "ticks" { s += $4 } END { printf "%.2f", s / t }' "$1"; }
threads() { awk -v t="$idle_seconds" '$1 != "ticks" {
    printf "%s%s %.2f/s %.1f ms%s", sep, $2, $4 / t, $3, $5 ? " " $5 : ""; sep = ", " }' "$1"; }
cpu_program="$(cpu_ms "$work/idle.program")"
cpu_floor="$(cpu_ms "$work/idle.floor")"
wake_program="$(wakeups "$work/idle.program")"
wake_floor="$(wakeups "$work/idle.floor")"

# --- 4. Close benchmark ---------------------------------------------------------------------------
close_median=""
if ((close_bench)); then
    extra=()
    ((quick)) && extra+=(--benchmark_min_time=0.05)
    QUORVEL_BENCH_DIR="$work" "$build/bench/settings_bench" --benchmark_filter='^CloseMainWindow' \
        --benchmark_format=csv "${extra[@]}" >"$work/close.csv" 2>"$work/close.log" ||
        fail "settings_bench failed: $(cat "$work/close.log")"
    close_median="$(awk -F, '$1 ~ /_median"?$/ { printf "%.3f %s", $3, $5; exit }' "$work/close.csv")"
fi

cmp -s "$work/settings.orig" "$work/program/quorvel.ini" ||
    echo "note: the program rewrote its settings file during the runs" >&2

# --- Results --------------------------------------------------------------------------------------
verdict() { awk -v ok="$1" 'BEGIN { print ok ? "ok" : "MISSED" }'; }
start_ratio="$(ratio "$start_program" "$start_floor")"
drawn_ratio="$(ratio "$drawn_program" "$drawn_floor")"
cpu_ratio="$(ratio "$cpu_program" "$cpu_floor")"
rss_diff="$(awk -v a="$rss_program" -v b="$rss_floor" 'BEGIN { printf "%.2f", (a - b) / 1024 }')"
pss_diff="$(awk -v a="$pss_program" -v b="$pss_floor" 'BEGIN { printf "%.2f", (a - b) / 1024 }')"
uss_diff="$(awk -v a="$uss_program" -v b="$uss_floor" 'BEGIN { printf "%.2f", (a - b) / 1024 }')"
own_wake="$(awk -v a="$wake_program" -v b="$wake_floor" 'BEGIN { printf "%.2f", a - b }')"

echo "Quorvel desktop benchmark: $(basename "$build") ($build_type), $runs start-ups each," \
    "idle window ${idle_seconds} s, LANG=C.UTF-8, Qt xcb on Xvfb + openbox"
echo "load average at start: $load_start, at end: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors)"
printf '%-32s %14s %14s %16s  %s\n' "" program floor "program/floor" goal
printf '%-32s %14.1f %14.1f %16s  %s\n' "start-up to viewable, ms (median)" \
    "$start_program" "$start_floor" "$start_ratio" \
    "<= 1.10x: $(verdict "$(awk -v r="$start_ratio" 'BEGIN { print r <= 1.10 }')")"
printf '%-32s %14s %14s\n' "  range, ms" "$(range "$work/start.program")" "$(range "$work/start.floor")"
printf '%-32s %14.1f %14.1f %16s  %s\n' "start-up to drawn, ms (median)" \
    "$drawn_program" "$drawn_floor" "$drawn_ratio" \
    "<= 1.05x: $(verdict "$(awk -v r="$drawn_ratio" 'BEGIN { print r <= 1.05 }')")"
printf '%-32s %14.1f %14.1f %16s\n' "  processor time until then, ms" "$startcpu_program" "$startcpu_floor" \
    "$(ratio "$startcpu_program" "$startcpu_floor")"
printf '%-32s %14.2f %14.2f %16s  %s\n' "RSS after 3 s, MB" \
    "$(awk -v k="$rss_program" 'BEGIN { print k / 1024 }')" "$(awk -v k="$rss_floor" 'BEGIN { print k / 1024 }')" \
    "+$rss_diff MB" "<= +1 MB: $(verdict "$(awk -v d="$rss_diff" 'BEGIN { print d <= 1 }')")"
printf '%-32s %14.2f %14.2f %16s  %s\n' "PSS after 3 s, MB" \
    "$(awk -v k="$pss_program" 'BEGIN { print k / 1024 }')" "$(awk -v k="$pss_floor" 'BEGIN { print k / 1024 }')" \
    "+$pss_diff MB" "<= +2 MB: $(verdict "$(awk -v d="$pss_diff" 'BEGIN { print d <= 2 }')")"
printf '%-32s %14.2f %14.2f %16s\n' "  USS (private), MB" \
    "$(awk -v k="$uss_program" 'BEGIN { print k / 1024 }')" "$(awk -v k="$uss_floor" 'BEGIN { print k / 1024 }')" \
    "+$uss_diff MB"
printf '%-32s %14s %14s %16s  %s\n' "idle CPU (run time), ms" "$cpu_program" "$cpu_floor" "$cpu_ratio" \
    "<= 1.2x: $(verdict "$(awk -v r="$cpu_ratio" 'BEGIN { print r != "n/a" && r <= 1.2 }')")"
printf '%-32s %14s %14s\n' "idle CPU (utime+stime), ms" \
    "$(ticks_ms "$work/idle.program")" "$(ticks_ms "$work/idle.floor")"
printf '%-32s %14s %14s %16s  %s\n' "idle wake-ups per s" "$wake_program" "$wake_floor" "+$own_wake/s" \
    "own <= 1/s: $(verdict "$(awk -v w="$own_wake" -v p="$wake_program" 'BEGIN { print w <= 1 || p <= 1 }')")"
if [[ -n "$close_median" ]]; then
    printf '%-32s %14s\n' "close (one replacement), median" "$close_median"
fi
echo "threads of the program: $(threads "$work/idle.program")"
echo "threads of the floor:   $(threads "$work/idle.floor")"
