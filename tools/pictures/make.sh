#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Rebuilds the pictures: ./tools/pictures/make.sh writes the pictures and icons into res/.
set -e; d="$(cd "$(dirname "$0")" && pwd)"; cmake -S "$d" -B /tmp/ctcss-pictures-build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build /tmp/ctcss-pictures-build && /tmp/ctcss-pictures-build/make-pictures "$d/../../res"
