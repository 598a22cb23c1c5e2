#!/usr/bin/env bash
# Takes the README's pictures of the window under a virtual X server, in English and in
# Japanese: as it opens, at its design size with a folder of sample pages listed, halfway
# through joining them, and with a side of a sheet previewed. Builds the screenshot tool when
# missing.
# Usage: scripts/screenshot.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -x "$build/app/folivane-screenshot" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target folivane-screenshot
fi
mkdir -p docs
# The desktop's language picks the window's: English, and the design's Japanese (-ja).
for language in en ja; do
  case $language in
    en) lang=en_US.UTF-8 suffix= ;;
    ja) lang=ja_JP.UTF-8 suffix=-ja ;;
  esac
  shots=(docs/window-opening$suffix.png docs/window-design-size$suffix.png
         docs/window-running$suffix.png docs/window-preview$suffix.png)
  LANGUAGE= LC_ALL= LC_MESSAGES= LANG=$lang QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$build/app/folivane-screenshot" "${shots[@]}"
  echo "screenshot: wrote ${shots[*]}"
done
