#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks of the manual pages.
#   man_check.sh lint PAGE...          each page passes mandoc's and groff's checks, warnings
#                                      included, so a broken page fails the tests
#   man_check.sh keys QNMVIEW PAGE     the page's KEYS section lists exactly the key and mouse
#                                      tables that "qnmview --help" prints: same keys, same
#                                      order, each entry opening with the help's description
#   man_check.sh options PROGRAM PAGE  the page's OPTIONS section names the same long options,
#                                      in the same order, as the "Options:" part of
#                                      "PROGRAM --help"
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }

lint() {
  local page out
  for page in "$@"; do
    out=$(mandoc -T lint -W warning "$page" 2>&1) || fail "mandoc: $out"
    [ -z "$out" ] || fail "mandoc: $out"
    out=$(LC_ALL=C.UTF-8 groff -man -ww -z -K utf8 "$page" 2>&1) || fail "groff: $out"
    [ -z "$out" ] || fail "groff: $out"
    echo "ok $(basename "$page")"
  done
}

# "keys<TAB>description" for each row of the key and mouse tables of --help: the indented lines
# after a line starting with "Keys" or "Mouse", up to the next empty line; two or more spaces
# end the keys.
help_keys() {
  awk '/^(Keys|Mouse)/ { inside = 1; next }
       /^$/ { inside = 0 }
       inside && /^ / { sub(/^ +/, ""); n = match($0, /  +/)
                        if (n) print substr($0, 1, n - 1) "\t" substr($0, n + RLENGTH) }'
}

# The same from the roff source of the KEYS section: ".TP", a ".B keys" line, then the entry's
# first text line.
page_keys() {
  awk '/^\.SH / { inside = ($2 == "KEYS"); next }
       !inside { next }
       /^\.TP/ { want = "keys"; next }
       want == "keys" { sub(/^\.B +/, ""); gsub(/"/, ""); keys = $0; want = "text"; next }
       want == "text" && !/^\./ { print keys "\t" $0; want = "" }' "$1" |
    sed 's/\\-/-/g; s/\\(em/—/g; s/\\e/\\/g'
}

keys() {
  local viewer=$1 page=$2 help want got
  help=$(env -u DISPLAY "$viewer" --help)
  want=$(help_keys <<<"$help")
  [ -n "$want" ] || fail "qnmview --help prints no key table (no \"Keys\" part)"
  got=$(page_keys "$page")
  # Each page entry must open with the help's words; it may say more after them.
  local -a w g
  mapfile -t w <<<"$want"
  mapfile -t g <<<"$got"
  local i
  for ((i = 0; i < ${#w[@]} || i < ${#g[@]}; i++)); do
    local wrow=${w[i]-} grow=${g[i]-}
    local wk=${wrow%%$'\t'*} wd=${wrow#*$'\t'} gk=${grow%%$'\t'*} gd=${grow#*$'\t'}
    [ "$wk" = "$gk" ] || fail "key row $((i + 1)): --help has '$wk', the page's KEYS has '$gk'
--help:
$want
page:
$got"
    [[ "$gd" == "$wd"* ]] || fail "$wk: --help says '$wd', the page says '$gd'"
  done
  echo "ok: ${#w[@]} keys agree"
}

# The long option of each row of --help's "Options:" part (indented lines starting with '-').
help_options() {
  awk '/^Options:/ { inside = 1; next }
       /^$/ { inside = 0 }
       inside && /^  -/ { if (match($0, /--[a-z-]+/)) print substr($0, RSTART, RLENGTH) }'
}

# The same from the tag line after each ".TP" of the page's OPTIONS section.
page_options() {
  awk '/^\.SH / { inside = ($2 == "OPTIONS"); next }
       inside && /^\.TP/ { tag = 1; next }
       inside && tag { tag = 0; gsub(/\\-/, "-")
                       if (match($0, /--[a-z-]+/)) print substr($0, RSTART, RLENGTH) }' "$1"
}

options() {
  local program=$1 page=$2 want got
  want=$("$program" --help | help_options)
  [ -n "$want" ] || fail "$program --help prints no \"Options:\" part"
  got=$(page_options "$page")
  [ "$want" = "$got" ] || fail "the options of --help and of the page's OPTIONS differ:
$(diff <(echo "$want") <(echo "$got") || true)"
  echo "ok: $(wc -l <<<"$want") options agree"
}

case ${1:-} in
  lint) shift; lint "$@" ;;
  keys) shift; keys "$@" ;;
  options) shift; options "$@" ;;
  *) fail "usage: $0 lint PAGE... | keys QNMVIEW PAGE | options PROGRAM PAGE" ;;
esac
