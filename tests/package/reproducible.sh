#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The package is reproducible: built twice from clean copies of the source in two folders at
# different paths, one under umask 022 and one under 002, both builds give the same bytes, the
# -dbgsym package included. The builds skip the test suite (nocheck) and use ccache; each build
# has a fixed folder of its own, so a cached object never stands in for the other build's.
# Prints how long each build took.
#   tests/package/reproducible.sh [--against KEPT]
# --against takes the first build from KEPT, where tests/package/package_check.sh --keep KEPT
# left it (built with the tests, which must not change a byte either), and builds only the second.
set -euo pipefail
against=
case ${1:-} in
  --against) against=$(realpath "${2:?--against needs a folder}") ;;
  "") ;;
  *) echo "usage: $0 [--against KEPT]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/../.."
. scripts/lib/deb.sh
fail() { echo "FAIL: $*" >&2; exit 1; }
export DEB_BUILD_PACKAGE_CCACHE_DIR=${DEB_BUILD_PACKAGE_CCACHE_DIR:-/var/tmp/qnmview-package-ccache}
top=${QNM_REPRODUCIBLE_DIR:-/var/tmp/qnmview-reproducible}
rm -rf "$top"
mkdir -p "$top/second/build/with/a/longer/path"
chmod -R 755 "$top"
first=$top/a
second=$top/second/build/with/a/longer/path/b
builds=("$first 022" "$second 002")
if [ -n "$against" ]; then
  read -r first_folder first_mask <"$against/deb-build" || fail "$against holds no kept build"
  [ "$first_folder" != "$second" ] || fail "the kept build was made in $second itself"
  [ "$first_mask" != 002 ] || fail "the kept build was made under umask 002, as the second is"
  echo "# the first build: kept from $first_folder (umask $first_mask)"
  first=$against
  builds=("$second 002")
fi
for build in "${builds[@]}"; do
  read -r folder mask <<<"$build"
  start=$SECONDS
  deb_build "$folder" "$mask" nocheck >"$top/$(basename "$folder").log" 2>&1 ||
    fail "dpkg-buildpackage in $folder: $(tail -n 40 "$top/$(basename "$folder").log")"
  echo "# time: the build in $folder (umask $mask) took $((SECONDS - start)) s"
done
count=0
for deb in "$first"/*.deb; do
  other=$second/$(basename "$deb")
  [ -f "$other" ] || fail "the second build made no $(basename "$deb")"
  if ! cmp "$deb" "$other"; then
    command -v diffoscope >/dev/null && diffoscope "$deb" "$other" | head -n 200
    fail "$(basename "$deb") differs between the two builds"
  fi
  echo "same bytes: $(basename "$deb") ($(sha256sum <"$deb" | cut -c1-16))"
  count=$((count + 1))
done
[ "$count" -eq 2 ] || fail "expected the package and its -dbgsym, found $count .deb files"
rm -rf "$top"
echo "PASS"
