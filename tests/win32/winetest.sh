#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs the Windows programs under Wine for the tests, in a throwaway Wine prefix.
#
# Usage: tests/win32/winetest.sh COMMAND --prefix DIR [OPTIONS] [ARGS]
#
#   init --prefix DIR
#       Makes the prefix DIR (once; DIR must not exist yet, or be a prefix made here) with
#       `wineboot -i`, then starts a persistent wineserver for it. Safe to call from several
#       tests at once. Every other command calls it first.
#   map-port --prefix DIR COMn DEVICE [COMm DEVICE ...]
#       Maps each serial port COMn to its DEVICE (a pseudo-terminal, or a link to one that
#       may be made later) through HKLM\Software\Wine\Ports, restarts the wineserver so
#       that Wine takes them up, and waits until they are listed under
#       HKLM\HARDWARE\DEVICEMAP\SERIALCOMM. Any program of the prefix still running ends.
#   run --prefix DIR [--timeout SECONDS] [--out FILE] [--err FILE] PROGRAM [ARGS...]
#       Runs PROGRAM (a .exe, or one of Wine's own such as `reg`) and exits with its exit
#       status, 124 when it ran out of time (default 120 s; the prefix's processes are then
#       killed). Its output goes through files, never pipes: Wine's helper processes outlive
#       the program and would hold a pipe open. Without --out/--err the files are copied to
#       this script's own standard output and error afterwards. Used as CMake's
#       CROSSCOMPILING_EMULATOR, so ctest runs the test programs through it.
#   stop --prefix DIR
#       Ends every Wine process of the prefix (`wineserver -k`).
#   wait --prefix DIR
#       Waits until the prefix's wineserver has ended (`wineserver -w`).
#   clean --prefix DIR
#       stop, then removes the prefix.
#
# Every Wine process runs where /dev/ttyS* cannot be reached (see ttys_exposed below), which
# needs root. Console programs need no display. WINEDEBUG is -all,err+virtual unless already
# set; Wine's desktop integration (menu entries and file associations in the user's home)
# is switched off.
set -eu

die() {
    echo "winetest.sh: $*" >&2
    exit 2
}

# Wine turns every /dev/ttyS* node it can see into a COM port, and on the machines this runs
# on /dev/ttyS0 is the console. So every Wine process of the tests, the wineserver included
# (it is the one that opens devices), runs inside a private mount namespace in which
# /dev/null stands over each /dev/ttyS* node: no test, default port or device scan can reach
# them. This script re-executes itself there; everything it starts inherits the namespace.
ttys_exposed() {
    for node in /dev/ttyS*; do
        [ -e "$node" ] || continue
        [ "$(stat -L -c %t:%T "$node")" = 1:3 ] || return 0
    done
    return 1
}
if ttys_exposed; then
    if [ -z "${CTCSS_TTYS_UNSHARED:-}" ]; then
        [ "$(id -u)" -eq 0 ] ||
            die "needs root, to hide /dev/ttyS* from Wine in a private mount namespace (unshare -m)"
        CTCSS_TTYS_UNSHARED=1 exec unshare --mount --propagation private -- "$0" "$@"
    fi
    # Only ever inside the namespace made above: never over the machine's own nodes.
    [ "$(readlink /proc/self/ns/mnt)" != "$(readlink /proc/1/ns/mnt)" ] ||
        die "not in a private mount namespace; refusing to touch /dev/ttyS*"
    for node in /dev/ttyS*; do
        [ -e "$node" ] || continue
        mount --bind /dev/null "$node" || die "cannot bind /dev/null over $node"
    done
    ! ttys_exposed || die "/dev/ttyS* still reachable after hiding them"
fi

# Wine's own commands; Debian's `wine` wrapper looks for a 32-bit Wine first.
WINE=""
for candidate in wine64 /usr/lib/wine/wine64 wine; do
    if command -v "$candidate" >/dev/null 2>&1; then
        WINE=$(command -v "$candidate")
        break
    fi
done
[ -n "$WINE" ] || die "Wine is not installed (Debian: apt-get install wine wine64)"
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

command=${1:-}
[ -n "$command" ] || die "no command (see the top of this script)"
shift

prefix=""
timeout_s=120
out=""
err=""
while [ $# -gt 0 ]; do
    case "$1" in
    --prefix) prefix=$2; shift 2 ;;
    --timeout) timeout_s=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --err) err=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
    esac
