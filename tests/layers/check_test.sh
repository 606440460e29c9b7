#!/usr/bin/env bash
# The layer check against small trees laid out by the real ARCHITECTURE.md, one file each, and
# against the real tree:   tests/layers/check_test.sh SOURCE_DIR
# Ends with "N passed, N failed" and a non-zero status when any case failed.
set -uo pipefail
source_dir=$(realpath "$1")
check=$source_dir/tests/layers/check.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# case NAME STATUS FILE INCLUDE: a tree with FILE including INCLUDE; the check must end with STATUS.
case_of() {
    local name=$1 status=$2 file=$3 include=$4 tree=$work/$1 got
    mkdir -p "$tree/$(dirname "$file")"
    cp "$source_dir/ARCHITECTURE.md" "$tree/"
    printf '#include <cstdint>\n\n#include "%s"\n' "$include" >"$tree/$file"
    "$check" "$tree" 2>"$tree.err"
    got=$?
    if [ "$got" = "$status" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $name: status $got, not $status: $(cat "$tree.err")"
    fi
}

case_of down-one-layer 0 scenes/a.cpp engine3d/render.h
case_of down-to-the-bottom 0 core/a.cpp common/types.h
case_of own-folder 0 engine3d/a.cpp engine3d/raster.h
case_of tests-include-tools 0 tests/x/a.cpp tools/headless/frame_hash.h
case_of up-one-layer 1 platform/a.cpp display/display.h
case_of bottom-up 1 common/a.h platform/machine.h
case_of same-line 1 engine3d/a.cpp display/display.h
case_of presentation-includes-tools 1 core/a.cpp tools/headless/frame_hash.h
case_of tools-include-web 1 tools/headless/a.cpp web/a.h
case_of tool-library-down 0 tools/recording/a.cpp tools/headless/headless_run.h
case_of tool-library-up 1 tools/headless/a.cpp tools/recording/capture_options.h
case_of tool-libraries-same-line 1 tools/formats/a.cpp tools/command_line/option_table.h
case_of unlisted-tool-folder 1 tools/x/a.cpp common/types.h
case_of program-includes-library 0 programs/greytide/a.cpp tools/headless/headless_run.h
case_of library-includes-program 1 tools/headless/a.cpp programs/greytide/player_options.h
case_of web-includes-program 0 web/a.cpp programs/greytide/player_options.h
case_of unlisted-include 1 scenes/a.cpp nowhere/a.h
case_of unlisted-folder 1 nowhere/a.cpp common/types.h

if "$check" "$source_dir"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    echo "FAIL the real tree"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
