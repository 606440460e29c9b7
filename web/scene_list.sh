#!/usr/bin/env bash
# The page's scene list (scenes.json, for the seek bar's marks), from the show followed through
# the module by the native sync tool (greytide-syncs check: where each scene starts, and where
# the show ends), so that the page holds no times of its own:
#   web/scene_list.sh SYNC_TOOL MODULE OUT
# OUT: {"end": seconds, "scenes": [{"number": n, "name": "...", "start": seconds}, ...]}.
set -euo pipefail
tool=$1 module=$2 out=$3
report=$("$tool" check "$module")
printf '%s\n' "$report" | awk '
    function seconds(text,    parts) {
        split(text, parts, ":")
        return parts[1] * 60 + parts[2]
    }
    $1 ~ /^[0-9]+$/ && $3 ~ /^[0-9]+:[0-9.]+$/ {
        scenes = scenes (count++ ? ",\n" : "") \
            sprintf("  {\"number\": %d, \"name\": \"%s\", \"start\": %.3f}", $1, $2, seconds($3))
    }
    /^The show ends at / { sub(/,$/, "", $5); end = seconds($5) }
    END {
        if (count == 0 || end == "") { print "no scenes or no end in the sync tool'"'"'s report" > "/dev/stderr"; exit 1 }
        printf "{\"end\": %.3f, \"scenes\": [\n%s\n]}\n", end, scenes
    }' >"$out.tmp"
mv "$out.tmp" "$out"
