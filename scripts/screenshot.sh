#!/usr/bin/env bash
# Takes the README's pictures of the window under a virtual X server: as it opens, at its design
# size with a folder of sample pages listed, and halfway through joining them. Builds the
# screenshot tool when missing.
# Usage: scripts/screenshot.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -x "$build/app/folivane-screenshot" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target folivane-screenshot
fi
mkdir -p docs
# LANG: the sample pages are listed in the order of a Japanese user's collation.
LANG=ja_JP.UTF-8 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/app/folivane-screenshot" docs/window-opening.png docs/window-design-size.png \
  docs/window-running.png
echo "screenshot: wrote docs/window-opening.png, docs/window-design-size.png and" \
  "docs/window-running.png"