done
[ -n "$prefix" ] || die "$command: --prefix DIR is missing"
case "$prefix" in
/*) ;;
*) prefix="$(pwd)/$prefix" ;;
esac

export WINEPREFIX="$prefix"
export WINEARCH=win64
# Quiet, but for the memory manager's errors: the start failure below is one of them, and a
# run that failed so must not pass in silence.
export WINEDEBUG="${WINEDEBUG:--all,err+virtual}"
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
# Wine reads the command line and file names in the locale's character set; in a bare "C"
# locale (as on CI) it mangles "ő" and "ű".
case "$(locale charmap 2>/dev/null)" in
UTF-8) ;;
*) export LC_ALL=C.UTF-8 ;;
esac
unset WINELOADER || true

# Starts the prefix's wineserver, persistent, detached from our output.
start_server() {
    rc=0
    # 9>&-: the server outlives us and must not keep the prefix's lock held.
    timeout 30 "$WINESERVER" -p </dev/null >/dev/null 2>&1 9>&- || rc=$?
    # 2: one is already running.
    [ "$rc" -eq 0 ] || [ "$rc" -eq 2 ] || die "wineserver -p failed ($rc) for $prefix"
}

init() {
    mkdir -p "$(dirname "$prefix")"
    lock="$prefix.lock"
    # One test makes the prefix; the others wait for it.
    exec 9>"$lock"
    flock -w 300 9 || die "timed out waiting for $lock"
    if [ ! -f "$prefix/.ctcss-ready" ]; then
        # A half-made prefix from an interrupted run is started again from nothing; Wine
        # must create the folder itself.
        if [ -e "$prefix" ]; then
            timeout 30 "$WINESERVER" -k </dev/null >/dev/null 2>&1 9>&- || true
            rm -rf "$prefix"
        fi
        log="$prefix.boot.log"
        # The lock's descriptor must not live on in Wine's processes.
        if ! timeout --kill-after=10 300 "$WINE" wineboot -i </dev/null >"$log" 2>&1 9>&-; then
            cat "$log" >&2
            die "wineboot -i failed for $prefix"
        fi
        # Let the first server write the registry out and end, so the next one starts clean.
        timeout 60 "$WINESERVER" -w </dev/null >/dev/null 2>&1 9>&- || true
        touch "$prefix/.ctcss-ready"
    fi
    start_server
    exec 9>&-
}

# Now and then, on a loaded machine, Wine cannot lay out a new process's address space: the
# fixed page of the shared user data is already taken (c0000018, conflicting addresses) and
# the process gives up before any of its code has run. When that process is the program, or
# the desktop process a window program needs, the program never ran as it should. Such a run
# is started again, twice at most, and only when it wrote nothing to standard output (a
# program that had printed something might have done something too). The failed attempts'
# error text stays at the head of the error file; a third failure ends with 125.
WINE_START_FAILURE="failed to map the shared user data"

# run_wine TIMEOUT OUT ERR PROGRAM [ARGS...]
run_wine() {
    t=$1 o=$2 e=$3
    shift 3
    attempt=1
    earlier=""
    while :; do
        rc=0
        timeout --kill-after=5 "$t" "$WINE" "$@" </dev/null >"$o" 2>"$e" || rc=$?
        if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
            echo "winetest.sh: $1 did not end within $t s; killing the prefix's processes" >>"$e"
            timeout 30 "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
            rc=124
            break
        fi
        if [ -s "$o" ] || ! grep -q "$WINE_START_FAILURE" "$e"; then
            break
        fi
        if [ "$attempt" -ge 3 ]; then
            # Wine ends such a process with 0 at times: no test may pass on it.
            echo "winetest.sh: $1 did not start in Wine $attempt times; giving up" >>"$e"
            rc=125
            break
        fi
        earlier="$earlier$(cat "$e")
winetest.sh: attempt $attempt of $1 failed in Wine's process start (exit $rc); starting it again
"
        attempt=$((attempt + 1))
        sleep 1
    done
    if [ -n "$earlier" ]; then
        { printf '%s' "$earlier"; cat "$e"; } >"$e.all" && mv "$e.all" "$e"
    fi
    return "$rc"
}

case "$command" in
init)
    init
    ;;
map-port)
    [ $# -ge 2 ] && [ $(($# % 2)) -eq 0 ] || die "map-port needs COMn DEVICE pairs"
    init
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    ports=""
    while [ $# -ge 2 ]; do
        run_wine 60 "$tmp/out" "$tmp/err" reg add 'HKLM\Software\Wine\Ports' /v "$1" /d "$2" /f ||
            { cat "$tmp/out" "$tmp/err" >&2; die "cannot map $1 to $2"; }
        ports="$ports $1"
        shift 2
    done
    # Wine reads the mapping when its server starts.
    timeout 30 "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
    timeout 30 "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
    start_server
    for port in $ports; do
        i=0
        while :; do
            run_wine 60 "$tmp/out" "$tmp/err" reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' || true
            if tr -d '\r' <"$tmp/out" | grep -qi "[[:space:]]$port[[:space:]]*\$"; then
                break
            fi
            i=$((i + 1))
            [ "$i" -lt 20 ] || { cat "$tmp/out" "$tmp/err" >&2; die "$port is not listed by Wine"; }
            sleep 0.5
        done
    done
    ;;
run)
    [ $# -ge 1 ] || die "run needs a program"
    init
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    o=${out:-$tmp/out}
    e=${err:-$tmp/err}
    rc=0
    run_wine "$timeout_s" "$o" "$e" "$@" || rc=$?
    if [ -z "$out" ]; then cat "$o"; fi
    if [ -z "$err" ]; then cat "$e" >&2; fi
    exit "$rc"
    ;;
stop)
    if [ -d "$prefix" ]; then
        timeout 30 "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
    fi
    ;;
wait)
    if [ -d "$prefix" ]; then
        timeout 60 "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
    fi
    ;;
clean)
    if [ -d "$prefix" ]; then
        timeout 30 "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
    fi
    rm -rf "$prefix" "$prefix.lock" "$prefix.boot.log"
    ;;
*)
    die "unknown command \"$command\" (see the top of this script)"
    ;;
esac
