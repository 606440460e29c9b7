#!/usr/bin/env bash
# Checks the layout of the project's own C++ sources against .clang-format:
#   tests/format/check.sh [SOURCE_DIR]         one line on standard error a file, status 1
#   tests/format/check.sh --fix [SOURCE_DIR]   rewrites the files that differ
# Build folders, .git and node_modules are left out. CLANG_FORMAT names the formatter
# (clang-format unless set); a formatter that is missing is a fault, not a pass.
set -uo pipefail
fix=false
if [ "${1:-}" = --fix ]; then
    fix=true
    shift
fi
root=$(realpath "${1:-$(dirname "$0")/../..}")
formatter=${CLANG_FORMAT:-clang-format}
if ! command -v "$formatter" >/dev/null; then
    echo "format: $formatter not found (install clang-format)" >&2
    exit 2
fi

faults=0
while IFS= read -r -d '' file; do
    if $fix; then
        "$formatter" -i --style=file "$file"
    elif ! "$formatter" --dry-run --Werror --style=file "$file" >/dev/null 2>&1; then
        echo "format: ${file#"$root"/} differs from .clang-format (tests/format/check.sh --fix)" >&2
        faults=$((faults + 1))
    fi
done < <(find "$root" \( -path "$root/build*" -o -path "$root/.git" -o -path '*/node_modules' \) -prune -o \
              -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 | sort -z)
if [ "$faults" -gt 0 ]; then
    echo "format: $faults file(s) differ from .clang-format" >&2
    exit 1
fi
