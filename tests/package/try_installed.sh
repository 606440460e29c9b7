#!/usr/bin/env bash
# Installs the Debian package given, checks it as a user meets it and removes it again:
#   tests/package/try_installed.sh build/greytide_1.0.0_amd64.deb
# The installed greytide plays from its assets' folder in a window on a virtual X server (Xvfb)
# with SDL's dummy sound driver, and an interrupt after a few seconds ends it: the end line,
# "grey break deluxe", status 255. Then its manual page and desktop entry are checked. Needs root
# (or sudo), Xvfb, man-db and desktop-file-utils.
set -euo pipefail
deb=$(realpath "$1")
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
fail() {
    echo "package: $*" >&2
    exit 1
}

work=$(mktemp -d)
xvfb=
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >/dev/null
desktop=/usr/share/applications/greytide.desktop
folder=$(sed -n 's/^Path=//p' "$desktop")
[ "$folder" = /usr/share/greytide ] || fail "the desktop entry's folder is '$folder'"
for file in /usr/bin/greytide /usr/share/greytide/vyssa.xm /usr/share/greytide/data/title.pcx \
    /usr/share/icons/hicolor/128x128/apps/greytide.png /usr/share/doc/greytide/README.md \
    /usr/share/doc/greytide/docs/manual.md \
    /usr/share/doc/greytide/copyright /usr/share/doc/greytide/changelog.gz; do
    [ -e "$file" ] || fail "$file is missing"
done

# Xvfb picks a free display and names it on the descriptor given.
Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
status=0
(cd "$folder" && DISPLAY=":$(cat "$work/display")" SDL_AUDIODRIVER=dummy \
    timeout --preserve-status -s INT -k 30 5 greytide </dev/null >"$work/out" 2>"$work/err") ||
    status=$?
tail -n 2 "$work/out" >"$work/last"
if [ "$status" -ne 255 ] || ! head -n 1 "$work/last" | grep -q '^Zelko -- Grey Tide  *[0-9]*$' ||
    [ "$(tail -n 1 "$work/last")" != "grey break deluxe" ]; then
    cat "$work/out" "$work/err" >&2
    fail "the installed greytide ended with status $status"
fi

man -w greytide >/dev/null || fail "no manual page for greytide"
desktop-file-validate "$desktop" || fail "the desktop entry is not valid"

as_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q --purge greytide >/dev/null
[ ! -e /usr/bin/greytide ] && [ ! -e /usr/share/greytide ] || fail "files left after removal"
echo "package: installed, played from $folder, ended by an interrupt, removed"
