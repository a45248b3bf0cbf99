#!/bin/sh
# Applies .clang-format to every C++ source of the project.
cd "$(dirname "$0")" && git ls-files '*.cpp' '*.h' | xargs clang-format -i
