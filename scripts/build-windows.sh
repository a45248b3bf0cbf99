#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the native Windows programs with MinGW-w64 into build-windows/ (or
# $CTCSS_WINDOWS_BUILD): ctcss-coder.exe, ctcss-upload.exe, the installer
# ctcss-coder-VERSION-setup.exe and the tests, which `ctest --test-dir build-windows` runs
# under Wine. Installs what is missing first.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
BUILD="${CTCSS_WINDOWS_BUILD:-build-windows}"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD"

echo "Windows programs in $BUILD:"
for f in "$BUILD"/programs/ctcss-coder.exe "$BUILD"/programs/ctcss-upload.exe \
  "$BUILD"/ctcss-coder-*-setup.exe; do
  if [ -f "$f" ]; then
    echo "  $f"
  fi
done
