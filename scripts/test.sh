#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs every test: first a normal build,
# then the same suite in an address + undefined-behaviour sanitizer build.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# How many tests each ctest runs side by side: CTCSS_TEST_JOBS, or one per processor. The
# tests that share something (a Wine prefix, the build tree's install) take turns by their
# RESOURCE_LOCKs whatever the number; 1 runs them one after another.
jobs="${CTCSS_TEST_JOBS:-$(nproc)}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

# Both programs against the kernel's own serial drivers (cdc-acm, the 8250, CH340 through
# ch341, FT232R through ftdi_sio) in a virtual machine under QEMU, without KVM: it prints
# what each driver reported and how each case went, and the machine is ended whatever
# happens. Set CTCSS_SKIP_VM=1 to leave this leg out.
if [ "${CTCSS_SKIP_VM:-0}" != 1 ]; then
  python3 tests/vm/run_vm.py --build build --out build/vm
fi

if [ "${CTCSS_SKIP_SANITIZE:-0}" != 1 ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCTCSS_SANITIZE=ON
  cmake --build build-asan
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi

# The Windows programs, cross-built with MinGW-w64, and their tests under Wine: the core's
# suite, the Win32 layer, ctcss-upload.exe against the simulated coder on a COM port, the
# installer. Set CTCSS_SKIP_WINDOWS=1 to leave this leg out.
if [ "${CTCSS_SKIP_WINDOWS:-0}" != 1 ]; then
  scripts/build-windows.sh
  rc=0
  ctest --test-dir build-windows --output-on-failure -j "$jobs" || rc=$?
  # Pass or fail, no Wine process of the tests' prefixes outlives the run.
  find build-windows/wine -maxdepth 3 -name system.reg 2>/dev/null | while read -r reg; do
    tests/win32/winetest.sh stop --prefix "$(dirname "$reg")"
  done
  exit "$rc"
fi
