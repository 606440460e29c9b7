#!/usr/bin/env bash
# The web build's checks, after web/build.sh:
#   - the headless runner built for Node against the native one, on the same default assets:
#     the same frame hashes for every frame of the whole show, the same text and exit status;
#     and a key break the same way;
#   - the audio worklet's mixer under Node against the native music kit: the same sound sample
#     for sample, the same sync values on the same frames (web/test/mixer_test.mjs);
#   - the page in Debian's headless Chromium, driven by Playwright (web/test/page_test.mjs).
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

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
