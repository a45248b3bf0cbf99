#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The Windows programs end to end under Wine, against the simulated coder
# (ctcss-coder-probe) on a pseudo-terminal that Wine offers as COM12. ctest runs one case
# per entry, after `setup` and before `cleanup`:
#
#   e2e.sh setup     a fresh Wine prefix; COM12 -> the probe's link, COM3 -> the link of a
#                    pseudo-terminal made only by `stalled` and `vanish`
#   e2e.sh upload    ctcss-upload.exe sends five files: the probe gets them byte for byte, on
#                    a line set to 19200 8N1 without flow control
#   e2e.sh missing   a port that does not exist: exit 4, a message naming it, nothing sent
#   e2e.sh refused   one file without its end mark: exit 3, naming it; the port is not opened
#   e2e.sh list      --list-ports lists COM12 and COM3, sorted as text (COM12 first)
#   e2e.sh serial    the serial port's own tests on COM12 (win32_serial_tests MappedPort.*)
#   e2e.sh stalled   a write on COM3, whose far end never reads, times out after 1100 ms
#                    (win32_serial_tests StalledPort.*)
#   e2e.sh vanish    COM3's device goes away while open: the write says so, the port stays
#                    open until closed (win32_serial_tests VanishingPort.*)
#   e2e.sh driver    the serial port on COM3 beneath the serial driver emulation, loaded into
#                    Wine with LD_PRELOAD: DTR and RTS held low at the device, the wait for
#                    all sent that follows the line, a bounded wait on a stalled line, the
#                    close's flush, and an upload on a stalled line given up at its bound with
#                    the count at what the line carried and the record known as open
#                    (win32_serial_tests EmulatedDriver.*)
#   e2e.sh line      ctcss-upload.exe on COM12 beneath the emulated driver, whose line carries
#                    1920 bytes a second and which drops at close what is still queued: with
#                    an exact count, and with a count of 0 (the driver table's rows "close
#                    drops" and "count always 0, close drops"; from which Wine also makes
#                    EV_TXEMPTY at once, so that only the line's time can hold the end), the
#                    upload arrives whole, and the port closes no earlier than its line time
#   e2e.sh console   ctcss-upload.exe in a console of its own, sent Ctrl-C part-way through
#                    an upload (tests/win32/console_event.exe): it says it stopped and that
#                    the record was ended, exits with 130, and the coder got the record
#                    ended by its "$" and nothing after it
#   e2e.sh session   the session's end during an upload, told to ctcss-upload.exe's hidden
#                    window as Windows tells it (tests/win32/end_session.exe finds it by its
#                    class): at a logoff and at a shutdown it agrees, says it stopped and that
#                    the record was ended, exits with 130, and the coder got the record ended
#                    by its "$" and nothing after it; a logoff called off (WM_ENDSESSION with
#                    FALSE) leaves the upload to go out whole
#   e2e.sh detached  ctcss-upload.exe started with no console and no standard handles
#                    (tests/win32/without_handles.exe): the coder gets the upload and the
#                    close mark and nothing else, and the program exits with 0
#   e2e.sh cleanup   ends Wine and removes the prefix
#
# Settings come from the environment: CTCSS_WINETEST (tests/win32/winetest.sh),
# CTCSS_E2E_DIR (a work folder; the prefix is made in it), CTCSS_PROBE, CTCSS_UPLOAD_EXE,
# CTCSS_SERIAL_TESTS_EXE, CTCSS_CONSOLE_EVENT_EXE, CTCSS_END_SESSION_EXE,
# CTCSS_WITHOUT_HANDLES_EXE, CTCSS_DRIVER_EMULATION_LIB, CTCSS_DRIVER_SETTINGS (prints the
# emulation's settings for a row of the shared driver table, tests/support/driver_behaviour.h).
set -euo pipefail

