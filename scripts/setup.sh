#!/usr/bin/env bash
# Installs, on Debian 12 as root, every package that building, testing and packaging Folivane
# need, and only those that are missing. It builds nothing; ./run and ./test call it first.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libxcb1-dev qt6-l10n-tools
  zlib1g-dev libjpeg62-turbo-dev libicu-dev libtiff-dev libcups2-dev libpng-dev
  qt6-translations-l10n
  libgtest-dev googletest
  clang clang-format libclang-rt-14-dev llvm
  fonts-ipafont-gothic fonts-ipafont-mincho
  xvfb xauth openbox
  strace
  qpdf poppler-utils ghostscript mupdf-tools libtiff-tools
  cups cups-client printer-driver-cups-pdf
  help2man dpkg-dev file lintian desktop-file-utils appstream man-db groff-base bash-completion
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
