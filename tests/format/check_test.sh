#!/usr/bin/env bash
# The format check against two one-file trees with the project's .clang-format (one laid out
# as it says, one with a line past 100 columns), then against the real tree:
#   tests/format/check_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$(realpath "$1")
check=$source_dir/tests/format/check.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# tree NAME STATUS TEXT: a tree holding a.cpp with TEXT; the check must end with STATUS.
tree() {
    mkdir -p "$work/$1"
    cp "$source_dir/.clang-format" "$work/$1/"
    printf '%s\n' "$3" >"$work/$1/a.cpp"
    "$check" "$work/$1" 2>"$work/$1.err"
    local got=$?
    if [ "$got" != "$2" ]; then
        echo "FAIL $1: status $got, not $2: $(cat "$work/$1.err")"
        failed=1
    fi
}
tree laid-out 0 'int add(int a, int b);'
tree too-wide 1 "int add(int first_argument, int second_argument, int third_argument, int fourth_argument, int fifth);"
"$check" "$source_dir" || failed=1
exit $failed
