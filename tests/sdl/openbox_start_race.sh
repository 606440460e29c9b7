#!/bin/bash
# Why openbox sometimes did not come up for the window tests run side by side (by hand, not in
# CI; it shows a chance). Each round starts two X servers at once, as the window tests start
# theirs, and on each openbox and the test's wait for it: xprop asking every 50 ms whether a
# window manager has announced itself. An X server that resets when its last client leaves
# (Xvfb's default) does so whenever one of those short xprop clients goes before openbox has
# connected, and openbox, connecting just then, ends with "Failed to open the display". With
# -noreset (what tests/support/x_server.h now asks for) every openbox starts.
#
# Usage: tests/sdl/openbox_start_race.sh [rounds]   (20 by default; about 1 s a round)
# Prints, for the server started without and with -noreset, how many openbox starts failed.
set -u
rounds=${1:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One start on display $1 with the X server's further options $2...; prints "ok", or "failed:"
# and what openbox said.
start_once() {
    local number=$1
    shift
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -br "$@" >/dev/null 2>&1 &
    local server=$!
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$number" ] && break
        sleep 0.05
    done
    DISPLAY=":$number" openbox >"$work/openbox$number" 2>&1 &
    local manager=$! result=failed
    for _ in $(seq 100); do
        if DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null |
            grep -q 'window id'; then
            result=ok
            break
        fi
        sleep 0.05
    done
    [ "$result" = failed ] && result="failed: $(tr '\n' ' ' <"$work/openbox$number")"
    kill "$manager" 2>/dev/null
    wait "$manager" 2>/dev/null
    kill "$server"
    wait "$server"
    echo "$result"
}

for option in "" -noreset; do
    for _ in $(seq "$rounds"); do
        start_once 180 $option &
        start_once 181 $option &
        wait
    done >"$work/results"
    echo "server options '-br${option:+ $option}': $(grep -c failed "$work/results")" \
        "of $((2 * rounds)) openbox starts failed"
    grep failed "$work/results" | sort | uniq -c
done
