#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows programs as built (and so as the installer ships them) carry no symbol table and
# no debugging sections. Arguments: the toolchain's objdump, then the programs.
set -eu
objdump=$1
shift
status=0
for program in "$@"; do
    if "$objdump" -h "$program" | grep -q ' \.debug'; then
        echo "FAIL: $program carries debugging sections" >&2
        status=1
    fi
    if ! "$objdump" -t "$program" | grep -q '^no symbols$'; then
        echo "FAIL: $program carries a symbol table" >&2
        status=1
    fi
done
exit $status
