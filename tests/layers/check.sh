#!/usr/bin/env bash
# Checks that every include of the project's own headers points down the layers:
#   tests/layers/check.sh [SOURCE_DIR]
# The order of the folders is the block under "## Layers" in ARCHITECTURE.md, top to bottom, one
# line a layer (the folders are the words ending in "/" at the start of a line). A folder may be
# a top folder ("core/") or one folder inside one ("tools/headless/"): a file belongs to the
# deepest listed folder that holds it. A file may include from its own folder and from folders
# on lines below its own; anything else, another folder of its own line included, is one line
# on standard error and status 1. An include of a folder that the block does not list is a fault
# too, as is a code folder it does not list.
set -uo pipefail
root=$(realpath "${1:-$(dirname "$0")/../..}")
architecture=$root/ARCHITECTURE.md

# The layers block: the first fenced block after "## Layers".
block=$(awk '/^## Layers/ { found = 1; next }
             found && /^```/ { if (inside) exit; inside = 1; next }
             inside { print }' "$architecture" 2>/dev/null)
if [ -z "$block" ]; then
    echo "layers: no layer block under '## Layers' in $architecture" >&2
    exit 2
fi
declare -A level
line_number=0
while IFS= read -r line; do
    line_number=$((line_number + 1))
    for word in $line; do
        case $word in
            */) level[${word%/}]=$line_number ;;
            *) break ;;
        esac
    done
done <<<"$block"

# The listed folder that holds PATH (a file's path from the root): its first two folders when
# the block lists them, else its first.
folder_of() {
    local first=${1%%/*} rest=${1#*/}
    local second=${rest%%/*}
    if [ "$rest" != "$1" ] && [ "$second" != "$rest" ] && [ -n "${level[$first/$second]+set}" ]; then
        echo "$first/$second"
    else
        echo "$first"
    fi
}

faults=0
while IFS= read -r -d '' file; do
    relative=${file#"$root"/}
    folder=$(folder_of "$relative")
    if [ -z "${level[$folder]+set}" ]; then
        echo "layers: $relative: its folder $folder/ is not in the layer block" >&2
        faults=$((faults + 1))
        continue
    fi
    while IFS=: read -r number included; do
        target=$(folder_of "$included")
        if [ -z "${level[$target]+set}" ]; then
            echo "layers: $relative:$number includes $included: $target/ is not in the layer block" >&2
            faults=$((faults + 1))
        elif [ "$target" != "$folder" ] && [ "${level[$target]}" -le "${level[$folder]}" ]; then
            echo "layers: $relative:$number includes $included from a layer not below $folder/" >&2
            faults=$((faults + 1))
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' "$file" |
             sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
done < <(find "$root" \( -path "$root/build*" -o -path "$root/.git" -o -path '*/node_modules' \) -prune -o \
              -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 | sort -z)
if [ "$faults" -gt 0 ]; then
    echo "layers: $faults include(s) against the layers of ARCHITECTURE.md" >&2
    exit 1
fi
