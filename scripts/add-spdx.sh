#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence's SPDX line at the top of every source file of the tree that lacks it:
#   // SPDX-License-Identifier: GPL-3.0-or-later   C++ sources and headers
#   # SPDX-License-Identifier: GPL-3.0-or-later    CMake files, shell and Python scripts
# after a "#!" line and a Python encoding line where there is one. A file that names an
# SPDX licence in its first lines is left alone, so running it again changes nothing. Data,
# pictures, designer forms, manual pages and documents are not touched. The files are those
# scripts/tree_files.py finds (no git needed: build trees and what .gitignore excludes are
# left out); PYTHON names the interpreter that runs it (default: python3).
#   scripts/add-spdx.sh           add the line where it is missing, and list those files
#   scripts/add-spdx.sh --check   only list the files that lack it; exit status 1 if any do
set -eu

licence=GPL-3.0-or-later
check=0
case ${1:-} in
"") ;;
--check) check=1 ;;
*)
  echo "usage: $0 [--check]" >&2
  exit 2
  ;;
esac

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

# The comment that starts the line in FILE, or nothing when it is not a source file.
comment_of() {
  case $1 in
  *.cpp | *.cc | *.cxx | *.c | *.h | *.hpp | *.hh | *.h.in | *.rc) echo "//" ;;
  CMakeLists.txt | */CMakeLists.txt | *.cmake | *.cmake.in | *.sh | *.py) echo "#" ;;
  *)
    # Scripts without an extension (.ci/run) are known by their "#!" line.
    if head -n 1 "$1" | grep -Eq '^#!.*(/|env )(ba|da)?sh([[:space:]]|$)|^#!.*python'; then
      echo "#"
    fi
    ;;
  esac
}

tmp=$(mktemp "${TMPDIR:-/tmp}/add-spdx.XXXXXX")
trap 'rm -f "$tmp" "$tmp.list" "$tmp.files"' EXIT

# The list is read whole first: a walk that fails stops the script here, not with an empty list.
"${PYTHON:-python3}" scripts/tree_files.py "$top" >"$tmp.files"
grep -qx 'scripts/add-spdx.sh' "$tmp.files" || {
  echo "$0: the walk of $top did not find this script; is it the source tree?" >&2
  exit 2
}

cr=$(printf '\r')
while IFS= read -r file; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  comment=$(comment_of "$file")
  [ -n "$comment" ] || continue
  if head -n 5 "$file" | grep -q 'SPDX-License-Identifier:'; then
    continue
  fi
  echo "$file"
  [ "$check" -eq 0 ] || continue

  # Lines that must stay first: a "#!" line, then a Python encoding declaration.
  keep=0
  if [ "$comment" = "#" ]; then
    if head -n 1 "$file" | grep -q '^#!'; then
      keep=1
    fi
    if sed -n "$((keep + 1))p" "$file" | grep -Eq '^#.*coding[:=]'; then
      keep=$((keep + 1))
    fi
  fi
  # A file with CR LF line ends gets a CR LF line.
  end=""
  if head -n 1 "$file" | grep -q "$cr\$"; then
    end=$cr
  fi
  {
    [ "$keep" -eq 0 ] || head -n "$keep" "$file"
    printf '%s SPDX-License-Identifier: %s%s\n' "$comment" "$licence" "$end"
    tail -n +"$((keep + 1))" "$file"
  } >"$tmp"
  # Written over the file, not moved onto it: its mode and owner stay.
  cat "$tmp" >"$file"
done <"$tmp.files" >"$tmp.list"

cat "$tmp.list"
if [ "$check" -eq 1 ] && [ -s "$tmp.list" ]; then
  exit 1
fi