: "${CTCSS_WINETEST:?}" "${CTCSS_E2E_DIR:?}" "${CTCSS_PROBE:?}"
PREFIX="$CTCSS_E2E_DIR/prefix"
LINK="$CTCSS_E2E_DIR/coder-link"
STALLED_LINK="$CTCSS_E2E_DIR/stalled-link"
PORT=COM12
CASE_DIR="$CTCSS_E2E_DIR/${1:-none}"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

wine_run() { # wine_run OUT ERR PROGRAM [ARGS...]; prints nothing, returns the exit status
    local out=$1 err=$2
    shift 2
    "$CTCSS_WINETEST" run --prefix "$PREFIX" --timeout 120 --out "$out" --err "$err" "$@"
}

# A file's path as a Windows program under Wine names it.
winpath() {
    printf 'Z:%s' "$1" | tr / '\\'
}

PROBE_PID=""
start_probe() { # start_probe CLOSE_MARKS
    rm -f "$LINK"
    "$CTCSS_PROBE" --link "$LINK" --bytes "$CASE_DIR/received.bin" --close-marks "$1" \
        --timeout 120 >"$CASE_DIR/probe.out" 2>"$CASE_DIR/probe.err" &
    PROBE_PID=$!
    for _ in $(seq 100); do
        grep -q '^ready$' "$CASE_DIR/probe.out" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "the simulated coder did not start: $(cat "$CASE_DIR/probe.err")"
}

stop_probe() { # waits for the probe to end (after its close marks, or now); returns its status
    local rc=0
    if [ "${1:-}" = now ]; then
        kill -TERM "$PROBE_PID" 2>/dev/null || true
    fi
    for _ in $(seq 300); do
        kill -0 "$PROBE_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -TERM "$PROBE_PID" 2>/dev/null || true
    wait "$PROBE_PID" || rc=$?
    PROBE_PID=""
    return "$rc"
}

cleanup_probe() {
    if [ -n "$PROBE_PID" ]; then
        kill -TERM "$PROBE_PID" 2>/dev/null || true
        wait "$PROBE_PID" 2>/dev/null || true
    fi
}
trap cleanup_probe EXIT

# start_terminal stall|vanish|read: a pseudo-terminal behind $STALLED_LINK (COM3) whose far
# end is held open and never read, or that vanishes (both ends closed) after its first bytes,
# or whose far end reads everything into $CASE_DIR/received.bin.
start_terminal() {
    rm -f "$STALLED_LINK"
    python3 -c '
import os, sys, time
master, slave = os.openpty()
os.symlink(os.ttyname(slave), sys.argv[1])
print("ready", flush=True)
if sys.argv[2] == "vanish":
    got = 0
    while got < 3:
        got += len(os.read(master, 64))
    os.close(master)
    os.close(slave)
    os.unlink(sys.argv[1])
    print("gone", flush=True)
if sys.argv[2] == "read":
    with open(sys.argv[3], "wb") as received:
        while True:
            received.write(os.read(master, 4096))
            received.flush()
time.sleep(180)
' "$STALLED_LINK" "$1" "$CASE_DIR/received.bin" >"$CASE_DIR/terminal.out" 2>&1 &
    PROBE_PID=$!
    for _ in $(seq 100); do
        grep -q '^ready$' "$CASE_DIR/terminal.out" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "no pseudo-terminal: $(cat "$CASE_DIR/terminal.out")"
}

show() {
    echo "--- $1"
    cat "$1" 2>/dev/null || true
}

# emulated SETTINGS PROGRAM [ARGS...]: runs PROGRAM under Wine with the serial driver
# emulation beneath the device of $EMULATED_LINK; its log is $CASE_DIR/driver.log.
emulated() {
    local settings=$1
    shift
    rm -f "$CASE_DIR/driver.log" "$CASE_DIR/control"
    LD_PRELOAD="$CTCSS_DRIVER_EMULATION_LIB" \
        CTCSS_DRIVER_EMULATION="device=$EMULATED_LINK;log=$CASE_DIR/driver.log;control=$CASE_DIR/control;$settings" \
        wine_run "$CASE_DIR/out" "$CASE_DIR/err" "$@"
}

