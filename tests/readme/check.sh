#!/usr/bin/env bash
# Runs the examples of the README and of the pages in docs/ the way a reader would, and checks
# the manual's option tables against the tools' --help:
#   tests/readme/check.sh SOURCE_DIR BINARY_DIR
#
# Every ```sh block of README.md and of the pages below must be known here: run (from the
# repository root, where `build` is BINARY_DIR, with the status it must end with) or left out
# with the reason. A new or changed example that is not known fails the check, so the pages
# cannot drift away from what runs. Output paths under /tmp/ go to a private folder instead, so that runs at the same
# time do not meet; long recordings are cut to their first second with --to 1.
set -uo pipefail
source_dir=$(realpath "$1")
binary_dir=$(realpath "$2")
# The README first, then the pages in the order a reader meets them: a later example may use
# what an earlier one made (the manual's recorder makes the frames its ffmpeg command reads).
pages=("$source_dir/README.md")
for page in manual authors web building testing figures; do
    pages+=("$source_dir/docs/$page.md")
done
manual=$source_dir/docs/manual.md
failures=0
fail() {
    echo "docs: $*" >&2
    failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root  # stands for the repository root: build/ is the binary folder
mkdir -p "$root" "$work/tmp"
ln -s "$binary_dir" "$root/build"
for entry in "$source_dir"/*; do
    [ "$(basename "$entry")" = build ] || ln -s "$entry" "$root/$(basename "$entry")"
done

# What to do with each block, by its first line: "run STATUS", "run-short STATUS" (recordings
# cut to a second), or "skip REASON".
plan_for() {
    case "$1" in
    './setup.sh play '*) echo "skip: CI runs ./setup.sh test itself; play is the same build" ;;
    'cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF')
        echo "skip: ./setup.sh play builds the same way" ;;
    'cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo')
        echo "skip: ./setup.sh test builds the same way and runs every test" ;;
    'sudo cmake --install build'*) echo "install" ;;
    'cd build && cpack -G DEB'*) echo "skip: ./setup.sh test builds and tries the package" ;;
    'cd build/assets && ../greytide-virtual --time-limit 10 '*) echo "run 124" ;;
    'cd build/assets && ../greytide --scene 9 '*)
        echo "skip: needs a window and sound; tests/e2e/window_test.cpp starts the player late" ;;
    'mkdir -p /tmp/my-show '*) echo "run 0" ;;
    'build/greytide --dir /tmp/my-show --scene 9') echo "skip: needs a window and sound" ;;
    'build/greytide-syncs list build/assets/vyssa.xm '*) echo "run 0" ;;
    'cd build && GREYTIDE_REFRESH_GOLDEN=1 '*) echo "skip: rewrites the committed golden list" ;;
    'cd build/assets') echo "run-short 0" ;;
    'cd /tmp/frames && ffmpeg '*) echo "run 0" ;;
    'cmake -S . -B build-fuzz '*) echo "skip: ./setup.sh test builds and runs the fuzzers" ;;
    './setup.sh web') echo "skip: ./setup.sh test builds the web version and checks it (web/test.sh)" ;;
    'cd build/assets && node ../../build-web/'*) echo "skip: web/test.sh runs the Node runner" ;;
    *) echo "unknown" ;;
    esac
}

# The blocks, each into its own file, numbered across the pages.
for page in "${pages[@]}"; do
    [ -f "$page" ] || fail "no page $page"
done
awk -v dir="$work" '
    /^```sh$/ { n++; inside = 1; next }
    /^```$/ { inside = 0; next }
    inside { print > (dir "/block-" n ".sh") }
' "${pages[@]}"

# In the pages' order: a later example may use what an earlier one made.
for block in $(ls -v "$work"/block-*.sh); do
    first=$(head -n 1 "$block")
    plan=$(plan_for "$first")
    echo "--- $first"
    echo "    $plan"
    sed -i "s#/tmp/#$work/tmp/#g" "$block"
    case "$plan" in
    skip*) continue ;;
    unknown) fail "an example the check does not know: $first" ; continue ;;
    run-short*) sed -i -E '/greytide-capture /{/--scenes? /!s/^([^#]*[^# ]) *(#.*)?$/\1 --to 1 \2/}' "$block" ;;
    install)
        # Installed into a folder of our own instead of /usr/local, then looked at.
        sed -i "s#^sudo cmake --install build#cmake --install build --prefix $work/prefix#" "$block"
        sed -i '/^cd \/usr\/local\/share\/greytide/d' "$block"
        ;;
    esac
    expected=${plan##* }
    [ "$plan" = install ] && expected=0
    status=0
    (cd "$root" && bash -e "$block") >"$work/out" 2>&1 || status=$?
    if [ "$status" != "$expected" ]; then
        fail "'$first' ended with status $status, not $expected:"
        tail -n 20 "$work/out" >&2
    fi
done

prefix=$work/prefix
if [ -d "$prefix" ]; then
    for file in bin/greytide bin/greytide-virtual bin/greytide-capture bin/greytide-syncs \
        bin/greytide-assets share/greytide/vyssa.xm share/greytide/data/sphere.r3d \
        share/man/man6/greytide.6.gz share/man/man1/greytide-assets.1.gz \
        share/man/man1/greytide-syncs.1.gz share/man/man1/greytide-virtual.1.gz \
        share/man/man1/greytide-capture.1.gz \
        share/applications/greytide.desktop share/icons/hicolor/128x128/apps/greytide.png \
        share/doc/greytide/README.md share/doc/greytide/docs/manual.md \
        share/doc/greytide/docs/strip.png share/doc/greytide/copyright \
        share/doc/greytide/changelog.gz; do
        [ -e "$prefix/$file" ] || fail "cmake --install left out $file"
    done
    grep -qx "Path=$prefix/share/greytide" "$prefix/share/applications/greytide.desktop" ||
        fail "the installed desktop entry does not run in $prefix/share/greytide"
    # The installed show plays from its folder (a few seconds of it, on the virtual machine).
    (cd "$prefix/share/greytide" && "$prefix/bin/greytide-virtual" --time-limit 3 >/dev/null)
    [ $? = 124 ] || fail "the installed assets do not play"
fi

# Option tables: every option a manual section's table lists is one its tool's --help names.
check_table() {  # check_table "SECTION TITLE" TOOL
    local help options
    help=$("$binary_dir/$2" --help) || fail "$2 --help ended with a failure"
    options=$(awk -v title="## $1" '
        $0 == title { inside = 1; next }
        /^## / { inside = 0 }
        inside && /^\| `--/ {
            split($0, column, "|")
            while (match(column[2], /--[a-z-]+/)) {
                print substr(column[2], RSTART, RLENGTH)
                column[2] = substr(column[2], RSTART + RLENGTH)
            }
        }
    ' "$manual")
    [ -n "$options" ] || fail "no option table under '## $1'"
    for option in $options; do
        grep -qE -- "(^|[ ,[])$option([ ,=]|$)" <<<"$help" || fail "$2 --help does not name $option"
    done
}
check_table "The player: greytide" greytide
check_table "The headless runner: greytide-virtual" greytide-virtual
check_table "Recording a video: greytide-capture" greytide-capture

[ "$failures" -eq 0 ] || exit 1
echo "docs: every example known, the runnable ones run"
