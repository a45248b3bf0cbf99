#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the project needs, and only those that are missing.
# Works as root or through sudo. Usage: scripts/install-deps.sh [run|test]
set -eu

PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
  qt6-qpa-plugins qt6-translations-l10n libgl-dev fonts-liberation fonts-dejavu-core python3"
if [ "${1:-run}" = test ]; then
  PACKAGES="$PACKAGES googletest libgtest-dev xvfb xauth util-linux python3 desktop-file-utils
    groff-base appstream xdotool locales libc-l10n dpkg-dev lintian
    g++-mingw-w64-x86-64-posix wine wine64 nsis imagemagick
    qemu-system-x86 linux-image-amd64 busybox-static"
fi

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
