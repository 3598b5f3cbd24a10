# Sourced by the smaller end-to-end tests: marks every process the test starts, ends them all on every
# way out and fails the test if one is left. Call mark_run "$@" first thing.

# Starts the script again with a mark of its own in the environment (exec keeps the process id), so
# that every process started from here on, in whatever session, carries it.
mark_run() {
    if [[ ${QUORVEL_E2E_RUN:-} != "$$."* ]]; then
        QUORVEL_E2E_RUN="$$.$(date +%s%N)"
        export QUORVEL_E2E_RUN
        exec "$BASH" "$0" "$@"
    fi
    trap end_run EXIT
    trap 'echo "interrupted" >&2; exit 130' INT TERM HUP
}

# The processes of this run other than the script itself, one id a line.
run_processes() {
    local dir kv
    for dir in /proc/[0-9]*; do
        [ "${dir#/proc/}" = $$ ] || [ "${dir#/proc/}" = "$BASHPID" ] && continue
        while IFS= read -r -d '' kv; do
            [ "$kv" = "QUORVEL_E2E_RUN=$QUORVEL_E2E_RUN" ] && echo "${dir#/proc/}" && break
        done 2>/dev/null <"$dir/environ"
    done
    return 0
}

end_run() {
    local status=$? round pids
    trap - EXIT
    for round in 1 2 3 4 5 6 7 8 9 10; do
        pids=$(run_processes)
        [ -z "$pids" ] && break
        # shellcheck disable=SC2086
        if [ $round -lt 8 ]; then kill -TERM $pids 2>/dev/null || true; else kill -KILL $pids 2>/dev/null || true; fi
        sleep 0.3
    done
    wait 2>/dev/null || true
    [ -n "${WORK:-}" ] && rm -rf "$WORK"
    exit "$status"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits until process $1 has ended (gone or a zombie), at most $2 seconds.
wait_gone() {
    local deadline=$((SECONDS + $2)) state
    while [ $SECONDS -le "$deadline" ]; do
        state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null || echo gone)
        [ "$state" = gone ] || [ "$state" = Z ] && return 0
        sleep 0.1
    done
    return 1
}

# The children of process $1 named $2 (as /proc/PID/comm has it).
children_named() {
    local dir
    for dir in /proc/[0-9]*; do
        [ "$(awk '{sub(/^.*\) /, ""); print $2}' "$dir/stat" 2>/dev/null)" = "$1" ] || continue
        [ "$(cat "$dir/comm" 2>/dev/null)" = "$2" ] && echo "${dir#/proc/}"
    done
    return 0
}

# Starts Xvfb on a free display and exports DISPLAY; sets XVFB_PID.
start_xvfb() {
    local fdfile=$WORK/display deadline=$((SECONDS + 20))
    : >"$fdfile"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$fdfile" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    until grep -q '^[0-9]' "$fdfile" 2>/dev/null; do
        kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
        [ $SECONDS -gt "$deadline" ] && fail "Xvfb gave no display number"
        sleep 0.1
    done
    DISPLAY=":$(head -n1 "$fdfile")"
    export DISPLAY
}

# Waits until process $1 shows a window titled exactly $2 on $DISPLAY, at most 45 s.
wait_for_window() {
    local deadline=$((SECONDS + 45)) w
    while [ $SECONDS -le "$deadline" ]; do
        for w in $(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null || true); do
            [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$2" ] && return 0
        done
        sleep 0.1
    done
    fail "no window \"$2\" of process $1"
}
