#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A start-up that fails shows why in the standard error display and ends with a non-zero
# status. The failure is made real: the demo's simulated coder gets no pseudo-terminal
# (/dev/ptmx hidden in a mount namespace of this test's own), under a virtual X server,
# and the error box is answered with Enter.
# usage: startup_failure_test.sh PROGRAM
set -u
program="$1"
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root for a mount namespace"
for tool in Xvfb xdotool unshare; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
unshare -m true 2>/dev/null || skip "mount namespaces are not allowed here"

work=$(mktemp -d)
# Xvfb picks a free display itself and writes its number once it takes connections: a number
# chosen here from the lock files could be taken at the same moment by another test's server.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
i=0
until [ -s "$work/display" ]; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1
  fi
  sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM
i=0
until xdotool getmouselocation >/dev/null 2>&1; do
  i=$((i + 1)); [ $i -gt 50 ] && { echo "Xvfb did not start"; exit 1; }; sleep 0.1
done

unshare -m sh -c 'mount --bind /dev/null /dev/ptmx && exec "$0" --demo' "$program" \
  >"$work/out.log" 2>&1 &
pid=$!
# The error box carries the application's title; the main window never appears.
box=""
i=0
while [ -z "$box" ] && [ $i -lt 100 ]; do
  box=$(xdotool search --onlyvisible --name '^ CTCSS - DTMF coder$' 2>/dev/null | head -n 1)
  i=$((i + 1)); sleep 0.1
done
if [ -z "$box" ]; then
  kill "$pid" 2>/dev/null
  echo "no error box appeared"; cat "$work/out.log"; exit 1
fi
geometry=$(xdotool getwindowgeometry "$box" | sed -n 's/.*Geometry: //p')
xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
i=0
while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do i=$((i + 1)); sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"; echo "the program did not end after its error box"; exit 1
fi
wait "$pid"; status=$?
echo "error box $geometry answered; exit status $status"
[ "$status" -ne 0 ] || { echo "a failed start-up ended with status 0"; exit 1; }
# The box is a small dialog, not the 497 x 313 main window.
case "$geometry" in 497x313) echo "the main window appeared instead"; exit 1 ;; esac
exit 0
