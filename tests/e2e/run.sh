#!/usr/bin/env bash
# End-to-end tests of the real program on a real X server: Xvfb with the openbox window manager,
# driven with xdotool as a person would, checked through the settings file and screenshots.
#
#   tests/e2e/run.sh BINARY ARTIFACT_DIR
#
# Every process of the run (Xvfb, openbox, its own session bus, each copy of the program, the
# script's own subshells) carries QUORVEL_E2E_RUN in its environment; the run ends them all, on every
# exit path, and checks that none is left behind. Screenshots go to ARTIFACT_DIR, named by scenario
# and step. QUORVEL_E2E_ONLY="s1 s3" runs only those scenarios; QUORVEL_E2E_TRACE=1 traces the script.
set -euo pipefail

# Marks this run's processes. The script starts itself again with the mark in its environment (exec
# keeps the process id), so that even its own subshells carry it and can be found.
if [[ ${QUORVEL_E2E_RUN:-} != "$$."* ]]; then
    QUORVEL_E2E_RUN="$$.$(date +%s%N)"
    export QUORVEL_E2E_RUN
    exec "$BASH" "$0" "$@"
fi

if [ -n "${QUORVEL_E2E_TRACE:-}" ]; then
    PS4='+ ${EPOCHREALTIME} ${FUNCNAME[0]:-main}:${LINENO} '
    set -x
fi

