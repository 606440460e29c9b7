#!/usr/bin/env bash
# The web build's checks, after web/build.sh:
#   - the headless runner built for Node against the native one, on the same default assets:
#     the same frame hashes for every frame of the whole show, the same text and exit status;
#     and a key break the same way; the same ends by SIGPIPE (a reader that leaves) and by
#     SIGINT, SIGTERM and SIGHUP (the stop line, whole outputs, 128 + the signal);
#   - the audio worklet's mixer under Node against the native music kit: the same sound sample
#     for sample, the same sync values on the same frames (web/test/mixer_test.mjs);
#   - the page in Debian's headless Chromium, driven by Playwright (web/test/page_test.mjs);
#   - the page as a visitor uses it, and with its sound output's faults made on purpose, in three
#     engines: Chromium, Firefox ESR (with a stand-in sound output, and with none) and WebKitGTK
#     (web/test/engines_test.mjs).
# Ends with "N passed, N failed" and a non-zero status when any check failed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
native=$root/build/greytide-virtual
web=$root/build-web/greytide-virtual.js
assets=$root/build/assets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

check() {  # check NAME COMMAND...: runs COMMAND, counts and reports the result
    local name=$1; shift
    if "$@"; then
        passed=$((passed + 1))
        echo "PASS $name"
    else
        failed=$((failed + 1))
        echo "FAIL $name"
    fi
}

# same_run NAME OPTIONS...: both runners with OPTIONS and --hashes in the assets folder; their
# hashes, standard output, standard error and exit status must match.
same_run() {
    local name=$1; shift
    local n=$work/$name-native w=$work/$name-web status_n status_w
    (cd "$assets" && "$native" --hashes "$n.hashes" "$@" >"$n.out" 2>"$n.err")
    status_n=$?
    (cd "$assets" && node "$web" --hashes "$w.hashes" "$@" >"$w.out" 2>"$w.err")
    status_w=$?
    local ok=0
    [ "$status_n" = "$status_w" ] || { echo "  exit status: native $status_n, web $status_w"; ok=1; }
    for part in out err hashes; do
        if ! cmp -s "$n.$part" "$w.$part"; then
            echo "  $part differ (native, then web):"
            diff "$n.$part" "$w.$part" | head -n 6 | sed 's/^/    /'
            ok=1
        fi
    done
    # A run that printed no frames or no end line compares nothing.
    [ -s "$n.hashes" ] || { echo "  no frames"; ok=1; }
    grep -q '^Zelko -- Grey Tide' "$n.out" || { echo "  no end line"; ok=1; }
    echo "  $(wc -l <"$n.hashes") frames, exit status $status_n"
    return $ok
}

check node-runner-whole-show same_run whole-show
check node-runner-key-break same_run key-break --key 30.5

# broken_pipe: both runners with --hashes - into `head -n 1`, which leaves after the first line:
# nothing on standard error, and both ended quietly by SIGPIPE (status 141). (Their first lines
# differ: the Node runner keeps the text among the hashes, see docs/web.md.)
broken_pipe() {
    local name runner status ok=0
    for name in native web; do
        runner=("$native")
        [ "$name" = web ] && runner=(node "$web")
        (cd "$assets" && "${runner[@]}" --hashes - 2>"$work/pipe-$name.err" |
            head -n 1 >"$work/pipe-$name.out"
         echo "${PIPESTATUS[0]}" >"$work/pipe-$name.status")
        status=$(cat "$work/pipe-$name.status")
        [ "$status" = 141 ] || { echo "  $name: exit status $status, not 141 (SIGPIPE)"; ok=1; }
        [ -s "$work/pipe-$name.err" ] &&
            { echo "  $name wrote to standard error:"; sed 's/^/    /' "$work/pipe-$name.err"; ok=1; }
    done
    return $ok
}
check node-runner-broken-pipe broken_pipe

# stopped_by SIGNAL NUMBER: both runners with --hashes FILE, sent SIGNAL once a hundred frames
# are out: status 128 + NUMBER, one line "stopped by ... at frame N" on standard error, the same
# standard output, and N + 1 whole hash lines, the first ones of the whole show (as the native
# runner gave them in node-runner-whole-show).
stopped_by() {
    local signal=$1 number=$2 name pid status frame ok=0
    local pattern="^greytide-virtual: stopped by ${signal#SIG} at frame ([0-9]+); the output up to there is complete\$"
    for name in native web; do
        local base=$work/$signal-$name runner=("$native")
        [ "$name" = web ] && runner=(node "$web")
        (cd "$assets" && exec "${runner[@]}" --hashes "$base.hashes" >"$base.out" 2>"$base.err") &
        pid=$!
        # Frames come at hundreds a second: a minute is only a bound for a machine gone wrong.
        # The hash file grows as a new file beside it (.NAME.XXXXXX), renamed when complete.
        for _ in $(seq 1200); do
            [ "$(cat "$work/.$signal-$name.hashes".?????? 2>/dev/null | wc -l)" -ge 100 ] && break
            sleep 0.05
        done
        kill -s "$signal" "$pid"
        wait "$pid"
        status=$?
        [ "$status" = $((128 + number)) ] ||
            { echo "  $name: exit status $status, not $((128 + number))"; ok=1; }
        if [ "$(wc -l <"$base.err")" = 1 ] && [[ "$(cat "$base.err")" =~ $pattern ]]; then
            frame=${BASH_REMATCH[1]}
            [ "$(wc -l <"$base.hashes")" = $((frame + 1)) ] &&
                head -n $((frame + 1)) "$work/whole-show-native.hashes" | cmp -s - "$base.hashes" ||
                { echo "  $name: the hashes are not the show's first $((frame + 1))"; ok=1; }
        else
            echo "  $name: no stop line, standard error:"; sed 's/^/    /' "$base.err"; ok=1
        fi
    done
    cmp -s "$work/$signal-native.out" "$work/$signal-web.out" ||
        { echo "  standard output differs"; ok=1; }
    return $ok
}
check node-runner-stopped-by-int stopped_by SIGINT 2
check node-runner-stopped-by-term stopped_by SIGTERM 15
check node-runner-stopped-by-hup stopped_by SIGHUP 1

# The worklet's mixer under Node against the native kit: 30 s of its sound against the virtual
# device's WAV file (the recorder's audio.wav), its sync events against the cue list.
mixer_test() {
    (cd "$assets" && "$root/build/greytide-capture" --to 30 "$work/mixer" >/dev/null) &&
    "$root/build/greytide-syncs" list "$assets/vyssa.xm" --seconds 40 >"$work/cues" &&
    node web/test/mixer_test.mjs build-web/site/greytide-mixer.wasm "$assets/vyssa.xm" \
        "$work/mixer/audio.wav" "$work/cues"
}
check mixer-as-native mixer_test

page_test() {
    (cd web/test && npm ci --no-audit --no-fund --silent) &&
    node web/test/page_test.mjs build-web/site "$native" "$assets" tests/e2e/golden_scene_frames.txt
}
check page page_test

# engines ENGINE: the engine checks in ENGINE.
engines() {
    node web/test/engines_test.mjs "$1" build-web/site "$native" "$assets" \
        tests/e2e/golden_scene_frames.txt
}
check engines-chromium engines chromium
check engines-firefox engines firefox
check engines-firefox-no-output engines firefox-no-output
check engines-webkit engines webkit

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
