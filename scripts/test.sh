#!/usr/bin/env bash
# Installs what is missing, builds Quorvel and runs every test: the normal build, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, the core's tests built for Windows and run
# under Wine, the release archives, and the fuzzers.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$ROOT/scripts/wine.sh"
trap wine_stop EXIT

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

# Locales the regional-settings tests run under.
for loc in de_DE fi_FI; do
    if ! locale -a 2>/dev/null | grep -qx "${loc}.utf8"; then
        quietly as_root localedef -i "$loc" -f UTF-8 "${loc}.UTF-8"
    fi
done

status=0 passed=0 failed=0
# run_ctest DIR NAME [ctest options...]
run_ctest() {
    local dir=$1 name=$2 log summary
    shift 2
    log=$(mktemp)
    if ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --timeout 300 "$@" >"$log" 2>&1; then
        echo "== $name"
        grep -E '^[0-9]+% tests passed|^Total Test time' "$log"
    else
        echo "== $name: FAILED"
        cat "$log"
        status=1
    fi
    # "100% tests passed, 0 tests failed out of 192"
    summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
    if [[ $summary =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
        failed=$((failed + BASH_REMATCH[1]))
        passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
    else
        failed=$((failed + 1))
    fi
    rm -f "$log"
}

# The tracked sources as .clang-format lays them out: clang-format changes nothing.
log=$(mktemp)
if (cd "$ROOT" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror) >/dev/null 2>"$log"; then
    echo "== formatting: the tracked sources as .clang-format lays them out"
    passed=$((passed + 1))
else
    echo "== formatting: FAILED (clang-format -i on these files)"
    grep -E '^[^ ].*: (warning|error):' "$log" | cut -d: -f1 | sort -u
    failed=$((failed + 1))
    status=1
fi
rm -f "$log"

configure_and_build default "$ROOT/build"
run_ctest "$ROOT/build" "tests"

configure_and_build asan "$ROOT/build-asan"
UBSAN_OPTIONS=print_stacktrace=1 run_ctest "$ROOT/build-asan" "tests under ASan+UBSan"

# The Windows program and the core, cross-built with mingw-w64, their tests under Wine (end to end
# included): one Wine prefix for the rest of the run, shared by every Windows program started in it
# (ctest passes WINEPREFIX on); the EXIT trap ends its wineserver and removes it.
configure_and_build windows "$ROOT/build-windows"
if quietly wine_start; then
    # Now and then Wine fails to start a process at all (it ends at once, with no output): a test
    # that fails so is run once more, and one that fails twice fails the run.
    run_ctest "$ROOT/build-windows" "Windows build under Wine" --repeat until-pass:2
else
    echo "== Windows build under Wine: FAILED (no Wine prefix)"
    failed=$((failed + 1))
    status=1
fi

# The release archives of scripts/package.sh: built twice from nothing (the second time elsewhere,
# with nothing shared but the compilers) and compared, checked, and both programs run from the
# unpacked archives, the Windows one in the run's Wine prefix. A few minutes, nearly all of it the
# two builds.
log=$(mktemp)
started=$SECONDS
if bash "$ROOT/tests/release/check_release.sh" "$ROOT/build-release" >"$log" 2>&1; then
    echo "== release archives: two identical builds, both programs run unpacked ($((SECONDS - started)) s)"
    passed=$((passed + 1))
else
    echo "== release archives: FAILED"
    cat "$log"
    failed=$((failed + 1))
    status=1
fi
rm -f "$log"

echo "== fuzzing, 30 s per target"
if bash "$ROOT/fuzz/run.sh" 30 "$ROOT/build-fuzz"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    status=1
fi

echo "all: $passed passed, $failed failed"
exit $status
