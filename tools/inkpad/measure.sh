#!/usr/bin/env bash
# Measures inkpad as a person uses it: under Xvfb, the real mouse and keyboard driven by xdotool
# draw strokes, rub them with the partial eraser, undo and redo, select and drag a selection and
# pan with the middle button; then the pad rests while its processor time is read, and SIGTERM
# ends it, printing its frame times by kind (inkpad --stats).
#
#   tools/inkpad/measure.sh INKPAD [PAGE] [RUNS]
#
# INKPAD is the program, PAGE the ink file to open (none: the empty page); RUNS alternates the
# page with the empty page that many times (default 1), so that a loaded machine's noise falls
# on both alike. Needs Xvfb and xdotool (scripts/deps installs them).
set -euo pipefail
pad=$1
page=${2:-}
runs=${3:-1}
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

display=:$((RANDOM % 500 + 500))
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display

# Frames of the gestures, and whether the pad rests: xdotool's own commands, one process.
gestures() {
    local w=$1
    local steps=(windowfocus --sync "$w" key p)
    local y x i
    for y in 150 230 310 390 470; do  # five strokes with the pen
        steps+=(mousemove --window "$w" 200 "$y" mousedown 1)
        for ((i = 1; i <= 40; i++)); do
            steps+=(mousemove --window "$w" $((200 + i * 20)) $((y + (i % 8) * 3)) sleep 0.012)
        done
        steps+=(mouseup 1 sleep 0.3)
    done
    steps+=(key e)
    for x in 300 450 600 750 900; do  # rubs with the partial eraser, each undone and redone
        steps+=(mousemove --window "$w" "$x" 140 mousedown 1)
        for ((i = 1; i <= 25; i++)); do
            steps+=(mousemove --window "$w" $((x + (i % 5) * 6)) $((140 + i * 8)) sleep 0.012)
        done
        steps+=(mouseup 1 sleep 0.3 key ctrl+z sleep 0.3 key ctrl+y sleep 0.3 key ctrl+z sleep 0.3)
    done
    steps+=(key s)
    for x in 300 600 900; do  # a small selection, dragged
        steps+=(mousemove --window "$w" "$x" 200 mousedown 1 mousemove --window "$w" $((x + 90))
                260 mouseup 1 sleep 0.3 mousemove --window "$w" $((x + 45)) 230 mousedown 1)
        for ((i = 1; i <= 30; i++)); do
            steps+=(mousemove --window "$w" $((x + 45 + i * 5)) $((230 + i * 3)) sleep 0.012)
        done
        steps+=(mouseup 1 sleep 0.3 key ctrl+z sleep 0.3 key Escape)
    done
    for x in 400 700; do  # pans with the middle button
        steps+=(mousemove --window "$w" "$x" 400 mousedown 2)
        for ((i = 1; i <= 40; i++)); do
            steps+=(mousemove --window "$w" $((x + i * 6)) $((400 - i * 3)) sleep 0.012)
        done
        steps+=(mouseup 2 sleep 0.3)
    done
    xdotool "${steps[@]}"
}

measure() {
    local file=$1 name=$2
    local args=(--stats --no-autosave --size 1280x800)
    [ -n "$file" ] && args=("$file" "${args[@]}")
    "$pad" "${args[@]}" >"$work/$name.out" 2>"$work/$name.err" &
    local pid=$!
    local w
    w=$(xdotool search --sync --onlyvisible --name inkpad | head -1)
    sleep 2  # the page drawn whole once
    gestures "$w"
    sleep 2
    # At rest: processor time over 10 s, in clock ticks of /proc/PID/stat (utime + stime).
    local hz before after
    hz=$(getconf CLK_TCK)
    before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    sleep 10
    after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    kill -TERM "$pid"
    wait "$pid" || true
    echo "== $name"
    grep -E "frame time|latency" "$work/$name.out" || cat "$work/$name.err"
    awk -v t=$((after - before)) -v hz="$hz" \
        'BEGIN { printf "at rest: %.2f %% of a core over 10 s\n", 100 * t / hz / 10 }'
}

for ((run = 1; run <= runs; run++)); do
    if [ -n "$page" ]; then
        measure "$page" "page-$run"
    fi
    measure "" "empty-$run"
done