# repeater_text N: sets $text to N bytes of made-up repeaters' fields.
repeater_text() {
    text=""
    for ((i = 0; ${#text} < $1; i++)); do
        text+="R$i;145.600;-0.6;88.5;"
    done
    text=${text:0:$1}
}

# long_file: $CASE_DIR/long.vhf, about a second on the line (1800 data bytes, $data).
long_file() {
    repeater_text 1800
    data=$text
    { for ((i = 0; i < 1800; i += 60)); do printf '%s\r\n' "${data:i:60}"; done
      printf '$'; } >"$CASE_DIR/long.vhf"
}

# record_ended WHAT: the coder got long.vhf's upload begun, cut short and ended with its "$",
# and nothing after it. WHAT starts the failure's message.
record_ended() {
    local received inner
    received=$(cat "$CASE_DIR/received.bin")
    [ "${received:0:1}" = "<" ] || fail "$1the upload did not begin"
    [ "${#received}" -lt $((${#data} + 2)) ] || fail "$1the upload went out whole"
    [ "${received: -1}" = '$' ] || fail "$1the record was not ended: ...${received: -20}"
    inner=${received:1:${#received}-2}
    [ "$inner" = "${data:0:${#inner}}" ] || fail "$1other bytes than the file's"
}

case "${1:-}" in
setup)
    "$CTCSS_WINETEST" clean --prefix "$PREFIX"
    mkdir -p "$CTCSS_E2E_DIR"
    "$CTCSS_WINETEST" map-port --prefix "$PREFIX" "$PORT" "$LINK" COM3 "$STALLED_LINK"
    # Windows without a display: Wine's null driver, on which windows can be made but are
    # never drawn (ctcss-upload.exe keeps a hidden one for the session's end).
    "$CTCSS_WINETEST" run --prefix "$PREFIX" reg add 'HKCU\Software\Wine\Drivers' \
        /v Graphics /d null /f
    ;;

upload)
    : "${CTCSS_UPLOAD_EXE:?}"
    rm -rf "$CASE_DIR" && mkdir -p "$CASE_DIR"
    # Five uploads, the last the largest a file may hold (1899 data bytes over CR LF lines).
    a="$CASE_DIR/átjátszók-ő.vhf" # a name in UTF-8 reaches the program as UTF-16
    printf 'AB\r\nCD\r\n$XYZ' >"$a"
    printf 'one\ntwo\n$' >"$CASE_DIR/b.UHF"
    printf 'x#y<z]\r\n$' >"$CASE_DIR/c.rhx"
    printf '$' >"$CASE_DIR/d.dvs"
    repeater_text 1899
    large=$text
    { for ((i = 0; i < 1899; i += 50)); do printf '%s\r\n' "${large:i:50}"; done
      printf '$trailing text'; } >"$CASE_DIR/e.Vhf"
    printf '%s' "<ABCD\$>onetwo\$[x#y<z]\$]\$<$large\$#" >"$CASE_DIR/expected.bin"

    start_probe 1
    rc=0
    started=$(date +%s%N)
    wine_run "$CASE_DIR/out" "$CASE_DIR/err" "$CTCSS_UPLOAD_EXE" --port "$PORT" \
        "$(winpath "$a")" "$(winpath "$CASE_DIR/b.UHF")" \
        "$(winpath "$CASE_DIR/c.rhx")" "$(winpath "$CASE_DIR/d.dvs")" \
        "$(winpath "$CASE_DIR/e.Vhf")" || rc=$?
    took_ms=$((($(date +%s%N) - started) / 1000000))
    probe_rc=0
    stop_probe || probe_rc=$?
    # A pseudo-terminal takes the bytes at once and reports no queue under Wine: only the
    # line's own pace can hold the end, so the run lasts at least the bytes' line time.
    line_ms=$(($(wc -c <"$CASE_DIR/expected.bin") * 10 * 1000 / 19200))
    [ "$took_ms" -ge "$line_ms" ] ||
        fail "ended after $took_ms ms, before the line could carry the bytes ($line_ms ms)"
    show "$CASE_DIR/err"
    show "$CASE_DIR/probe.out"
    [ "$rc" -eq 0 ] || fail "ctcss-upload.exe exited with $rc"
    [ "$probe_rc" -eq 0 ] || fail "the simulated coder saw no close mark"
    cmp "$CASE_DIR/expected.bin" "$CASE_DIR/received.bin" ||
        fail "the coder received other bytes than the files hold"
    # The line is set before the first byte goes out.
    first_line=$(grep -n '^line: ' "$CASE_DIR/probe.out" | head -1 | cut -d: -f1)
    first_upload=$(grep -n '^upload: ' "$CASE_DIR/probe.out" | head -1 | cut -d: -f1)
    [ -n "$first_line" ] && [ "$first_line" -lt "$first_upload" ] ||
        fail "no line settings before the first upload"
    [ "$(grep '^line: ' "$CASE_DIR/probe.out" | head -1)" = "line: 19200 8N1, no flow control" ] ||
        fail "the line is not 19200 8N1 without flow control"
    ! grep -q '^violation' "$CASE_DIR/probe.out" || fail "the coder saw a stray byte"
    [ "$(grep -c '^upload: .*, ended with \$' "$CASE_DIR/probe.out")" -eq 5 ] ||
        fail "not five whole uploads"
    grep -q "sent 5 file(s) and the close mark to $PORT" "$CASE_DIR/err" || fail "no summary"
    grep -q "sending átjátszók-ő.vhf (vhf, 6 bytes)" "$CASE_DIR/err" || fail "the file name is garbled"
    ;;

missing)
    : "${CTCSS_UPLOAD_EXE:?}"
    rm -rf "$CASE_DIR" && mkdir -p "$CASE_DIR"
    printf 'A$' >"$CASE_DIR/a.vhf"
    rc=0
    wine_run "$CASE_DIR/out" "$CASE_DIR/err" "$CTCSS_UPLOAD_EXE" --port COM13 \
        "$(winpath "$CASE_DIR/a.vhf")" || rc=$?
    show "$CASE_DIR/err"
    [ "$rc" -eq 4 ] || fail "exit status $rc, not 4"
    grep -q 'Cannot open serial port "COM13": there is no such port' "$CASE_DIR/err" ||
        fail "the message does not name the missing port"
    grep -q 'nothing was sent' "$CASE_DIR/err" || fail "does not say that nothing was sent"
    ;;

refused)
    : "${CTCSS_UPLOAD_EXE:?}"
    rm -rf "$CASE_DIR" && mkdir -p "$CASE_DIR"
    printf 'AB$' >"$CASE_DIR/good.vhf"
    printf 'AB\r\n' >"$CASE_DIR/noend.uhf"
    start_probe 1
    rc=0
    wine_run "$CASE_DIR/out" "$CASE_DIR/err" "$CTCSS_UPLOAD_EXE" --port "$PORT" \
        "$(winpath "$CASE_DIR/good.vhf")" "$(winpath "$CASE_DIR/noend.uhf")" \
        "$(winpath "$CASE_DIR/gone.dvs")" || rc=$?
    sleep 0.3 # time for a line change or a byte to show, had there been one
    stop_probe now || true
    show "$CASE_DIR/err"
    show "$CASE_DIR/probe.out"
    [ "$rc" -eq 3 ] || fail "exit status $rc, not 3"
    grep -q 'refused .*noend\.uhf: .*end mark' "$CASE_DIR/err" || fail "the refusal does not name the file"
    grep -q 'refused .*gone\.dvs: cannot open it: .' "$CASE_DIR/err" ||
        fail "the missing file's refusal gives no reason"
    # The reason in Windows' words (FormatMessageW), not the C runtime's English strerror.
    ! grep -q 'No such file or directory' "$CASE_DIR/err" || fail "the reason is the C runtime's"
    ! grep -q 'good\.vhf' "$CASE_DIR/err" || fail "the good file is named too"
    [ ! -s "$CASE_DIR/received.bin" ] || fail "bytes reached the coder"
    ! grep -q '^line: ' "$CASE_DIR/probe.out" || fail "the port was opened"
    ;;

list)
    : "${CTCSS_UPLOAD_EXE:?}"
    rm -rf "$CASE_DIR" && mkdir -p "$CASE_DIR"
    rc=0
    wine_run "$CASE_DIR/out" "$CASE_DIR/err" "$CTCSS_UPLOAD_EXE" --list-ports || rc=$?
    show "$CASE_DIR/out"
    show "$CASE_DIR/err"
    [ "$rc" -eq 0 ] || fail "exit status $rc"
    tr -d '\r' <"$CASE_DIR/out" >"$CASE_DIR/ports"
    grep -qx "$PORT" "$CASE_DIR/ports" || fail "$PORT is not listed"
    grep -qx COM3 "$CASE_DIR/ports" || fail "COM3 is not listed"
    [ "$(grep -nx "$PORT" "$CASE_DIR/ports" | cut -d: -f1)" -lt \
        "$(grep -nx COM3 "$CASE_DIR/ports" | cut -d: -f1)" ] || fail "not sorted as text"
    sort -f -c "$CASE_DIR/ports" || fail "not sorted without regard to case"
    ;;

serial)
    : "${CTCSS_SERIAL_TESTS_EXE:?}"
    rm -rf "$CASE_DIR" && mkdir -p "$CASE_DIR"
    start_probe 1
    rc=0
    CTCSS_TEST_PORT=$PORT wine_run "$CASE_DIR/out" "$CASE_DIR/err" "$CTCSS_SERIAL_TESTS_EXE" \
        --gtest_filter='MappedPort.*' || rc=$?
    probe_rc=0
    stop_probe || probe_rc=$?
    show "$CASE_DIR/out"
    show "$CASE_DIR/probe.out"
    [ "$rc" -eq 0 ] || fail "the serial port's tests failed ($rc)"
    grep -q '1 test' "$CASE_DIR/out" && ! grep -q SKIPPED "$CASE_DIR/out" || fail "the tests did not run"
    [ "$probe_rc" -eq 0 ] || fail "the simulated coder saw no close mark"
    [ "$(cat "$CASE_DIR/received.bin")" = '<AB$#' ] || fail "the coder received other bytes"
    [ "$(grep '^line: ' "$CASE_DIR/probe.out" | head -1)" = "line: 19200 8N1, no flow control" ] ||
        fail "the line is not 19200 8N1 without flow control"
    ;;

stalled)
    : "${CTCSS_SERIAL_TESTS_EXE:?}"
    rm -rf "$CASE_DIR" && mkdir -p "$CASE_DIR"
    rm -f "$STALLED_LINK"
    start_terminal stall
    rc=0
    CTCSS_STALLED_PORT=COM3 wine_run "$CASE_DIR/out" "$CASE_DIR/err" "$CTCSS_SERIAL_TESTS_EXE" \
        --gtest_filter='StalledPort.*' || rc=$?
    stop_probe now || true
    rm -f "$STALLED_LINK"
    show "$CASE_DIR/out"
    [ "$rc" -eq 0 ] || fail "the serial port's tests failed ($rc)"
    grep -q '1 test' "$CASE_DIR/out" && ! grep -q SKIPPED "$CASE_DIR/out" || fail "the tests did not run"
    ;;

vanish)
    : "${CTCSS_SERIAL_TESTS_EXE:?}"
    rm -rf "$CASE_DIR" && mkdir -p "$CASE_DIR"
    start_terminal vanish
    rc=0
    CTCSS_VANISHING_PORT=COM3 wine_run "$CASE_DIR/out" "$CASE_DIR/err" "$CTCSS_SERIAL_TESTS_EXE" \
        --gtest_filter='VanishingPort.*' || rc=$?
    stop_probe now || true
    rm -f "$STALLED_LINK"
    show "$CASE_DIR/out"
    show "$CASE_DIR/terminal.out"
    [ "$rc" -eq 0 ] || fail "the serial port's tests failed ($rc)"
    grep -q '1 test' "$CASE_DIR/out" && ! grep -q SKIPPED "$CASE_DIR/out" || fail "the tests did not run"
    ;;

driver)
    : "${CTCSS_SERIAL_TESTS_EXE:?}" "${CTCSS_DRIVER_EMULATION_LIB:?}"
    rm -rf "$CASE_DIR" && mkdir -p "$CASE_DIR"
    EMULATED_LINK=$STALLED_LINK
    export CTCSS_EMULATED_PORT=COM3
    CTCSS_DRIVER_LOG=$(winpath "$CASE_DIR/driver.log")
    CTCSS_DRIVER_CONTROL=$(winpath "$CASE_DIR/control")
    export CTCSS_DRIVER_LOG CTCSS_DRIVER_CONTROL
    # The test, the emulation's settings, what the device receives.
    while read -r name settings expected; do
        start_terminal read
        rc=0
        emulated "$settings" "$CTCSS_SERIAL_TESTS_EXE" --gtest_filter="EmulatedDriver.$name" ||
            rc=$?
        sleep 0.3 # a byte that should not have come would show
        stop_probe now || true
        rm -f "$STALLED_LINK"
        show "$CASE_DIR/out"
        show "$CASE_DIR/driver.log" | grep -v ' write 1 ' || true
        [ "$rc" -eq 0 ] || fail "$name failed ($rc)"
        grep -q '1 test' "$CASE_DIR/out" && ! grep -q SKIPPED "$CASE_DIR/out" ||
            fail "$name did not run"
        [ "$(cat "$CASE_DIR/received.bin")" = "$expected" ] ||
            fail "$name: the device received \"$(cat "$CASE_DIR/received.bin")\", not \"$expected\""
        # The emulation ran in the test program's own process, beneath the port.
        grep -q ' write 1 ' "$CASE_DIR/driver.log" || fail "$name: the emulation saw no write"
    done <<CASES