if [ $# -ne 2 ]; then
    echo "usage: $0 BINARY ARTIFACT_DIR" >&2
    exit 2
fi
BINARY=$(realpath "$1")
mkdir -p "$2"
ART=$(realpath "$2")
[ -x "$BINARY" ] || { echo "error: not an executable: $BINARY" >&2; exit 2; }
for tool in Xvfb openbox dbus-daemon xdotool xwininfo import convert setpriv cmp; do
    command -v "$tool" >/dev/null || { echo "error: missing tool: $tool" >&2; exit 2; }
done

WORK=$(mktemp -d /tmp/quorvel-e2e.XXXXXX)
chmod 755 "$WORK"
# The program and the window manager see a clean, fixed environment of the run's own.
mkdir -m 700 "$WORK/home" "$WORK/runtime"
export HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/runtime QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
rm -f "$ART"/s[0-9]-*.png "$ART"/s[0-9]-*.log "$ART"/screenshot.png

MAIN_TITLE=Quorvel
DIALOG_TITLE=タイマー設定
ERROR_TITLE=quorvel

# Client-area geometry of the main window and the dialog, in pixels.
ROW_Y=(8 48 89 128 168 208 248)     # label tops of rows 1..7
LABEL_X=16 LABEL_W=66 LABEL_H=28
SET_X=136 SET_DY=8                  # centre of the "set" buttons: x, and y below the label top
HOURS_X=57 MINUTES_X=145 SPIN_Y=23  # centres of the two spin edits
START_X=224 START_Y=22              # centre of "開始"

# ---------------------------------------------------------------------------------------------------
# Processes of the run

XVFB_PID='' OPENBOX_PID='' BUS_PID=''

# Whether process $1 belongs to this run; reads its environment without starting a process.
of_this_run() {
    local kv
    while IFS= read -r -d '' kv; do
        [ "$kv" = "QUORVEL_E2E_RUN=$QUORVEL_E2E_RUN" ] && return 0
    done 2>/dev/null <"/proc/$1/environ"
    return 1
}

# Fills RUN_PIDS and RUN_NAMES with the processes of this run other than this script itself. Starts
# no process, so that it finds none of its own helpers.
run_processes() {
    local dir pid name
    RUN_PIDS=() RUN_NAMES=()
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        [ "$pid" = $$ ] && continue
        of_this_run "$pid" || continue
        name='?'
        read -r name 2>/dev/null <"$dir/comm" || true
        RUN_PIDS+=("$pid") RUN_NAMES+=("$name")
    done
}

# Ends every process of the run: politely, then by force.
stop_everything() {
    local round
    for round in 1 2 3 4 5 6 7 8 9 10; do
        run_processes
        [ ${#RUN_PIDS[@]} = 0 ] && return 0
        if [ $round -lt 8 ]; then
            kill -TERM "${RUN_PIDS[@]}" 2>/dev/null || true
        else
            kill -KILL "${RUN_PIDS[@]}" 2>/dev/null || true
        fi
        sleep 0.3
    done
}

cleanup_done=0
cleanup() {
    [ $cleanup_done = 1 ] && return
    cleanup_done=1
    stop_everything
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap 'cleanup' EXIT
trap 'echo "interrupted" >&2; exit 130' INT TERM HUP

# Waits until process $1 has ended (gone or a zombie), at most $2 seconds.
wait_gone() {
    local pid=$1 deadline=$((SECONDS + $2)) state
    while [ $SECONDS -le "$deadline" ]; do
        state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || echo gone)
        [ "$state" = gone ] || [ "$state" = Z ] && return 0
        sleep 0.1
    done
    return 1
}

start_display() {
    local fdfile=$WORK/display deadline
    : >"$fdfile"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 -wr 3>"$fdfile" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    deadline=$((SECONDS + 20))
    until grep -q '^[0-9]' "$fdfile" 2>/dev/null; do
        kill -0 "$XVFB_PID" 2>/dev/null || { cat "$WORK/xvfb.log" >&2; echo "error: Xvfb did not start" >&2; return 1; }
        [ $SECONDS -gt "$deadline" ] && { echo "error: Xvfb gave no display number" >&2; return 1; }
        sleep 0.1
    done
    DISPLAY=":$(head -n1 "$fdfile")"
    export DISPLAY

    # A session bus of the run's own: without one, the program would autolaunch a bus that outlives it.
    local busfile=$WORK/bus
    : >"$busfile"
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$busfile" >"$WORK/bus.log" 2>&1 &
    BUS_PID=$!
    until grep -q . "$busfile" 2>/dev/null; do
        kill -0 "$BUS_PID" 2>/dev/null || { cat "$WORK/bus.log" >&2; echo "error: no session bus" >&2; return 1; }
        sleep 0.05
    done
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$busfile")
    export DBUS_SESSION_BUS_ADDRESS

    openbox >"$WORK/openbox.log" 2>&1 &
    OPENBOX_PID=$!
    deadline=$((SECONDS + 20))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        kill -0 "$OPENBOX_PID" 2>/dev/null || { cat "$WORK/openbox.log" >&2; echo "error: openbox did not start" >&2; return 1; }
        [ $SECONDS -gt "$deadline" ] && { echo "error: openbox did not take the screen" >&2; return 1; }
        sleep 0.1
    done
}

# ---------------------------------------------------------------------------------------------------
# Helpers of the scenarios (they run in a subshell per scenario, under set -e)

fail() {
    echo "    $*" >&2
    exit 1
}

# Starts the program copied into folder $1; sets QPID. Further arguments go before the program
# (e.g. setpriv ...).
start_program() {
    local dir=$1
    shift
    (cd "$dir" && exec "$@" ./quorvel) >>"$ART/$SCENARIO-program.log" 2>&1 &
    QPID=$!
}

# Prints the visible window of process $1 whose title is exactly $2; waits up to $3 seconds (default 10).
wait_for_window() {
    local pid=$1 title=$2 deadline=$((SECONDS + ${3:-10})) w
    while [ $SECONDS -le "$deadline" ]; do
        for w in $(xdotool search --all --onlyvisible --pid "$pid" --name "$title" 2>/dev/null || true); do
            if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$title" ]; then
                echo "$w"
                return 0
            fi
        done
        sleep 0.1
    done
    echo "no visible window \"$title\" of process $pid after ${3:-10} s" >&2
    return 1
}

# Whether process $1 shows a window titled exactly $2 now.
window_shown() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null || true); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$2" ] && return 0
    done
    return 1
}

wait_window_hidden() {
    local deadline=$((SECONDS + ${3:-10}))
    while window_shown "$1" "$2"; do
        [ $SECONDS -gt "$deadline" ] && return 1
        sleep 0.1
    done
}

# Prints "x y relx rely width height" of window $1: the client area's absolute upper-left corner, its
# offset inside the window manager's frame, and its size.
client_geometry() {
    xwininfo -id "$1" | awk -F: '
        /Absolute upper-left X/ {x=$2} /Absolute upper-left Y/ {y=$2}
        /Relative upper-left X/ {rx=$2} /Relative upper-left Y/ {ry=$2}
        /  Width/ {w=$2} /  Height/ {h=$2}
        END {print x+0, y+0, rx+0, ry+0, w+0, h+0}'
}

# Prints the frame's upper-left corner of window $1: where the program's Left and Top point.
frame_position() {
    client_geometry "$1" | awk '{print $1-$3, $2-$4}'
}

# Moves the pointer to absolute $1,$2 and waits until it is there (xdotool's own --sync waits for
# a timeout when the pointer is there already).
move_mouse() {
    local deadline=$((SECONDS + 5)) where
    xdotool mousemove "$1" "$2"
    until where=$(xdotool getmouselocation) && [[ $where == "x:$1 y:$2 "* ]]; do
        [ $SECONDS -gt "$deadline" ] && fail "the pointer did not reach $1,$2 ($where)"
        sleep 0.05
    done
}

# Clicks at client coordinates $2,$3 of window $1.
click_at() {
    local x y
    read -r x y _ < <(client_geometry "$1")
    move_mouse $((x + $2)) $((y + $3))
    xdotool click 1
}

# Moves the pointer out of the way of screenshots.
park_mouse() {
    move_mouse 1010 750
}

activate() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowactivate "$1"
    local deadline=$((SECONDS + 5))
    until [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; do
        [ $SECONDS -gt "$deadline" ] && fail "window $1 did not become active"
        sleep 0.1
    done
}

shot() {
    import -window root "$1"
}

# Row colours in screenshot $1 of main window $2: prints one line per row, "row blue red grey", the
# number of pure blue, pure red and mid-grey (disabled text) pixels in that row's label.
row_colours() {
    local x y
    read -r x y _ < <(client_geometry "$2")
    convert "$1" -crop "${LABEL_W}x283+$((x + LABEL_X))+$y" +repage -depth 8 txt:- | awk -v rows="${ROW_Y[*]}" -v h="$LABEL_H" '
        BEGIN { n = split(rows, top, " ") }
        /^#/ { next }
        {
            split($1, p, /[,:]/); py = p[2]
            t = $0; sub(/^[^(]*\(/, "", t); sub(/\).*/, "", t); split(t, c, ",")
            r = c[1] + 0; g = c[2] + 0; b = c[3] + 0
            for (i = 1; i <= n; i++)
                if (py >= top[i] && py < top[i] + h) {
                    if (b >= 200 && r <= 60 && g <= 60) blue[i]++
                    if (r >= 200 && b <= 60 && g <= 60) red[i]++
                    if (r == g && g == b && r >= 100 && r <= 215) grey[i]++
                }
        }
        END { for (i = 1; i <= n; i++) print i, blue[i] + 0, red[i] + 0, grey[i] + 0 }'
}

# Waits until the main window $2 of process $1 shows the expected colour in each row, then leaves the
# screenshot in $3. $4 is seven letters, one per row: b blue, r red, - grey (row off), ? anything.
# A colour counts when at least MIN_PIXELS pixels of it are in the label (a 24-pixel "00:00" has some
# 300 of its pure colour), and only one of them does.
MIN_PIXELS=40
wait_for_colours() {
    local pid=$1 win=$2 file=$3 want=$4 deadline=$((SECONDS + 10)) got blue red grey i ok
    park_mouse
    while :; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for the colours $want"
        shot "$file"
        got=
        while read -r _ blue red grey; do
            case $((blue >= MIN_PIXELS))$((red >= MIN_PIXELS))$((grey >= MIN_PIXELS)) in
                100) got+=b ;;
                010) got+=r ;;
                001) got+=- ;;
                000) got+=0 ;;
                *) got+=x ;;
            esac
        done < <(row_colours "$file" "$win")
        ok=1
        for i in 0 1 2 3 4 5 6; do
            [ "${want:i:1}" = "?" ] && continue
            [ "${want:i:1}" = "${got:i:1}" ] || ok=0
        done
        [ $ok = 1 ] && return 0
        [ $SECONDS -gt "$deadline" ] &&
            fail "row colours (rows 1-7; b blue, r red, - grey, 0 no text, x mixed): want $want, got $got (see $file)"
        sleep 0.3
    done
}

