#!/bin/bash
# Whole-show runs of the real program, by hand (not in CI): `greytide` in a window under Xvfb
# with SDL's dummy audio driver, once with SDL's default renderer and once with
# SDL_RENDER_DRIVER=software, each RUNS times, and the headless runner beside them.
#
#   bench/real_player.sh [BUILD_DIR [RUNS]]      (default: build 1)
#
# The program is run unchanged; bench/real_player_probe.c, loaded with LD_PRELOAD, counts the
# pictures the window shows and how many were late (see there). Each run prints one line:
# periods of the show, pictures shown and late, the delay from the start of a picture's retrace
# period to the window's update (median, 95th percentile, largest), and the CPU time of the main
# thread and of the whole process (all threads: the audio thread, Mesa's threads).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
runs=${2:-1}
work=$(mktemp -d /tmp/greytide-real-player-XXXXXX)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

cc -O2 -Wall -Wextra -shared -fPIC -o "$work/probe.so" bench/real_player_probe.c -ldl

# An X server of the bench's own, on the first free display from :150.
display=150
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done

cd "$build/assets"
for renderer in default software; do
    for run in $(seq "$runs"); do
        rm -f "$work/figures"
        if [ "$renderer" = software ]; then export SDL_RENDER_DRIVER=software; fi
        /usr/bin/time -f "%e" -o "$work/wall" env DISPLAY=":$display" SDL_AUDIODRIVER=dummy \
            LD_PRELOAD="$work/probe.so" GREYTIDE_PROBE_OUT="$work/figures" \
            ../greytide </dev/null >/dev/null
        unset SDL_RENDER_DRIVER
        echo "greytide, $renderer renderer, run $run: wall_s $(cat "$work/wall") $(cat "$work/figures")"
    done
done
for run in $(seq "$runs"); do
    /usr/bin/time -f "wall_s %e process_cpu_s %U+%S peak_kb %M" -o "$work/virtual" \
        ../greytide-virtual >/dev/null
    echo "greytide-virtual (no frame sink), run $run: $(cat "$work/virtual")"
done
