#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package from end to end: dpkg-buildpackage -us -uc -b on a clean copy of the source
# (as nobody and without network when run as root; the test suite runs inside the build), lintian
# --pedantic with no errors and no warnings, the package's contents, then, as root: install it
# with apt-get, run debian/tests (autopkgtest's checks) against the installed package, purge it
# and check that nothing of it is left. Prints how long each step took.
#   tests/package/package_check.sh [--keep FOLDER]
# As another user it builds and checks the package and exits 77 before installing it. --keep
# copies the packages built to FOLDER, for tests/package/reproducible.sh --against FOLDER.
set -euo pipefail
keep=
case ${1:-} in
  --keep) keep=$(realpath -m "${2:?--keep needs a folder}") ;;
  "") ;;
  *) echo "usage: $0 [--keep FOLDER]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/../.."
. scripts/lib/deb.sh
fail() { echo "FAIL: $*" >&2; exit 1; }
step_start=$SECONDS
timing() { echo "# time: $1 took $((SECONDS - step_start)) s"; step_start=$SECONDS; }

root=false
[ "$(id -u)" -eq 0 ] && root=true
if $root && dpkg-query -W -f='${Status}' qnmview 2>/dev/null | grep -q "ok installed"; then
  fail "a qnmview package is installed already; this check would remove it (apt-get purge qnmview)"
fi

# A fixed folder, so that the compiler cache (keyed by the build's path too) serves the next run.
work=/var/tmp/qnmview-package-check
rm -rf "$work"
mkdir -p -m 755 "$work" # the build runs as nobody in a folder inside
installed=false
cleanup() {
  if $installed; then apt-get purge -y -qq qnmview >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "# build the package, its tests included"
export DEB_BUILD_PACKAGE_CCACHE_DIR=${DEB_BUILD_PACKAGE_CCACHE_DIR:-/var/tmp/qnmview-package-ccache}
deb_build "$work/build" 022 >"$work/build.log" 2>&1 ||
  fail "dpkg-buildpackage: $(grep -E '(^|: )FAIL|\*\*\*Failed' "$work/build.log" | head -n 20; tail -n 30 "$work/build.log")"
grep -E '^(100% tests passed|[0-9]+% tests passed)' "$work/build.log" || fail "the build ran no tests"
timing "dpkg-buildpackage (with the tests)"
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
arch=$(dpkg --print-architecture)
deb=$work/build/qnmview_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $deb; built: $(ls "$work"/build/*.deb)"
[ -f "$work/build/qnmview-dbgsym_${version}_${arch}.deb" ] || fail "no -dbgsym package"

echo "# lintian --pedantic: no errors and no warnings"
lintian --pedantic --fail-on error,warning "$work/build/qnmview_${version}_${arch}.changes" \
  2>"$work/lintian.err" | tee "$work/lintian.out" ||
  fail "lintian: $(cat "$work/lintian.out" "$work/lintian.err")"
timing "lintian"

echo "# the package's contents"
dpkg-deb -c "$deb" | awk '{ print $1, $6 }' | sed 's| \./| /|' >"$work/listing"
awk '{ print $2 }' "$work/listing" | grep -v '/$' | sort >"$work/files"
doc=/usr/share/doc/qnmview
for f in /usr/bin/qnmview /usr/bin/qnm-thumbnailer /usr/bin/qnm-convert \
  /usr/share/man/man1/qnmview.1.gz /usr/share/man/man1/qnm-thumbnailer.1.gz \
  /usr/share/man/man1/qnm-convert.1.gz $doc/copyright $doc/changelog.gz $doc/changelog.Debian.gz \
  /usr/share/mime/packages/io.github.qnmview.QnmView.xml \
  /usr/share/applications/io.github.qnmview.QnmView.desktop \
  /usr/share/metainfo/io.github.qnmview.QnmView.metainfo.xml \
  /usr/share/thumbnailers/qnm-thumbnailer.thumbnailer; do
  grep -qx "$f" "$work/files" || fail "$f is not in the package"
done
bad_dirs=$(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print }' "$work/listing")
[ -z "$bad_dirs" ] || fail "folders not rwxr-xr-x: $bad_dirs"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libqt6widgets6 <<<"$depends" || fail "Depends lacks the Qt libraries: $depends"
grep -q libavcodec <<<"$depends" || fail "Depends lacks FFmpeg's libraries: $depends"
grep -q qt6-wayland <<<"$(dpkg-deb -f "$deb" Depends Recommends)" || fail "qt6-wayland is not recommended"
dpkg-deb -x "$deb" "$work/root"
# The upstream changelog is CHANGELOG.md, the Debian one debian/changelog.
gzip -dc "$work/root$doc/changelog.gz" | cmp - CHANGELOG.md || fail "changelog.gz is not CHANGELOG.md"
gzip -dc "$work/root$doc/changelog.Debian.gz" | grep -q "^qnmview ($version)" || fail "changelog.Debian.gz"
cmp "$work/root$doc/copyright" debian/copyright || fail "the copyright file is not debian/copyright"
# Compressed to the maximum, with no name or time stamp (reproducible).
for page in "$work"/root/usr/share/man/man1/*.gz "$work/root$doc"/*.gz; do
  [ "$(gzip -9nc <(gzip -dc "$page") | cmp - "$page" && echo same)" = same ] ||
    fail "$(basename "$page") is not compressed with gzip -9n"
done
[ -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm')" ] ||
  fail "the package has maintainer scripts"

[ -z "$keep" ] || deb_keep "$work/build" "$keep"

if ! $root; then
  echo "SKIP: installing and removing the package needs root"
  exit 77
fi

echo "# install it and run the autopkgtest checks on it"
apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 || fail "apt-get install: $(cat "$work/apt.log")"
installed=true
timing "apt-get install"
debian/tests/installed-package || fail "debian/tests/installed-package"
tests/e2e/viewer_wayland.sh headless /usr/bin/qnmview || fail "the installed viewer under weston"
timing "the checks of the installed package"

echo "# purge it: nothing of it is left"
query() { env -u XDG_DATA_DIRS -u XDG_DATA_HOME -u DISPLAY -u XDG_CURRENT_DESKTOP xdg-mime query filetype "$1"; }
perl -e 'print "QNM1", pack("l<4", 0, 1, 1, 1), "\x80" x 12' >"$work/film.qnm"
dpkg -L qnmview | sort >"$work/installed"
apt-get purge -y -qq qnmview >"$work/apt.log" 2>&1 || fail "apt-get purge: $(cat "$work/apt.log")"
installed=false
dpkg-query -W -f='${Status}' qnmview 2>/dev/null | grep -q "installed" && fail "qnmview is still installed"
while read -r path; do
  [ -d "$path" ] && continue # directories are shared with other packages
  [ -e "$path" ] && fail "$path is left after purge"
done <"$work/installed"
[ -z "$(find $doc /usr/share/man/man1/qnm*.gz 2>/dev/null)" ] || fail "files of qnmview left"
[ "$(query "$work/film.qnm")" != video/x-qnm ] || fail "the MIME database still knows video/x-qnm"
echo "PASS"
