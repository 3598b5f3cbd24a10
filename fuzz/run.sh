#!/usr/bin/env bash
# fuzz/run.sh SECONDS [BUILD_DIR]
# Builds the libFuzzer targets with clang (in build-fuzz/ unless a build folder is given) and runs each
# one for SECONDS seconds on a fresh copy of its seed corpus. Prints one line per target and exits
# non-zero when any target finds a crash, a leak, a timeout or a failed check; the input that did it
# is kept in BUILD_DIR/fuzz-findings/.
set -euo pipefail

FUZZ=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$FUZZ")
TARGETS=(settings_document decimal_from_text integer_from_text)

if [ $# -lt 1 ] || [ $# -gt 2 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 SECONDS [BUILD_DIR]" >&2
    exit 2
fi
seconds=$1
build=${2:-$ROOT/build-fuzz}
jobs=${QUORVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -gt 2 ] && jobs=2

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs a command with its output kept aside; shows the output only when the command fails.
quietly() {
    if ! "$@" >"$work/log" 2>&1; then
        cat "$work/log" >&2
        echo "error: failed: $*" >&2
        exit 1
    fi
}

quietly cmake -S "$ROOT" --preset fuzz -B "$build"
quietly cmake --build "$build" -j "$jobs" --target "${TARGETS[@]}"

# A UBSan report ends the run like a crash; leaks are reported (LeakSanitizer works under libFuzzer).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The last value of "name: value" in a libFuzzer log ("cov: 571" or "stat::average_exec_per_sec: 8000").
last_number() {
    grep -o "$1 *[0-9]*" "$2" | tail -n 1 | grep -o '[0-9]*$' || echo "?"
}

status=0
for target in "${TARGETS[@]}"; do
    corpus=$work/$target
    mkdir -p "$corpus" "$work/artifacts-$target"
    cp "$FUZZ/corpus/$target"/* "$corpus/"
    max_len=512
    [ "$target" = settings_document ] && max_len=4096
    log=$work/$target.log
    if timeout $((seconds * 2 + 120)) "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
        -max_len="$max_len" -dict="$FUZZ/$target.dict" -print_final_stats=1 \
        -artifact_prefix="$work/artifacts-$target/" "$corpus" >"$log" 2>&1; then
        echo "$target: $(last_number 'stat::number_of_executed_units:' "$log") runs" \
            "($(last_number 'stat::average_exec_per_sec:' "$log")/s), $(last_number 'cov:' "$log") edges, no findings"
    else
        status=1
        findings=$build/fuzz-findings/$target
        mkdir -p "$findings"
        echo "$target: FINDING after $(last_number 'stat::number_of_executed_units:' "$log") runs; input kept as:"
        for artifact in "$work/artifacts-$target"/*; do
            [ -e "$artifact" ] || continue
            cp "$artifact" "$findings/"
            echo "  $findings/$(basename "$artifact")"
        done
        # The report: the failed check or the sanitizer's message, with its stack.
        grep -v -E '^(#[0-9]+\s|INFO:|Dictionary:|stat::|NOTE:|\s+Combine|\s*$)' "$log" | head -n 60
    fi
done
exit $status
