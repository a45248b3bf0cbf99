#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the programs and the benchmarks in Release and prints every figure:
#   1. a full upload into a pseudo-terminal: ctcss-upload, the window, cat, the line time;
#   2. start-up to the first shown window and peak memory against a bare Qt window;
#   3. instruction counts of the upload loop under callgrind.
# Usage: bench/run.sh [BUILD_DIR]   (default: build-bench next to this folder)
# RUNS=N sets the repeats of 1 and 2 (default 21). The benchmarks run at a raised priority
# where that is allowed, since the machine is shared.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build-bench}
runs=${RUNS:-21}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Qt warns once per process about a missing runtime directory; give it one of its own.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCTCSS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j2 --target ctcss-upload ctcss-coder ctcss-bench-upload \
    ctcss-bench-loop ctcss-bench-startup ctcss-bench-bare-window ctcss-bench-coder-window \
    >/dev/null

bench=$build_dir/bench
priority=""
if nice -n -10 true 2>/dev/null; then
    priority="nice -n -10"
fi

echo "== Machine"
uname -a
echo "nproc: $(nproc)"
echo "CPU: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Qt: $(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || echo unknown)"
echo "compiler: $(c++ -dumpfullversion 2>/dev/null || echo unknown)"
echo "priority: ${priority:-normal}; QT_QPA_PLATFORM=$QT_QPA_PLATFORM; runs: $runs"
echo

echo "== 1. Full upload into a pseudo-terminal"
$priority "$bench/ctcss-bench-upload" --upload "$build_dir/programs/ctcss-upload" --runs "$runs"
echo

echo "== 2. Start-up to the first shown window, peak memory"
$priority "$bench/ctcss-bench-startup" --coder "$bench/ctcss-bench-coder-window" \
    --bare "$bench/ctcss-bench-bare-window" --runs "$runs"
# The program itself, left running for two seconds: its peak memory beside the harness's.
rss=$( (/usr/bin/time -f '%M' timeout 2 "$build_dir/programs/ctcss-coder" >/dev/null) 2>&1 | tail -n 1)
echo "cross-check: programs/ctcss-coder idle for 2 s, peak RSS $rss KiB"
echo

echo "== 3. Instructions of one upload click (callgrind, upload click only)"
if command -v valgrind >/dev/null 2>&1; then
    out=$bench/callgrind
    mkdir -p "$out"
    printf '%-8s %14s %12s\n' mode instructions per-byte
    for mode in plain widgets window; do
        valgrind --tool=callgrind --instr-atstart=no \
            --callgrind-out-file="$out/$mode.out" "$bench/ctcss-bench-loop" "$mode" \
            >/dev/null 2>"$out/$mode.log"
        total=$(sed -n 's/^totals: *//p' "$out/$mode.out")
        printf '%-8s %14s %12s\n' "$mode" "$total" "$((total / 1901))"
    done
    echo "(profiles: $out/MODE.out; read with callgrind_annotate --inclusive=yes)"
    echo
    echo "Heaviest functions of the window's upload click, inclusive:"
    callgrind_annotate --inclusive=yes "$out/window.out" 2>/dev/null |
        grep -E 'PanelCycle::Upload|TLabel::Repaint|QLabel::paintEvent|QPainter::drawText\(QRect|paintSiblingsRecursive|TComPort::WriteStr' |
        head -n 8 | cut -c1-150
else
    echo "valgrind is not installed; skipped"
fi
