#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package from end to end, on the machine it runs on: builds it with the package
# preset, runs lintian (no errors, no warnings), installs it with apt-get, uses the installed
# programs, file type and thumbnailer, then purges it and checks that nothing of it is left.
# Needs root (CI runs as root); skips, saying so, otherwise.
#   tests/package/package_check.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the package check installs and removes a package, which needs root"
  exit 0
fi
if dpkg-query -W -f='${Status}' qnmview 2>/dev/null | grep -q "ok installed"; then
  fail "a qnmview package is installed already; this check would remove it (apt-get purge qnmview)"
fi

work=$(mktemp -d)
installed=false
cleanup() {
  if $installed; then apt-get purge -y -qq qnmview >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "# build the package"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset package >/dev/null
cmake --build --preset package
rm -f build-package/qnmview_*.deb
cpack --preset package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt)
arch=$(dpkg --print-architecture)
deb=build-package/qnmview_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $deb; built: $(ls build-package/*.deb)"

echo "# lintian: no errors and no warnings"
# Left at the "info" level, not warnings: ".comment" kept by strip, and fortify on qnmview
# (its calls are all ones the compiler checked or cannot fortify).
lintian --fail-on error,warning "$deb" 2>"$work/lintian.err" |
  tee "$work/lintian.out" || fail "lintian: $(cat "$work/lintian.out" "$work/lintian.err")"

echo "# the package's contents"
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/files"
for f in /usr/bin/qnmview /usr/bin/qnm-thumbnailer /usr/bin/qnm-convert \
  /usr/share/man/man1/qnmview.1.gz /usr/share/man/man1/qnm-thumbnailer.1.gz \
  /usr/share/man/man1/qnm-convert.1.gz /usr/share/doc/qnmview/copyright \
  /usr/share/doc/qnmview/changelog.gz /usr/share/mime/packages/io.github.qnmview.QnmView.xml \
  /usr/share/applications/io.github.qnmview.QnmView.desktop \
  /usr/share/metainfo/io.github.qnmview.QnmView.metainfo.xml \
  /usr/share/thumbnailers/qnm-thumbnailer.thumbnailer; do
  grep -qx "$f" "$work/files" || fail "$f is not in the package"
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "Depends lacks the Qt libraries: $(dpkg-deb -f "$deb" Depends)"
# The man pages must be compressed to the maximum, with no name or time stamp (reproducible).
dpkg-deb -x "$deb" "$work/root"
for page in "$work"/root/usr/share/man/man1/*.gz; do
  [ "$(gzip -9nc <(gzip -dc "$page") | cmp - "$page" && echo same)" = same ] ||
    fail "$(basename "$page") is not compressed with gzip -9n"
done
[ -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm')" ] ||
  fail "the package has maintainer scripts"

echo "# install it"
apt-get install -y -qq "./$deb" >"$work/apt.log" 2>&1 || fail "apt-get install: $(cat "$work/apt.log")"
installed=true
[ "$(/usr/bin/qnmview --version)" = "qnmview $version" ] || fail "qnmview --version: $(/usr/bin/qnmview --version)"
/usr/bin/qnmview --help | grep -q '^Usage: qnmview' || fail "qnmview --help"
[ "$(/usr/bin/qnm-convert --version)" = "qnm-convert $version" ] ||
  fail "qnm-convert --version: $(/usr/bin/qnm-convert --version)"
for page in qnmview qnm-thumbnailer qnm-convert; do
  man -w "$page" >/dev/null || fail "man finds no page for $page"
done

echo "# the installed file type and thumbnailer"
# Two 4 x 2 frames: red, then dark blue.
build-package/tools/qnm-make-demo --fill ff0000,000080 "$work/film.qnm" 4 2 2
cp "$work/film.qnm" "$work/no-extension"
query() { env -u XDG_DATA_DIRS -u XDG_DATA_HOME -u DISPLAY -u XDG_CURRENT_DESKTOP xdg-mime query filetype "$1"; }
[ "$(query "$work/film.qnm")" = video/x-qnm ] || fail "xdg-mime says $(query "$work/film.qnm") for film.qnm"
[ "$(query "$work/no-extension")" = video/x-qnm ] || fail "the magic alone gives $(query "$work/no-extension")"
exec_line=$(sed -n 's/^Exec=//p' /usr/share/thumbnailers/qnm-thumbnailer.thumbnailer)
thumb=${exec_line//%s/64}
thumb=${thumb//%i/$work/film.qnm}
thumb=${thumb//%o/$work/film.png}
(cd / && env -u DISPLAY PATH=/usr/bin:/bin $thumb) || fail "the installed thumbnailer failed: $thumb"
[ "$(identify -format '%wx%h %[pixel:p{0,0}]' "$work/film.png")" = "64x32 srgb(255,0,0)" ] ||
  fail "the thumbnail is $(identify -format '%wx%h %[pixel:p{0,0}]' "$work/film.png")"

echo "# purge it: nothing of it is left"
dpkg -L qnmview | sort >"$work/installed"
apt-get purge -y -qq qnmview >"$work/apt.log" 2>&1 || fail "apt-get purge: $(cat "$work/apt.log")"
installed=false
dpkg-query -W -f='${Status}' qnmview 2>/dev/null | grep -q "installed" && fail "qnmview is still installed"
while read -r path; do
  [ -d "$path" ] && continue # directories are shared with other packages
  [ -e "$path" ] && fail "$path is left after purge"
done <"$work/installed"
[ -z "$(find /usr/share/doc/qnmview /usr/share/man/man1/qnm*.gz 2>/dev/null)" ] || fail "files of qnmview left"
[ "$(query "$work/film.qnm")" != video/x-qnm ] || fail "the MIME database still knows video/x-qnm"
echo "PASS"
