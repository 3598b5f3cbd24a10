#!/usr/bin/env bash
# Benchmark of one user action: what a check-box switch, "開始" and the main window's close cost until
# their save has ended, on the Linux build and on quorvel.exe's core under Wine.
#
#   bench/action.sh [--runs N] [--delay MS] [--dir FOLDER] LINUX_BUILD_DIR [WINDOWS_BUILD_DIR]
#
# LINUX_BUILD_DIR must be configured with -DQUORVEL_BUILD_BENCH=ON, WINDOWS_BUILD_DIR (optional) a
# mingw-w64 cross build with -DQUORVEL_BUILD_BENCH=ON; the script builds what it runs. action_bench
# (ActionBench.cpp) runs each action N times (20) in a fresh folder under FOLDER (TMPDIR, else /tmp:
# the machine's disk, not a tmpfs, for figures that mean something), with the LD_PRELOAD shim
# (FlushShim.cpp) counting the file flushes, renames and folder flushes, once as the disk is and once
# with every flush made MS milliseconds (15) slower. Under Wine the shim sits in every process of a
# prefix of the script's own (wine64 and its wineserver, which does the renames), so the counts are the
# host's fsync/fdatasync and rename calls that FlushFileBuffers and MoveFileExW make. Every process it
# starts is ended on every way out.
set -euo pipefail

runs=20
delay=15
base="${TMPDIR:-/tmp}"
args=()
while (($#)); do
    case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --delay) delay="$2"; shift 2 ;;
    --dir) base="$2"; shift 2 ;;
    -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) args+=("$1"); shift ;;
    esac
