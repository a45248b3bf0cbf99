#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the data-file loader's libFuzzer target with clang and runs it.
# Usage: scripts/fuzz.sh [SECONDS]   (default 300). New inputs go to fuzz-corpus/ (ignored by git);
# a crash input is written to the current folder as crash-*.
set -eu
cd "$(dirname "$0")/.."
SECONDS_TO_RUN="${1:-300}"
command -v clang++ >/dev/null || {
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang
}
OUT=build-fuzz
mkdir -p "$OUT" fuzz-corpus
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I. \
  core/loader.cpp core/categories.cpp tests/fuzz/loader_fuzz.cpp -o "$OUT/loader_fuzz"
"$OUT/loader_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 -print_final_stats=1 \
  fuzz-corpus tests/fuzz/seeds