# Crops row $3's label out of screenshot $1 of window $2 into $4.
crop_label() {
    local x y
    read -r x y _ < <(client_geometry "$2")
    convert "$1" -crop "${LABEL_W}x${LABEL_H}+$((x + LABEL_X))+$((y + ROW_Y[$3 - 1]))" +repage "$4"
}

# Opens the dialog through row $2's "set" on main window $1 of process $3; prints the dialog's window.
open_dialog() {
    click_at "$1" $SET_X $((ROW_Y[$2 - 1] + SET_DY))
    wait_for_window "$3" "$DIALOG_TITLE"
}

# Types a whole number into the spin edit at client x $2 of dialog $1.
type_into_spin() {
    click_at "$1" "$2" $SPIN_Y
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$3"
}

# Sets row $2 of main window $1 (process $3) to $4 hours $5 minutes through the dialog.
set_row() {
    local dialog
    dialog=$(open_dialog "$1" "$2" "$3")
    type_into_spin "$dialog" $HOURS_X "$4"
    type_into_spin "$dialog" $MINUTES_X "$5"
    click_at "$dialog" $START_X $START_Y
    wait_window_hidden "$3" "$DIALOG_TITLE" || fail "the dialog stayed open after 開始 (row $2)"
}

# Sends a close request (alt+F4 through the window manager) to window $1.
close_window() {
    activate "$1"
    xdotool key --clearmodifiers alt+F4
}

