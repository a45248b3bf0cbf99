#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Applies .clang-format to every C++ source of the project.
cd "$(dirname "$0")" && git ls-files '*.cpp' '*.h' | xargs clang-format -i
