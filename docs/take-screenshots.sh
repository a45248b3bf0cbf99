#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders both windows as they look at start into docs/main-window.png and
# docs/info-window.png, without a display (Qt's offscreen platform).
# BUILD_DIR chooses the build directory (default: build).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD_DIR" --target ctcss-screenshots
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/qt/ui/ctcss-screenshots" docs/main-window.png docs/info-window.png
echo "Wrote docs/main-window.png and docs/info-window.png"
