#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows programs as built (and so as the installer ships them) carry no symbol table and
# no debugging sections, and stay within their size. Arguments: the toolchain's objdump, then
# the programs, each as PROGRAM or PROGRAM=MOST_BYTES.
set -eu
objdump=$1
shift
status=0
for argument in "$@"; do
    program=${argument%=*}
    most=
    if [ "$program" != "$argument" ]; then
        most=${argument##*=}
    fi
    if "$objdump" -h "$program" | grep -q ' \.debug'; then
        echo "FAIL: $program carries debugging sections" >&2
        status=1
    fi
    if ! "$objdump" -t "$program" | grep -q '^no symbols$'; then
        echo "FAIL: $program carries a symbol table" >&2
        status=1
    fi
    size=$(wc -c <"$program")
    if [ -n "$most" ] && [ "$size" -gt "$most" ]; then
        echo "FAIL: $program is $size bytes, more than $most" >&2
        status=1
    fi
done
exit $status
