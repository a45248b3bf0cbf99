#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks an install of the current build tree, without rebuilding it.
#   check_install.sh tree BUILD_DIR VERSION PROGRAMS CMAKE CPACK
#     cmake --install into a scratch prefix: the file list, the icons, the desktop entry,
#     --version and --help of every program against its manual page.
#   check_install.sh deb  BUILD_DIR VERSION PROGRAMS CMAKE CPACK
#     cpack -G DEB into a scratch directory: the control fields and the file list.
# Both check the sample data files, the AppStream metadata and the copyright file they hold.
# PROGRAMS is a comma-separated list of the programs this build makes.
# Exit status: 0 passed, 1 failed, 77 skipped (a tool the check needs is missing).
set -eu

if [ $# -ne 6 ]; then
  echo "usage: $0 tree|deb BUILD_DIR VERSION PROGRAMS CMAKE CPACK" >&2
  exit 2
fi
mode=$1
build=$2
version=$3
programs=$(echo "$4" | tr ',' ' ')
cmake=$5
cpack=$6

# The window's program needs a Qt platform even for --help; this one needs no display.
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QT_QPA_PLATFORM

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
missing_tools=""

tmp=$(mktemp -d "${TMPDIR:-/tmp}/ctcss-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM

icon_sizes="16 32 48 64 128 256"
# The sample data files and the start mark each one's upload begins with.
samples="sample-repeaters.vhf:< sample-repeaters.uhf:> sample-repeaters.rhx:[ sample-repeaters.dvs:]"
# The AppStream file is named after its ID, which the build makes of the project's host.
set -- "$build"/metainfo/*.metainfo.xml
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "FAIL: expected one AppStream file in $build/metainfo, found: $*" >&2
  exit 1
fi
metainfo=$(basename "$1")
man_suffix=.1.gz
command -v gzip >/dev/null 2>&1 || man_suffix=.1

# Every file the install puts under its prefix, and nothing else.
expected_files() {
  for p in $programs; do
    echo "bin/$p"
    echo "share/man/man1/$p$man_suffix"
  done
  case " $programs " in
  *" ctcss-coder "*) echo "share/man/hu/man1/ctcss-coder$man_suffix" ;;
  esac
  echo share/applications/ctcss-coder.desktop
  echo "share/metainfo/$metainfo"
  for s in $icon_sizes; do
    echo "share/icons/hicolor/${s}x${s}/apps/ctcss-coder.png"
  done
  for pair in $samples; do
    echo "share/ctcss-coder/samples/${pair%%:*}"
  done
  echo share/doc/ctcss-coder/README.md
  echo share/doc/ctcss-coder/using.md
  echo share/doc/ctcss-coder/copyright
  echo "share/doc/ctcss-coder/changelog${man_suffix#.1}"
  for f in utmutato.html main-window.png windows-main-window.png windows-info-window.png \
    windows-missing-port-hu.png missing-port-hu.png windows-demo.png demo.png; do
    echo "share/doc/ctcss-coder/$f"
  done
}

# The value of KEY in GROUP of a desktop entry, or empty.
desktop_key() { # file group key
  awk -v group="[$2]" -v key="$3" '
    /^\[/ { in_group = ($0 == group) }
    in_group && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$1"
}

# The desktop entry: valid, and naming an installed program and icon, also in its demo action.
check_desktop() { # prefix
  desktop=$1/share/applications/ctcss-coder.desktop
  [ -f "$desktop" ] || return 0
  if command -v desktop-file-validate >/dev/null 2>&1; then
    if ! desktop-file-validate "$desktop" >"$tmp/validate" 2>&1; then
      fail "desktop-file-validate rejects $desktop:"
      cat "$tmp/validate" >&2
    fi
  else
    missing_tools="$missing_tools desktop-file-validate"
  fi
  exec_line=$(desktop_key "$desktop" "Desktop Entry" Exec)
  [ -x "$1/bin/${exec_line%% *}" ] || fail "Exec=$exec_line names no installed program"
  icon_name=$(desktop_key "$desktop" "Desktop Entry" Icon)
  [ -f "$1/share/icons/hicolor/48x48/apps/$icon_name.png" ] ||
    fail "Icon=$icon_name names no installed icon"
  actions=$(desktop_key "$desktop" "Desktop Entry" Actions)
  demo=$(desktop_key "$desktop" "Desktop Action Demo" Exec)
  [ "$actions" = "Demo;" ] || fail "Actions is \"$actions\", expected \"Demo;\""
  [ "$demo" = "ctcss-coder --demo" ] || fail "the Demo action runs \"$demo\""
}

# The sample data files: each loads, and its upload starts with its category's mark and ends
# with the "$" and the close mark.
check_samples() { # prefix
  upload=$1/bin/ctcss-upload
  for pair in $samples; do
    file=$1/share/ctcss-coder/samples/${pair%%:*}
    mark=${pair#*:}
    [ -f "$file" ] || continue
    [ -x "$upload" ] || continue
    if ! "$upload" --dry-run "$file" >"$tmp/bytes" 2>"$tmp/stderr"; then
      fail "ctcss-upload --dry-run $file failed: $(cat "$tmp/stderr")"
      continue
    fi
    first=$(head -c 1 "$tmp/bytes")
    last=$(tail -c 2 "$tmp/bytes")
    size=$(wc -c <"$tmp/bytes")
    [ "$first" = "$mark" ] || fail "$file: the upload starts with \"$first\", expected \"$mark\""
    [ "$last" = '$#' ] || fail "$file: the upload ends with \"$last\", expected \"\$#\""
    [ "$size" -ge 300 ] && [ "$size" -le 1902 ] ||
      fail "$file: $size bytes to send, expected 300 to 1902"
  done
}

# The AppStream metadata: accepted by appstreamcli, filled in, named after its ID and
# launching the installed desktop entry.
check_metainfo() { # prefix
  file=$1/share/metainfo/$metainfo
  [ -f "$file" ] || return 0
  grep -q '@[A-Z_]*@' "$file" && fail "$file: a @NAME@ was not filled in"
  id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$file")
  [ "$id.metainfo.xml" = "$metainfo" ] || fail "$file: the ID \"$id\" does not match the file name"
  launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$file")
  [ -f "$1/share/applications/$launchable" ] ||
    fail "$file: launchable \"$launchable\" names no installed desktop entry"
  grep -q '<project_license>GPL-3.0-or-later</project_license>' "$file" ||
    fail "$file: the project licence is not GPL-3.0-or-later"
  if command -v appstreamcli >/dev/null 2>&1; then
    if ! appstreamcli validate --no-net "$file" >"$tmp/appstream" 2>&1; then
      fail "appstreamcli rejects $file:"
      cat "$tmp/appstream" >&2
    fi
    # The tree as a software centre reads it: the metadata with its desktop entry.
    if ! appstreamcli validate-tree --no-net "$1" >"$tmp/appstream" 2>&1; then
      fail "appstreamcli rejects the tree under $1:"
      cat "$tmp/appstream" >&2
    elif ! grep -qF "$metainfo" "$tmp/appstream"; then
      fail "appstreamcli validate-tree did not find $metainfo under $1"
    fi
  else
    missing_tools="$missing_tools appstreamcli"
  fi
}

# The copyright file in Debian's machine-readable form: the format line, a Files paragraph
# with its copyright and licence, and the text of every licence named.
check_copyright() { # prefix
  file=$1/share/doc/ctcss-coder/copyright
  [ -f "$file" ] || return 0
  awk '
    BEGIN { RS = ""; FS = "\n" }
    NR == 1 && $1 != "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" {
      print "the first line is not the format line of the copyright format 1.0"
    }
    {
      files = ""; copyright = 0; license = ""; text = 0
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^Files: /) files = substr($i, 8)
        else if ($i ~ /^Copyright: /) copyright = 1
        else if ($i ~ /^License: /) license = substr($i, 10)
        else if (license != "" && $i ~ /^ /) text = 1
      }
      if (files != "") {
        if (!copyright) print "Files: " files " has no Copyright field"
        if (license == "") print "Files: " files " has no License field"
        else used[license] = 1
        if (files == "*") all = license
      }
      if (license != "" && text) defined[license] = 1
    }
    END {
      if (all != "GPL-3+") print "Files: * is under \"" all "\", expected GPL-3+"
      for (l in used) if (!(l in defined)) print "the text of licence " l " is missing"
    }' "$file" >"$tmp/copyright"
  grep -q 'either version 3 of the License, or' "$file" ||
    echo "the notice does not name version 3 or later" >>"$tmp/copyright"
  grep -q '/usr/share/common-licenses/GPL-3' "$file" ||
    echo "the notice does not point to /usr/share/common-licenses/GPL-3" >>"$tmp/copyright"
  if [ -s "$tmp/copyright" ]; then
    fail "$file:"
    cat "$tmp/copyright" >&2
  fi
}

# What the tree and the package have in common, under the prefix they install to.
check_shared() { # prefix
  check_desktop "$1"
  check_samples "$1"
  check_metainfo "$1"
  check_copyright "$1"
}

compare_lists() { # what expected actual
  if ! diff -u "$2" "$3" >"$tmp/diff"; then
    fail "$1 differ from the expected list (- missing, + unexpected):"
    sed -n '3,$p' "$tmp/diff" >&2
  fi
}

# Width x height from a PNG's header; empty if the file is not a PNG.
png_size() {
  od -An -tu1 -N24 "$1" | tr -s ' \n' '  ' | awk '
    $1 == 137 && $2 == 80 && $3 == 78 && $4 == 71 {
      print ($17 * 16777216 + $18 * 65536 + $19 * 256 + $20) "x" \
            ($21 * 16777216 + $22 * 65536 + $23 * 256 + $24)
    }'
}

# The long options a program's --help lists (lines that begin with an option).
help_options() {
  grep -E '^[[:space:]]+-' | grep -oE -- '--[a-z][a-z-]*' | grep -vx -- '--help-all' |
    LC_ALL=C sort -u
}

# The long options the OPTIONS section of a manual page describes (the tag lines).
man_options() {
  sed 's/\\-/-/g' | awk '
    /^\.SH/ { section = $2 }
    (section == "OPTIONS" || section == "KAPCSOL\\[u00D3]K") && tag { print }
    { tag = ($1 == ".TP") }' | grep -oE -- '--[a-z][a-z-]*' | LC_ALL=C sort -u
}

check_tree() {
  prefix=$tmp/usr
  if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log" >&2
    fail "cmake --install $build --prefix $prefix failed"
    return
  fi
  expected_files | LC_ALL=C sort >"$tmp/expected"
  (cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$tmp/actual"
  compare_lists "installed files" "$tmp/expected" "$tmp/actual"

  for s in $icon_sizes; do
    icon=$prefix/share/icons/hicolor/${s}x${s}/apps/ctcss-coder.png
    [ -f "$icon" ] || continue
    size=$(png_size "$icon")
    [ "$size" = "${s}x${s}" ] || fail "$icon is ${size:-not a PNG}, expected ${s}x${s}"
  done

  check_shared "$prefix"

  for p in $programs; do
    bin=$prefix/bin/$p
    [ -x "$bin" ] || continue
    # Only standard output: Qt may warn on standard error about the session it runs in.
    if out=$("$bin" --version 2>"$tmp/stderr"); then
      [ "$out" = "$p $version" ] || fail "$p --version printed \"$out\", expected \"$p $version\""
    else
      fail "$p --version failed: $(cat "$tmp/stderr")"
    fi
    if ! "$bin" --help >"$tmp/help" 2>"$tmp/stderr"; then
      fail "$p --help failed:"
      cat "$tmp/stderr" >&2
      continue
    fi

    pages=$prefix/share/man/man1/$p$man_suffix
    [ "$p" = ctcss-coder ] && pages="$pages $prefix/share/man/hu/man1/$p$man_suffix"
    for page in $pages; do
      check_page
    done
  done
}

# One manual page of program $p: its version filled in, the options of --help ($tmp/help) in
# its options section, and nothing groff warns about.
check_page() {
  [ -f "$page" ] || return 0
  case $page in
  *.gz) gzip -dc "$page" >"$tmp/page" ;;
  *) cp "$page" "$tmp/page" ;;
  esac
  grep -q '@PROJECT_VERSION@' "$tmp/page" && fail "$page: the version was not filled in"
  grep -q "^\.TH .*\"ctcss-coder $version\"" "$tmp/page" ||
    fail "$page: the title line does not carry version $version"
  help_options <"$tmp/help" >"$tmp/help-options"
  man_options <"$tmp/page" >"$tmp/man-options"
  compare_lists "$p: options in the manual page (+) and in --help (-)" \
    "$tmp/help-options" "$tmp/man-options"
  if command -v groff >/dev/null 2>&1; then
    groff -man -Tutf8 -ww -z "$tmp/page" >"$tmp/groff" 2>&1 || true
    if [ -s "$tmp/groff" ]; then
      fail "groff warns about $page:"
      cat "$tmp/groff" >&2
    fi
  else
    missing_tools="$missing_tools groff"
  fi
}

# Value of one control field, or empty.
field() { dpkg-deb -f "$deb" "$1" 2>/dev/null || true; }

check_deb() {
  if ! command -v dpkg-deb >/dev/null 2>&1; then
    echo "SKIP: dpkg-deb not found"
    exit 77
  fi
  if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    fail "cpack -G DEB failed"
    return
  fi
  set -- "$tmp"/*.deb
  if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    fail "cpack made $# packages, expected one: $*"
    return
  fi
  deb=$1
  dpkg-deb -I "$deb"

  arch=$(field Architecture)
  [ "$(basename "$deb")" = "ctcss-coder_${version}_$arch.deb" ] ||
    fail "package file is $(basename "$deb"), expected ctcss-coder_${version}_$arch.deb"
  if command -v dpkg >/dev/null 2>&1; then
    [ "$arch" = "$(dpkg --print-architecture)" ] ||
      fail "Architecture is \"$arch\", expected $(dpkg --print-architecture)"
  fi
  for pair in "Package=ctcss-coder" "Version=$version" \
    "Section=hamradio"; do
    name=${pair%%=*}
    want=${pair#*=}
    got=$(field "$name")
    [ "$got" = "$want" ] || fail "$name is \"$got\", expected \"$want\""
  done
  [ -n "$(field Description)" ] || fail "the package has no Description"
  field Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<> ]+>$' ||
    fail "Maintainer is \"$(field Maintainer)\", expected \"Name <address>\""

  field Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | LC_ALL=C sort -u >"$tmp/depends"
  for dep in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 qt6-qpa-plugins \
    qt6-translations-l10n fonts-liberation fonts-dejavu-core; do
    grep -qx "$dep" "$tmp/depends" || fail "Depends lacks $dep: $(field Depends)"
  done

  dpkg-deb -c "$deb" >"$tmp/contents"
  expected_files | sed 's|^|usr/|' | LC_ALL=C sort >"$tmp/expected"
  awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$tmp/contents" | LC_ALL=C sort \
    >"$tmp/actual"
  compare_lists "files in the package" "$tmp/expected" "$tmp/actual"
  awk '$2 != "root/root" { print "  " $0 }' "$tmp/contents" >"$tmp/owners"
  [ ! -s "$tmp/owners" ] || { fail "entries not owned by root/root:"; cat "$tmp/owners" >&2; }
  for p in $programs; do
    grep -Eq "^-rwxr-xr-x .* \./usr/bin/$p\$" "$tmp/contents" ||
      fail "usr/bin/$p is not in the package as an executable (rwxr-xr-x)"
  done
  awk '$1 !~ /^d/ && $6 ~ /\/share\// && $1 != "-rw-r--r--" { print "  " $0 }' "$tmp/contents" \
    >"$tmp/modes"
  [ ! -s "$tmp/modes" ] || { fail "data files not rw-r--r--:"; cat "$tmp/modes" >&2; }

  dpkg-deb -x "$deb" "$tmp/root"
  check_shared "$tmp/root/usr"

  # Debian's own judgement of the package: no error and no warning.
  if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on error,warning "$deb" >"$tmp/lintian" 2>&1 ||
      { fail "lintian finds fault with the package:"; cat "$tmp/lintian" >&2; }
  else
    missing_tools="$missing_tools lintian"
  fi
}

case $mode in
tree) check_tree ;;
deb) check_deb ;;
*)
  echo "unknown mode \"$mode\"" >&2
  exit 2
  ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
if [ -n "$missing_tools" ]; then
  echo "SKIP: passed what could be checked; not installed:$missing_tools"
  exit 77
fi
echo "PASS"
