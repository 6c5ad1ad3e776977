#!/usr/bin/env bash
# Puts "SPDX-License-Identifier: MIT" at the top of every source file that git knows (after a
# "#!" line), in the file's comment style:   scripts/spdx.sh
# With --check, changes nothing and lists the files that lack it (exit 1 when there are any).
set -euo pipefail
cd "$(dirname "$0")/.."
tag="SPDX-License-Identifier: MIT"
check=false
[ "${1:-}" = --check ] && check=true
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "SKIP: not a git checkout, so there is no list of source files"
  exit 77
fi

comment_for() { # path -> comment leader, or nothing for files that are not source
  case $1 in
    *.cpp | *.h | *.inc | *.h.in | *.cpp.in) echo "//" ;;
    *.sh | *.py | *.cmake | */CMakeLists.txt | CMakeLists.txt | .ci/run) echo "#" ;;
    *.1.in) echo '.\"' ;;
  esac
}

missing=0
while IFS= read -r -d '' file; do
  leader=$(comment_for "$file")
  [ -n "$leader" ] || continue
  head -n 3 "$file" | grep -qF "$tag" && continue
  if $check; then
    echo "$file"
    missing=$((missing + 1))
    continue
  fi
  line="${leader//\\/\\\\} $tag" # sed's a and i commands take a backslash as an escape
  if head -n 1 "$file" | grep -q '^#!'; then
    sed -i "1a $line" "$file"
  else
    sed -i "1i $line" "$file"
  fi
done < <(git ls-files -z)
if $check && [ "$missing" -gt 0 ]; then
  echo "$missing files lack \"$tag\" at the top: run scripts/spdx.sh" >&2
  exit 1
fi
