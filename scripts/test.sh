#!/usr/bin/env bash
# Installs what is missing, builds Quorvel and runs every test: the normal build, then the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

# Locales the regional-settings tests run under.
for loc in de_DE fi_FI; do
    if ! locale -a 2>/dev/null | grep -qx "${loc}.utf8"; then
        quietly as_root localedef -i "$loc" -f UTF-8 "${loc}.UTF-8"
    fi
done

status=0
run_ctest() {
    local dir=$1 name=$2 log
    log=$(mktemp)
    if ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --timeout 300 >"$log" 2>&1; then
        echo "== $name"
        grep -E '^[0-9]+% tests passed|^Total Test time' "$log"
    else
        echo "== $name: FAILED"
        cat "$log"
        status=1
    fi
    rm -f "$log"
}

configure_and_build "$ROOT/build" -DQUORVEL_BUILD_BENCH=ON -DQUORVEL_E2E=ON
run_ctest "$ROOT/build" "tests"

configure_and_build "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON
UBSAN_OPTIONS=print_stacktrace=1 run_ctest "$ROOT/build-asan" "tests under ASan+UBSan"

echo "== fuzzing, 30 s per target"
bash "$ROOT/fuzz/run.sh" 30 "$ROOT/build-fuzz" || status=1

exit $status