# Waits for process $1 to end and checks its exit status is $2.
expect_exit() {
    wait_gone "$1" 15 || fail "process $1 did not end"
    local rc=0
    wait "$1" || rc=$?
    [ "$rc" = "$2" ] || fail "exit status $rc, want $2"
}

# The present moment in the program's day count: days since 1899-12-30 00:00 local time.
now_days() {
    date '+%s.%N %z' | awk '{ z = $2; s = (substr(z, 1, 1) == "-") ? -1 : 1
        off = s * (substr(z, 2, 2) * 3600 + substr(z, 4, 2) * 60)
        printf "%.10f\n", ($1 + off) / 86400 + 25569 }'
}

# Value of key $3 in section $2 of settings file $1 (the first of each, as the program reads it).
ini_value() {
    tr -d '\r' <"$1" | awk -v sec="[$2]" -v key="$3" '
        /^\[/ { if (insec) exit; insec = ($0 == sec); next }
        insec && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }'
}

# Checks that every line of file $1 ends in CR LF and that it has no byte-order mark.
check_crlf() {
    [ -s "$1" ] || fail "settings file missing or empty: $1"
    [ "$(head -c3 "$1" | od -An -tx1 | tr -d ' ')" != efbbbf ] || fail "settings file starts with a byte-order mark"
    [ "$(tail -c2 "$1" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "the settings file's last line does not end in CR LF"
    local lf crlf
    lf=$(tr -cd '\n' <"$1" | wc -c)
    crlf=$(grep -c $'\r$' "$1" || true)
    [ "$lf" = "$crlf" ] || fail "only $crlf of $lf lines end in CR LF"
    [ "$(tr -cd '\r' <"$1" | wc -c)" = "$lf" ] || fail "stray CR in the settings file"
}

# Checks that date-time $1 lies between $2 and $3 (day counts), with $4 seconds of slack each side.
check_between() {
    awk -v v="$1" -v lo="$2" -v hi="$3" -v slack="$4" 'BEGIN { s = slack / 86400; exit !(v >= lo - s && v <= hi + s) }' ||
        fail "$5: $1 not within [$2, $3] ± $4 s"
}

fresh_folder() {
    local dir
    dir=$(mktemp -d "$WORK/$SCENARIO.XXXXXX")
    chmod 755 "$dir"
    cp "$BINARY" "$dir/quorvel"
    echo "$dir"
}

# ---------------------------------------------------------------------------------------------------
# Scenarios

# First run without a settings file: two rows set through the dialog, the dialog closed by the window
# manager without storing, the main window moved and closed; then the file, and a second run from it.
scenario_first_run() {
    local dir main dialog x y rx ry w h fx fy ts t0 t1 t2 t3 ini expected shown
    dir=$(fresh_folder)
    ts=$(now_days)
    start_program "$dir"
    main=$(wait_for_window "$QPID" "$MAIN_TITLE")
    read -r fx fy < <(frame_position "$main")
    [ "$fx $fy" = "68 112" ] || fail "main window frame at $fx,$fy, want the default 68,112"
    read -r x y rx ry w h < <(client_geometry "$main")
    [ "$w x $h" = "167 x 283" ] || fail "main window client area ${w}x$h, want 167x283"

    t0=$(now_days)
    dialog=$(open_dialog "$main" 1 "$QPID")
    read -r fx fy < <(frame_position "$dialog")
    [ "$fx $fy" = "65 15" ] || fail "dialog frame at $fx,$fy, want the default 65,15"
    read -r _ _ _ _ w h < <(client_geometry "$dialog")
    [ "$w x $h" = "263 x 46" ] || fail "dialog client area ${w}x$h, want 263x46"
    type_into_spin "$dialog" $HOURS_X 1
    type_into_spin "$dialog" $MINUTES_X 30
    click_at "$dialog" $START_X $START_Y
    # The dialog reads the clock before it hides itself.
    wait_window_hidden "$QPID" "$DIALOG_TITLE" || fail "the dialog stayed open after 開始 (row 1)"
    t1=$(now_days)
    [ -f "$dir/quorvel.ini" ] || fail "開始 did not write the settings file"
    expected=$'[Form2]\r\nTop=15\r\nLeft=65\r\n'
    [ "$(cat "$dir/quorvel.ini"; echo .)" = "$expected." ] ||
        fail "after the first 開始 the file is not just the dialog's position: $(od -c "$dir/quorvel.ini" | head -5)"

    t2=$(now_days)
    set_row "$main" 2 "$QPID" 0 0
    t3=$(now_days)
    wait_for_colours "$QPID" "$main" "$ART/s1-01-counting.png" 'br-----'
    crop_label "$ART/s1-01-counting.png" "$main" 1 "$WORK/row1-first.png"

    # The dialog again, for row 3, moved beside the main window and closed by the window manager:
    # nothing is stored and row 3 stays off.
    dialog=$(open_dialog "$main" 3 "$QPID")
    type_into_spin "$dialog" $MINUTES_X 25
    xdotool windowmove --sync "$dialog" 250 112 >/dev/null 2>&1 || xdotool windowmove "$dialog" 250 112
    sleep 0.3
    park_mouse
    shot "$ART/s1-02-dialog.png"
    make_readme_shot "$ART/s1-02-dialog.png" "$main" "$dialog"
    close_window "$dialog"
    wait_window_hidden "$QPID" "$DIALOG_TITLE" || fail "the dialog did not close on alt+F4"
    kill -0 "$QPID" || fail "closing the dialog ended the program"
    wait_for_colours "$QPID" "$main" "$ART/s1-03-dialog-closed.png" 'br-----'

    xdotool windowmove --sync "$main" 300 200 >/dev/null 2>&1 || xdotool windowmove "$main" 300 200
    sleep 0.3
    read -r fx fy < <(frame_position "$main")
    read -r x y _ < <(client_geometry "$main")
    [ "$fx $fy" = "300 200" ] || echo "    note: windowmove 300,200 put the frame at $fx,$fy" >&2
    close_window "$main"
    expect_exit "$QPID" 0

    ini=$dir/quorvel.ini
    check_crlf "$ini"
    cp "$ini" "$ART/s1-quorvel.ini"
    expected="[Form2]|Top=15|Left=65||[Form1]|Top=$fy|Left=$fx||[SetTime]|0=T|1=T|2=T|3=T|4=T|5=T|6=T||[TimerEn]|1=1|2=1|3=0|4=0|5=0|6=0|7=0|"
    # The targets' digits are checked below; here only that each is a plain decimal number.
    shown=$(tr -d '\r' <"$ini" | awk '/^\[/ { s = ($0 == "[SetTime]") }
        s && /^[0-6]=[0-9]+(\.[0-9]+)?$/ { sub(/=.*/, "=T") } { print }' | tr '\n' '|')
    [ "$shown" = "$expected" ] || fail "settings file layout differs:
      want $expected
      got  $shown"
    local k
    check_between "$(ini_value "$ini" SetTime 0)" "$(awk -v a="$t0" 'BEGIN{printf "%.10f", a + 0.0625}')" \
        "$(awk -v a="$t1" 'BEGIN{printf "%.10f", a + 0.0625}')" 2 "row 1's target (1 h 30 min)"
    check_between "$(ini_value "$ini" SetTime 1)" "$t2" "$t3" 2 "row 2's target (0 h 0 min)"
    for k in 2 3 4 5 6; do
        check_between "$(ini_value "$ini" SetTime $k)" "$ts" "$t0" 1 "row $((k + 1))'s target (the start-up clock reading)"
    done
    local target1
    target1=$(ini_value "$ini" SetTime 0)

    # Second run from that file: same place, same rows, same targets.
    start_program "$dir"
    main=$(wait_for_window "$QPID" "$MAIN_TITLE")
    local x2 y2
    read -r x2 y2 _ < <(client_geometry "$main")
    [ "$x2 $y2" = "$x $y" ] || fail "client area reopened at $x2,$y2, was at $x,$y when closed (drift)"
    wait_for_colours "$QPID" "$main" "$ART/s1-04-restarted.png" 'br-----'
    crop_label "$ART/s1-04-restarted.png" "$main" 1 "$WORK/row1-second.png"
    local elapsed
    elapsed=$(awk -v a="$t1" -v b="$(now_days)" 'BEGIN{printf "%d", (b - a) * 86400}')
    if [ "$elapsed" -lt 55 ]; then
        # Both screenshots fall within the same minute of the countdown ("01:29"): the same pixels.
        cmp -s <(convert "$WORK/row1-first.png" rgb:-) <(convert "$WORK/row1-second.png" rgb:-) ||
            { cp "$WORK/row1-first.png" "$ART/s1-row1-first.png"; cp "$WORK/row1-second.png" "$ART/s1-row1-second.png"
              fail "row 1's text after the restart differs from before (s1-row1-first.png, s1-row1-second.png)"; }
    else
        echo "    note: ${elapsed} s since row 1 was set; its text was not compared" >&2
    fi
    close_window "$main"
    expect_exit "$QPID" 0
    [ "$(ini_value "$ini" SetTime 0)" = "$target1" ] || fail "row 1's target changed across the restart"
    read -r fx2 fy2 < <(tr -d '\r' <"$ini" | awk -F= '/^\[Form1\]/{s=1;next} /^\[/{s=0} s&&$1=="Left"{l=$2} s&&$1=="Top"{t=$2} END{print l, t}')
    [ "$fx2 $fy2" = "$fx $fy" ] || fail "second close stored Left,Top $fx2,$fy2, want $fx,$fy"
    check_crlf "$ini"
}

# Crops the two windows out of screenshot $1 for the README.
make_readme_shot() {
    local left=10000 top=10000 right=0 bottom=0 win x y rx ry w h
    for win in "$2" "$3"; do
        read -r x y rx ry w h < <(client_geometry "$win")
        ((x - rx < left)) && left=$((x - rx))
        ((y - ry < top)) && top=$((y - ry))
        ((x + w + rx > right)) && right=$((x + w + rx))
        ((y + h + rx > bottom)) && bottom=$((y + h + rx))
    done
    local m=8
    convert "$1" -crop "$((right - left + 2 * m))x$((bottom - top + 2 * m))+$((left - m))+$((top - m))" +repage \
        "$ART/screenshot.png"
}

# A stored row whose target has passed shows red.
scenario_passed_target() {
    local dir main
    dir=$(fresh_folder)
    printf '[SetTime]\r\n0=45000\r\n\r\n[TimerEn]\r\n1=1\r\n' >"$dir/quorvel.ini"
    start_program "$dir"
    main=$(wait_for_window "$QPID" "$MAIN_TITLE")
    wait_for_colours "$QPID" "$main" "$ART/s2-01-reached.png" 'r------'
    kill -TERM "$QPID"
    expect_exit "$QPID" 0
    check_crlf "$dir/quorvel.ini"
    [ "$(ini_value "$dir/quorvel.ini" SetTime 0)" = 45000 ] || fail "row 1's stored target became $(ini_value "$dir/quorvel.ini" SetTime 0)"
    [ "$(ini_value "$dir/quorvel.ini" TimerEn 1)" = 1 ] || fail "row 1 was stored as off"
}

# A settings file the user may not write: closing reports the error, OK keeps the program running,
# Cancel ends it with status 0; SIGTERM ends it with status 0 too. The file is never touched.
scenario_read_only() {
    local dir main err before
    dir=$(fresh_folder)
    printf '[Form1]\r\nTop=150\r\nLeft=120\r\n\r\n[TimerEn]\r\n2=1\r\n' >"$dir/quorvel.ini"
    # Only the file's own permission refuses the write: the folder is the user's. Root may write any
    # file, so as root the program runs as nobody, in nobody's folder, on a file of root's.
    local -a as_user=()
    if [ "$(id -u)" -eq 0 ]; then
        chmod 644 "$dir/quorvel.ini"
        mkdir -m 700 "$dir/home"
        chown 65534:65534 "$dir" "$dir/home"
        # nobody may not use the run's session bus; without any bus nothing is autolaunched either.
        as_user=(env HOME="$dir/home" XDG_RUNTIME_DIR="$dir/home" DBUS_SESSION_BUS_ADDRESS=disabled:
                 setpriv --reuid=65534 --regid=65534 --clear-groups)
    else
        chmod 444 "$dir/quorvel.ini"
    fi
    local mode
    mode=$(stat -c '%u %a' "$dir/quorvel.ini")
    before=$WORK/read-only-before.ini
    cp -p "$dir/quorvel.ini" "$before"

    start_program "$dir" "${as_user[@]}"
    main=$(wait_for_window "$QPID" "$MAIN_TITLE")
    [ "$(frame_position "$main")" = "120 150" ] || fail "main window at $(frame_position "$main"), want the stored 120,150"
    # Row 2 is on without a stored target: its target is the start-up clock reading, so it is red.
    wait_for_colours "$QPID" "$main" "$ART/s3-01-started.png" '-r-----'

    close_window "$main"
    err=$(wait_for_window "$QPID" "$ERROR_TITLE") || fail "no error dialog \"$ERROR_TITLE\" after closing"
    park_mouse
    shot "$ART/s3-02-error.png"
    activate "$err"
    xdotool key Return
    wait_window_hidden "$QPID" "$ERROR_TITLE" || fail "the error dialog stayed after Return"
    sleep 0.5
    kill -0 "$QPID" 2>/dev/null || fail "the program ended after OK"
    window_shown "$QPID" "$MAIN_TITLE" || fail "the main window is gone after OK"
    shot "$ART/s3-03-after-ok.png"
    cmp -s "$before" "$dir/quorvel.ini" || fail "the read-only file changed"

    close_window "$main"
    err=$(wait_for_window "$QPID" "$ERROR_TITLE") || fail "no error dialog on the second close"
    activate "$err"
    xdotool key Escape
    expect_exit "$QPID" 0
    cmp -s "$before" "$dir/quorvel.ini" || fail "the read-only file changed"

    # SIGTERM tries to save as a close would; that fails without asking anyone, and the program ends.
    start_program "$dir" "${as_user[@]}"
    wait_for_window "$QPID" "$MAIN_TITLE" >/dev/null
    kill -TERM "$QPID"
    if ! wait_gone "$QPID" 5; then
        shot "$ART/s3-04-sigterm.png"
        if window_shown "$QPID" "$ERROR_TITLE"; then
            fail "SIGTERM did not end the program: it shows the error dialog and waits (s3-04-sigterm.png)"
        fi
        fail "SIGTERM did not end the program within 5 s (s3-04-sigterm.png)"
    fi
    expect_exit "$QPID" 0
    cmp -s "$before" "$dir/quorvel.ini" || fail "the read-only file changed"
    [ "$(stat -c '%u %a' "$dir/quorvel.ini")" = "$mode" ] || fail "the file's owner or mode changed"
}

# SIGTERM saves what a close saves.
scenario_sigterm() {
    local dir main t0 t1 ini
    dir=$(fresh_folder)
    start_program "$dir"
    main=$(wait_for_window "$QPID" "$MAIN_TITLE")
    t0=$(now_days)
    set_row "$main" 4 "$QPID" 2 0
    t1=$(now_days)
    wait_for_colours "$QPID" "$main" "$ART/s4-01-row4.png" '---b---'
    kill -TERM "$QPID"
    expect_exit "$QPID" 0
    ini=$dir/quorvel.ini
    check_crlf "$ini"
    local n want
    for n in 1 2 3 4 5 6 7; do
        want=0
        [ $n = 4 ] && want=1
        [ "$(ini_value "$ini" TimerEn $n)" = $want ] || fail "TimerEn $n is \"$(ini_value "$ini" TimerEn $n)\", want $want"
    done
    check_between "$(ini_value "$ini" SetTime 3)" "$(awk -v a="$t0" 'BEGIN{printf "%.10f", a + 2 / 24}')" \
        "$(awk -v a="$t1" 'BEGIN{printf "%.10f", a + 2 / 24}')" 2 "row 4's target (2 h)"
    [ "$(ini_value "$ini" Form1 Left) $(ini_value "$ini" Form1 Top)" = "68 112" ] || fail "Form1 position not saved as 68,112"
}

# ---------------------------------------------------------------------------------------------------

run_scenario() {
    SCENARIO=$1
    local func=$2 name=$3 started=$SECONDS rc=0
    if [ -n "${QUORVEL_E2E_ONLY:-}" ] && [[ " $QUORVEL_E2E_ONLY " != *" $SCENARIO "* ]]; then
        return 0
    fi
    if ! kill -0 "$XVFB_PID" 2>/dev/null || ! kill -0 "$OPENBOX_PID" 2>/dev/null; then
        echo "FAIL $SCENARIO $func: the X server or the window manager has ended"
        failures=$((failures + 1))
        return 0
    fi
    # In the background, so that a signal to this script is handled at once and not after the scenario.
    (
        set -e
        trap 'echo "    failed at line $LINENO: $BASH_COMMAND" >&2' ERR
        trap 'if [ -n "${QPID:-}" ] && kill -0 "$QPID" 2>/dev/null; then kill -KILL "$QPID"; fi' EXIT
        "scenario_$func"
    ) 2>"$WORK/messages" &
    wait $! || rc=$?
    if [ $rc = 0 ]; then
        echo "ok   $SCENARIO $func: $name ($((SECONDS - started)) s)"
    else
        shot "$ART/$SCENARIO-failure.png" 2>/dev/null || true
        echo "FAIL $SCENARIO $func: $name (screenshots and logs in $ART)"
        failures=$((failures + 1))
    fi
    cat "$WORK/messages"
    check_left_behind
}

# Nothing a scenario started may outlive it: no copy of the program, and nothing the program started
# (such as an autolaunched session bus).
check_left_behind() {
    local i
    run_processes
    for i in "${!RUN_PIDS[@]}"; do
        case ${RUN_PIDS[i]} in
            "$XVFB_PID" | "$BUS_PID" | "$OPENBOX_PID") continue ;;
        esac
        echo "FAIL $SCENARIO left a process behind: ${RUN_PIDS[i]} ${RUN_NAMES[i]}"
        kill -KILL "${RUN_PIDS[i]}" 2>/dev/null || true
        failures=$((failures + 1))
    done
}

started=$SECONDS
failures=0
start_display
run_scenario s1 first_run "first run, two rows set, dialog closed, window moved and closed, restarted"
run_scenario s2 passed_target "a stored target that has passed shows red"
run_scenario s3 read_only "a read-only settings file: error dialog, OK, Cancel, SIGTERM"
run_scenario s4 sigterm "SIGTERM saves"

stop_everything
wait 2>/dev/null || true
run_processes
if [ ${#RUN_PIDS[@]} != 0 ]; then
    echo "FAIL processes of the run still there at its end:"
    for i in "${!RUN_PIDS[@]}"; do echo "    ${RUN_PIDS[i]} ${RUN_NAMES[i]}"; done
    failures=$((failures + 1))
fi
echo "e2e: $failures failed, $((SECONDS - started)) s"
[ $failures = 0 ]
