#!/usr/bin/env bash
# Finishes the page's folder after a build (web/web.cmake runs it): stamps the service worker
# with the hash of the files it keeps, so that a new build replaces the old cache, and writes a
# gzip copy (-9, no name or time: the same bytes on every build) beside each file that gains from
# it, for a server that sends files precompressed (docs/web.md: "Hosting").
#   finish_site.sh SITE
set -euo pipefail
cd "$1"
files=(index.html page.js page.css greytide.js greytide.wasm greytide.data mixer-worklet.js
       greytide-mixer.wasm manifest.webmanifest greytide.png libxmp-COPYING.LIB scenes.json)
version=$(cat "${files[@]}" | sha256sum | cut -c 1-16)
sed -i "s/@VERSION@/$version/" sw.js
for file in "${files[@]}" sw.js; do
    case $file in
    *.png) rm -f "$file.gz" ;;  # compressed already
    *) gzip -9 -n -k -f "$file" ;;
    esac
done
