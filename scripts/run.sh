#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the program and starts it.
# Extra arguments go to the program, e.g. scripts/run.sh --demo
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCTCSS_BUILD_TESTS=OFF >/dev/null
cmake --build build --target ctcss-coder ctcss-upload ctcss-coder-sim
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. On a machine without a desktop, run the window under Xvfb:" >&2
  echo "  xvfb-run -a build/programs/ctcss-coder $*" >&2
  echo "or use the command-line upload: build/programs/ctcss-upload --help" >&2
  exit 1
fi
exec build/programs/ctcss-coder "$@"