done
((${#args[@]} >= 1 && ${#args[@]} <= 2)) || {
    echo "usage: $0 [--runs N] [--delay MS] [--dir FOLDER] LINUX_BUILD_DIR [WINDOWS_BUILD_DIR]" >&2
    exit 2
}
linux_build="$(cd "${args[0]}" && pwd)"
windows_build=""
((${#args[@]} == 2)) && windows_build="$(cd "${args[1]}" && pwd)"
export LC_ALL=C

fail() { echo "action.sh: $*" >&2; exit 1; }
work="$(mktemp -d "$base/quorvel-action.XXXXXX")"
wine_used=0
cleanup() {
    if ((wine_used)); then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

grep -q '^QUORVEL_BUILD_BENCH:BOOL=ON' "$linux_build/CMakeCache.txt" 2>/dev/null ||
    fail "$linux_build needs -DQUORVEL_BUILD_BENCH=ON"
cmake --build "$linux_build" -j2 --target action_bench quorvel_flush_shim >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "build failed"; }
shim="$linux_build/bench/libquorvel_flush_shim.so"
if [[ -n "$windows_build" ]]; then
    grep -q '^QUORVEL_BUILD_BENCH:BOOL=ON' "$windows_build/CMakeCache.txt" 2>/dev/null ||
        fail "$windows_build needs -DQUORVEL_BUILD_BENCH=ON"
    cmake --build "$windows_build" -j2 --target action_bench >"$work/build.log" 2>&1 ||
        { cat "$work/build.log" >&2; fail "build of the Windows program failed"; }
fi
fs_type="$(findmnt -n -o FSTYPE -T "$work" 2>/dev/null || stat -f -c %T "$work")"
load_start="$(cut -d' ' -f1-3 /proc/loadavg)"

# linux DELAY OUT: one run of action_bench on the Linux build
linux() {
    rm -rf "$work/linux" && mkdir "$work/linux"
    : >"$work/shim.log"
    env LD_PRELOAD="$shim" QUORVEL_SHIM_LOG="$work/shim.log" QUORVEL_SHIM_DELAY_MS="$1" \
        "$linux_build/bench/action_bench" --runs "$runs" --log "$work/shim.log" "$work/linux" >"$2" ||
        fail "action_bench failed"
}

# wine DELAY OUT: the same of the Windows build, under Wine. The wineserver starts afresh with the
# shim's settings (it reads them from its environment) and is ended after the run.
wine_run() {
    rm -rf "$work/wine" && mkdir "$work/wine"
    : >"$work/shim.log"
    local log folder
    log="$(winepath -w "$work/shim.log" 2>/dev/null)"
    folder="$(winepath -w "$work/wine" 2>/dev/null)"
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    env LD_PRELOAD="$shim" QUORVEL_SHIM_LOG="$work/shim.log" QUORVEL_SHIM_DELAY_MS="$1" \
        wine "$work/action_bench.exe" --runs "$runs" --log "$log" "$folder" </dev/null >"$2" 2>"$work/wine.err" ||
        { cat "$work/wine.err" >&2; fail "action_bench.exe failed"; }
    tr -d '\r' <"$2" >"$2.txt" && mv "$2.txt" "$2"
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}

linux 0 "$work/linux.0"
linux "$delay" "$work/linux.slow"
if [[ -n "$windows_build" ]]; then
    wine_used=1
    export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
    export HOME="$work"
    cp "$windows_build/bench/action_bench.exe" "$work/action_bench.exe"
    { wineboot -i && wineserver -w; } >/dev/null 2>&1 || fail "the Wine prefix could not be made"
    wine_run 0 "$work/wine.0"
    wine_run "$delay" "$work/wine.slow"
fi

field() { # field FILE ACTION NAME
    awk -v a="$2" -v n="$3" '$1 == a { for (i = 2; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == n) print kv[2] } }' "$1"
}
verdict() { awk -v ok="$1" 'BEGIN { print ok ? "ok" : "MISSED" }'; }

echo "Quorvel action benchmark: $runs runs per action, medians; every flush ${delay} ms slower in the" \
    "slow columns"
echo "folder: $base ($fs_type); load average at start: $load_start, at end: $(cut -d' ' -f1-3 /proc/loadavg)" \
    "($(nproc) processors)"
printf '%-8s %-28s %12s %14s' action "Linux flushes/renames/folder" "blocked, ms" "at ${delay} ms, ms"
[[ -n "$windows_build" ]] && printf ' %-22s %12s %14s' "Wine flushes/renames" "blocked, ms" "at ${delay} ms, ms"
printf '\n'
goals=()
for action in switch start close; do
    f="$(field "$work/linux.0" "$action" flushes)"
    r="$(field "$work/linux.0" "$action" renames)"
    d="$(field "$work/linux.0" "$action" folder_flushes)"
    printf '%-8s %-28s %12s %14s' "$action" "$f / $r / $d" "$(field "$work/linux.0" "$action" median_ms)" \
        "$(field "$work/linux.slow" "$action" median_ms)"
    goals+=("$action, Linux: one file flush and one folder flush (have $f and $d): $(verdict "$((f == 1 && d == 1))")")
    if [[ -n "$windows_build" ]]; then
        wf="$(field "$work/wine.0" "$action" flushes)"
        printf ' %-22s %12s %14s' "$wf / $(field "$work/wine.0" "$action" renames)" \
            "$(field "$work/wine.0" "$action" median_ms)" "$(field "$work/wine.slow" "$action" median_ms)"
        goals+=("$action, Wine: at most two flushes (have $wf): $(verdict "$((wf <= 2))")")
    fi
    printf '\n'
done
slow="$(field "$work/linux.slow" switch median_ms)"
goals+=("switch, Linux: blocked <= 35 ms at ${delay} ms per flush (have $slow): $(verdict "$(awk -v t="$slow" 'BEGIN { print t <= 35 }')")")
if [[ -n "$windows_build" ]]; then
    slow="$(field "$work/wine.slow" switch median_ms)"
    goals+=("switch, Wine: blocked <= 35 ms at ${delay} ms per flush (have $slow): $(verdict "$(awk -v t="$slow" 'BEGIN { print t <= 35 }')")")
fi
echo "goals:"
for goal in "${goals[@]}"; do echo "  $goal"; done
