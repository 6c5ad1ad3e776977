#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# debian/changelog's newest entry is this release: <version>-<n>, dated the release day at 12:00
# UTC (the packages' SOURCE_DATE_EPOCH comes from it), with the maintainer of debian/control.
# Usage: debian_changelog.sh SOURCE_DIR VERSION RELEASE_DATE
set -euo pipefail
source=$1 version=$2 date=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
field() { dpkg-parsechangelog -l "$source/debian/changelog" -S "$1"; }
[[ "$(field Version)" =~ ^${version//./\\.}-[1-9][0-9]*$ ]] ||
  fail "debian/changelog is at $(field Version), the project at $version: add an entry $version-1"
[ "$(field Date)" = "$(date -u -R -d "$date 12:00")" ] ||
  fail "debian/changelog's entry is dated $(field Date), the release $date 12:00 UTC"
[ "$(field Maintainer)" = "$(sed -n 's/^Maintainer: //p' "$source/debian/control")" ] ||
  fail "the entry's maintainer is not debian/control's"
echo "PASS"
