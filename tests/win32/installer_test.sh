#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The installer under Wine: a silent install leaves the programs and the user's guide in
# Program Files, the Start-menu entries of both and the Add/Remove Programs entry with the
# version; the installed ctcss-upload.exe runs; the silent removal named in that entry
# leaves none of them behind.
#
# Environment: CTCSS_WINETEST (tests/win32/winetest.sh), CTCSS_INSTALLER (the setup .exe),
# CTCSS_INSTALLER_DIR (a work folder), CTCSS_INSTALLER_PREFIX (a Wine prefix made by
# winetest.sh, where the program is not installed yet), CTCSS_VERSION.
set -euo pipefail
: "${CTCSS_WINETEST:?}" "${CTCSS_INSTALLER:?}" "${CTCSS_INSTALLER_DIR:?}" "${CTCSS_VERSION:?}"
: "${CTCSS_INSTALLER_PREFIX:?}"

PREFIX="$CTCSS_INSTALLER_PREFIX"
DIR="$PREFIX/drive_c/Program Files/CTCSS - DTMF coder"
LINK="$PREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/CTCSS - DTMF coder.lnk"
GUIDE_LINK="$PREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/CTCSS - DTMF coder útmutató.lnk"
DEMO_LINK="$PREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/CTCSS - DTMF coder – kipróbálás kódoló nélkül.lnk"
KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ctcss-coder'
OUT="$CTCSS_INSTALLER_DIR/out"
ERR="$CTCSS_INSTALLER_DIR/err"

fail() {
    echo "FAIL: $*" >&2
    cat "$OUT" "$ERR" 2>/dev/null >&2 || true
    exit 1
}
wine_run() {
    "$CTCSS_WINETEST" run --prefix "$PREFIX" --timeout 120 --out "$OUT" --err "$ERR" "$@"
}

mkdir -p "$CTCSS_INSTALLER_DIR"
[ ! -e "$DIR" ] || fail "already installed in $PREFIX"

wine_run "$CTCSS_INSTALLER" /S || fail "the silent install failed ($?)"
programs=(ctcss-upload.exe uninstall.exe utmutato.html main-window.png windows-main-window.png
    windows-info-window.png windows-missing-port-hu.png missing-port-hu.png windows-demo.png demo.png
    sample-repeaters.vhf sample-repeaters.uhf sample-repeaters.rhx sample-repeaters.dvs
    ctcss-coder.exe)
[ -f "$LINK" ] || fail "no Start-menu entry"
[ -f "$DEMO_LINK" ] || fail "no Start-menu entry for trying it without the coder"
# The link keeps its arguments in UTF-16.
tr -d '\000' <"$DEMO_LINK" | grep -qa -- '--demo' ||
    fail "the trying-out entry does not start --demo"
for p in "${programs[@]}"; do
    [ -f "$DIR/$p" ] || fail "$p is not installed"
done
[ -f "$GUIDE_LINK" ] || fail "no Start-menu entry for the guide"
grep -qa 'utmutato.html' "$GUIDE_LINK" || fail "the guide's Start-menu entry does not lead to it"

wine_run reg query "$KEY" || fail "no Add/Remove Programs entry"
entry=$(tr -d '\r' <"$OUT")
echo "$entry"
for value in "DisplayName    REG_SZ    CTCSS - DTMF coder" \
    "DisplayVersion    REG_SZ    $CTCSS_VERSION" \
    'UninstallString    REG_SZ    "C:\Program Files\CTCSS - DTMF coder\uninstall.exe"' \
    'QuietUninstallString    REG_SZ    "C:\Program Files\CTCSS - DTMF coder\uninstall.exe" /S' \
    "Publisher    REG_SZ    "; do
    grep -qF "$value" <<<"$entry" || fail "the entry lacks: $value"
done

wine_run 'C:\Program Files\CTCSS - DTMF coder\ctcss-upload.exe' --version ||
    fail "the installed ctcss-upload.exe does not run"
grep -qx "ctcss-upload $CTCSS_VERSION" <(tr -d '\r' <"$OUT") || fail "wrong version"

# The uninstaller copies itself away and runs from there, so it ends before the removal.
wine_run 'C:\Program Files\CTCSS - DTMF coder\uninstall.exe' /S || fail "the silent removal failed"
for _ in $(seq 300); do
    [ -e "$DIR" ] || break
    sleep 0.1
done
[ ! -e "$DIR" ] || fail "the program folder is still there: $(ls "$DIR")"
[ ! -e "$LINK" ] || fail "the Start-menu entry is still there"
[ ! -e "$GUIDE_LINK" ] || fail "the guide's Start-menu entry is still there"
[ ! -e "$DEMO_LINK" ] || fail "the trying-out Start-menu entry is still there"
rc=0
wine_run reg query "$KEY" || rc=$?
[ "$rc" -ne 0 ] || fail "the Add/Remove Programs entry is still there"
echo "installed and removed"