HoldsDtrAndRtsInactiveAndWaitsUntilTheDriverHasSentAll count=exact $(printf 'w%.0s' $(seq 480))
WaitUntilSentIsBoundedOnAStalledLineAndDiscardsNothing count=exact;stall_after=0 abcde
ACloseThatCannotDrainFlushesWhatIsLeftAndSaysHowMuch count=exact;stall_after=3;closing_wait_ms=1000 012
AStalledUploadIsGivenUpAtItsBoundWithTheRecordOpen count=exact;stall_after=100 <$(printf 'd%.0s' $(seq 99))
CASES
    ;;

line)
    : "${CTCSS_UPLOAD_EXE:?}" "${CTCSS_DRIVER_EMULATION_LIB:?}" "${CTCSS_DRIVER_SETTINGS:?}"
    rm -rf "$CASE_DIR" && mkdir -p "$CASE_DIR"
    EMULATED_LINK=$LINK
    data=""
    for ((i = 0; ${#data} < 1899; i++)); do
        data+="R$i;145.600;-0.6;88.5;"
    done
    data=${data:0:1899}
    printf '%s$' "$data" >"$CASE_DIR/full.vhf"
    printf '%s' "<$data\$#" >"$CASE_DIR/expected.bin"
    for row in "close drops" "count always 0, close drops"; do
        settings=$("$CTCSS_DRIVER_SETTINGS" "$row") || fail "$row: no settings for the row"
        echo "=== $row: $settings"
        # The simulated coder stays until told: gone at once after the "#", it would hang
        # up the line while the program still waits for the "#" to leave.
        start_probe 0
        rc=0
        emulated "$settings" "$CTCSS_UPLOAD_EXE" --port "$PORT" "$(winpath "$CASE_DIR/full.vhf")" ||
            rc=$?
        probe_rc=0
        stop_probe now || probe_rc=$?
        show "$CASE_DIR/err"
        show "$CASE_DIR/probe.out"
        show "$CASE_DIR/driver.log" | grep -v ' write 1 ' || true
        [ "$rc" -eq 0 ] || fail "$row: ctcss-upload.exe exited with $rc"
        [ "$probe_rc" -eq 0 ] || fail "$row: the simulated coder failed ($probe_rc)"
        grep -q '^close mark: #' "$CASE_DIR/probe.out" ||
            fail "$row: the simulated coder saw no close mark"
        cmp "$CASE_DIR/expected.bin" "$CASE_DIR/received.bin" ||
            fail "$row: the coder received other bytes than the file holds"
        grep -q ' close dropped=0$' "$CASE_DIR/driver.log" ||
            fail "$row: the driver dropped bytes at close"
        # On the emulation's clock: from the first byte written to the close, at least the
        # time the line needs for all of them at 1920 bytes a second.
        bytes=$(wc -c <"$CASE_DIR/expected.bin")
        awk -v bytes="$bytes" '
            $3 == "write" && first == "" { first = $2 }
            $3 == "close" { closed = $2 }
            END {
                need = int(bytes * 1000 / 1920)
                printf "first byte written at %d ms, closed at %d ms, the line needs %d ms\n",
                       first, closed, need
                exit !(first != "" && closed - first >= need)
            }' "$CASE_DIR/driver.log" ||
            fail "$row: the port closed before the line could carry the bytes"
    done
    ;;

console)
    : "${CTCSS_UPLOAD_EXE:?}" "${CTCSS_CONSOLE_EVENT_EXE:?}" "${CTCSS_DRIVER_EMULATION_LIB:?}"
    rm -rf "$CASE_DIR" && mkdir -p "$CASE_DIR"
    # About a second on the line: the event comes part-way through.
    long_file
    EMULATED_LINK=$LINK
    start_probe 0
    rc=0
    # A driver buffer of 64 bytes: the program is still writing when the event comes, as
    # soon as the driver has taken its 66th byte (its log says so), however long the
    # program took to start. A full buffer takes a byte only once one has left it, so the
    # coder has had the start mark: the record is open, and must be ended.
    emulated "count=exact;buffer=64" "$CTCSS_CONSOLE_EVENT_EXE" \
        --when "$(winpath "$CASE_DIR/driver.log")" " write " 66 \
        "$(winpath "$CTCSS_UPLOAD_EXE")" --port "$PORT" "$(winpath "$CASE_DIR/long.vhf")" ||
        rc=$?
    stop_probe now || true
    show "$CASE_DIR/err"
    show "$CASE_DIR/probe.out"
    [ "$rc" -eq 130 ] || fail "ctcss-upload.exe exited with $rc, not 130"
    grep -q "stopped by Ctrl-C" "$CASE_DIR/err" || fail "it did not say it stopped"
    grep -q 'ended with its "\$" end mark' "$CASE_DIR/err" || fail "it did not say the record was ended"
    record_ended ""
    ;;

session)
    : "${CTCSS_UPLOAD_EXE:?}" "${CTCSS_END_SESSION_EXE:?}" "${CTCSS_DRIVER_EMULATION_LIB:?}"
    rm -rf "$CASE_DIR" && mkdir -p "$CASE_DIR"
    long_file
    EMULATED_LINK=$LINK
    said="$CASE_DIR/said"
    # The variant, the helper's options, the name the program gives the stop.
    while read -r variant options name; do
        [ "$options" != - ] || options=""
        # The messages are sent once the program has written its first bytes to the driver
        # (the emulation's log says so); should they come
        # only after the last (a loaded machine), the run is made again, up to three times.
        for attempt in 1 2 3; do
            echo "=== $variant, attempt $attempt"
            rm -f "$CASE_DIR/now" "$said"
            start_probe 0
            # The helper first, and the upload once it runs: Wine takes longer to start a
            # program than the upload takes to go out.
            # shellcheck disable=SC2086 # the options are words
            wine_run "$said" "$CASE_DIR/said.err" "$CTCSS_END_SESSION_EXE" --class $options \
                "ctcss-upload session" "$(winpath "$CASE_DIR/now")" </dev/null &
            helper=$!
            for _ in $(seq 600); do
                grep -q '^looking' "$said" 2>/dev/null && break
                sleep 0.1
            done
            emulated "count=exact;buffer=64" "$CTCSS_UPLOAD_EXE" --port "$PORT" \
                "$(winpath "$CASE_DIR/long.vhf")" </dev/null &
            upload=$!
            for _ in $(seq 6000); do
                grep -q '^ready' "$said" 2>/dev/null &&
                    grep -q ' write ' "$CASE_DIR/driver.log" 2>/dev/null && break
                kill -0 "$upload" 2>/dev/null || break
                sleep 0.01
            done
            touch "$CASE_DIR/now"
            helper_rc=0
            wait "$helper" || helper_rc=$?
            rc=0
            wait "$upload" || rc=$?
            stop_probe now || true
            show "$CASE_DIR/err"
            show "$said"
            show "$CASE_DIR/said.err"
            received=$(cat "$CASE_DIR/received.bin")
            [ "$variant" = cancelled ] || ! grep -q '^ready' "$said" ||
                [[ "$received" != "<$data\$"* ]] || [ "$attempt" -eq 3 ] || continue
            break
        done
        [ "$helper_rc" -eq 0 ] || fail "$variant: end_session.exe failed ($helper_rc)"
        grep -q '^query: 1' "$said" || fail "$variant: the program did not agree to the session's end"
        grep -q '^ended' "$said" || fail "$variant: the program did not return from WM_ENDSESSION"
        if [ "$variant" = cancelled ]; then
            [ "$rc" -eq 0 ] || fail "$variant: ctcss-upload.exe exited with $rc, not 0"
            [ "$received" = "<$data\$#" ] || fail "$variant: the upload did not go out whole"
            ! grep -q 'stopped' "$CASE_DIR/err" || fail "$variant: it said it stopped"
            continue
        fi
        [ "$rc" -eq 130 ] || fail "$variant: ctcss-upload.exe exited with $rc, not 130"
        grep -q "stopped by $name" "$CASE_DIR/err" || fail "$variant: it did not say it stopped"
        grep -q 'ended with its "\$" end mark' "$CASE_DIR/err" ||
            fail "$variant: it did not say the record was ended"
        record_ended "$variant: "
    done <<VARIANTS
logoff - the user's logoff
shutdown --shutdown the system's shutdown
cancelled --cancel -
VARIANTS
    ;;

detached)
    : "${CTCSS_UPLOAD_EXE:?}" "${CTCSS_WITHOUT_HANDLES_EXE:?}"
    rm -rf "$CASE_DIR" && mkdir -p "$CASE_DIR"
    printf 'one\r\ntwo\r\n$' >"$CASE_DIR/quiet.uhf"
    start_probe 1
    rc=0
    wine_run "$CASE_DIR/out" "$CASE_DIR/err" "$CTCSS_WITHOUT_HANDLES_EXE" \
        "$(winpath "$CTCSS_UPLOAD_EXE")" --port "$PORT" "$(winpath "$CASE_DIR/quiet.uhf")" ||
        rc=$?
    probe_rc=0
    stop_probe || probe_rc=$?
    show "$CASE_DIR/err"
    show "$CASE_DIR/probe.out"
    [ "$rc" -eq 0 ] || fail "ctcss-upload.exe exited with $rc"
    [ "$probe_rc" -eq 0 ] || fail "the simulated coder saw no close mark"
    [ "$(cat "$CASE_DIR/received.bin")" = '>onetwo$#' ] ||
        fail "the coder received $(od -c "$CASE_DIR/received.bin" | head -5)"
    ;;

cleanup)
    "$CTCSS_WINETEST" clean --prefix "$PREFIX"
    rm -f "$LINK" "$STALLED_LINK"
    ;;

*)
    echo "usage: e2e.sh setup|upload|missing|refused|list|serial|stalled|vanish|driver|line|console|session|detached|cleanup" >&2
    exit 2
    ;;
esac
