#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders both windows as they look at start into docs/main-window.png and
# docs/info-window.png, without a display (Qt's offscreen platform), and the error box for a
# missing port in a Hungarian locale into docs/missing-port-hu.png (the locale is compiled
# into the build folder with localedef; package locales), and both windows of --demo after
# the four samples and the close into docs/demo.png.
# BUILD_DIR chooses the build directory (default: build).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD_DIR" --target ctcss-screenshots
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/qt/ui/ctcss-screenshots" docs/main-window.png docs/info-window.png
locales="$BUILD_DIR/locale"
if [ ! -d "$locales/hu_HU.UTF-8" ]; then
  mkdir -p "$locales"
  localedef -i hu_HU -f UTF-8 "$locales/hu_HU.UTF-8"
fi
LOCPATH="$locales" LANG=hu_HU.UTF-8 LC_ALL=hu_HU.UTF-8 QT_QPA_PLATFORM=offscreen \
  "$BUILD_DIR/qt/ui/ctcss-screenshots" --missing-port ttyUSB0 docs/missing-port-hu.png
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/qt/ui/ctcss-screenshots" --demo docs/demo.png
echo "Wrote docs/main-window.png, docs/info-window.png, docs/missing-port-hu.png and docs/demo.png"
