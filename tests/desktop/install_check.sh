#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch DESTDIR and checks what a desktop would find there: every
# file in its place, valid launcher and AppStream files that agree with each other and with the
# program, and a file type that the shared MIME database recognises by name and by content.
# Usage: install_check.sh BUILD_DIR
set -euo pipefail
build=$1
app=io.github.qnmview.QnmView
type=video/x-qnm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
root=$work/root
share=$root/usr/share

echo "# cmake --install into a DESTDIR puts every file in its place, and nothing else"
# Under a strict umask, which must not reach the installed folders.
(umask 077 && DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log") ||
  fail "$(cat "$work/install.log")"
(cd "$root" && find . -type f -o -type l | sort) >"$work/got"
cat >"$work/want" <<LIST
./usr/bin/qnm-convert
./usr/bin/qnm-thumbnailer
./usr/bin/qnmview
./usr/share/applications/$app.desktop
./usr/share/doc/qnmview/changelog.gz
./usr/share/icons/hicolor/128x128/apps/$app.png
./usr/share/icons/hicolor/scalable/apps/$app.svg
./usr/share/icons/hicolor/scalable/mimetypes/video-x-qnm.svg
./usr/share/man/man1/qnm-convert.1.gz
./usr/share/man/man1/qnm-thumbnailer.1.gz
./usr/share/man/man1/qnmview.1.gz
./usr/share/metainfo/$app.metainfo.xml
./usr/share/mime/packages/$app.xml
./usr/share/thumbnailers/qnm-thumbnailer.thumbnailer
LIST
diff -u "$work/want" "$work/got" || fail "installed files differ from the list above"
grep -q "$root" "$work/install.log" || fail "DESTDIR was not used"
modes=$(cd "$root" && find ./usr -type d ! -perm 0755 -printf '%m %p\n')
[ -z "$modes" ] || fail "folders not 755 after an install under umask 077 (a DESTINATION missing from qnm_install_folders?): $modes"
[ -x "$root/usr/bin/qnmview" ] && [ -x "$root/usr/bin/qnm-thumbnailer" ] && [ -x "$root/usr/bin/qnm-convert" ] || fail "programs not executable"
identify -format '%wx%h' "$share/icons/hicolor/128x128/apps/$app.png" | grep -qx 128x128 ||
  fail "the PNG icon is not 128 x 128"

echo "# the launcher and AppStream files are valid"
desktop-file-validate "$share/applications/$app.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/$app.metainfo.xml" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$root/usr" || fail "appstreamcli validate-tree"

echo "# they agree with each other and with the program"
desktop=$share/applications/$app.desktop
key() { sed -n "s/^$1=//p" "$2"; }
[ "$(key Exec "$desktop")" = "qnmview %f" ] || fail "Exec is $(key Exec "$desktop")"
[ "$(key Icon "$desktop")" = "$app" ] || fail "Icon is $(key Icon "$desktop")"
types="$type;video/x-yuv4mpeg;video/x-raw-yuv;"
[ "$(key MimeType "$desktop")" = "$types" ] || fail "MimeType is $(key MimeType "$desktop")"
[ "$(key Categories "$desktop")" = "Graphics;Viewer;" ] || fail "Categories"
thumbnailer=$share/thumbnailers/qnm-thumbnailer.thumbnailer
[ "$(key MimeType "$thumbnailer")" = "$types" ] || fail "the thumbnailer's MimeType"
[ "$(key Exec "$thumbnailer")" = "qnm-thumbnailer -s %s %i %o" ] || fail "the thumbnailer's Exec"
metainfo=$share/metainfo/$app.metainfo.xml
grep -q "<id>$app</id>" "$metainfo" || fail "AppStream id"
grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" || fail "launchable"
grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "AppStream mediatype"
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "AppStream project_license"
grep -q "<mime-type type=\"$type\">" "$share/mime/packages/$app.xml" || fail "MIME type name"
version=$("$root/usr/bin/qnmview" --version | sed 's/^qnmview //')
grep -q "<release version=\"$version\"" "$metainfo" || fail "no AppStream release for version $version"
for page in qnmview qnm-thumbnailer qnm-convert; do
  gzip -dc "$share/man/man1/$page.1.gz" | grep -q "^\.TH .* \"qnmview $version\"" ||
    fail "the manual page $page(1) is not for version $version"
done
# The pages name the files where this build installs them, under its configured prefix.
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
gzip -dc "$share/man/man1/qnmview.1.gz" | grep -qxF ".I $prefix/share/applications/$app.desktop" ||
  fail "qnmview(1) does not name the desktop entry under $prefix"
gzip -dc "$share/man/man1/qnm-thumbnailer.1.gz" |
  grep -qxF ".I $prefix/share/thumbnailers/qnm\-thumbnailer.thumbnailer" ||
  fail "qnm-thumbnailer(1) does not name its entry under $prefix"

echo "# the shared MIME database knows the type by name and by its magic"
update-mime-database "$share/mime" 2>"$work/mime.log" || fail "update-mime-database: $(cat "$work/mime.log")"
"$build/tools/qnm-make-demo" --fill 808080 "$work/frame.qnm" 2 2 1
cp "$work/frame.qnm" "$work/no extension"
printf 'QNM2 looks close but is not one' >"$work/other"
query() { env -u DISPLAY -u XDG_CURRENT_DESKTOP XDG_DATA_DIRS="$share:/usr/share" \
  XDG_DATA_HOME="$work/empty" xdg-mime query filetype "$1"; }
[ "$(query "$work/frame.qnm")" = "$type" ] || fail "frame.qnm is $(query "$work/frame.qnm")"
[ "$(query "$work/no extension")" = "$type" ] || fail "the magic alone gives $(query "$work/no extension")"
[ "$(query "$work/other")" != "$type" ] || fail "a file without the magic is taken for $type"
# Y4M by name and by its magic, raw YUV by name (it has no magic); types of our own only where
# shared-mime-info has none.
printf 'YUV4MPEG2 W2 H2 F25:1\nFRAME\n' >"$work/clip.y4m"
cp "$work/clip.y4m" "$work/y4m without extension"
printf '\x10\x10\x10\x10\x80\x80' >"$work/frame_2x2.yuv"
[ "$(query "$work/clip.y4m")" = video/x-yuv4mpeg ] || fail "clip.y4m is $(query "$work/clip.y4m")"
[ "$(query "$work/y4m without extension")" = video/x-yuv4mpeg ] || fail "the Y4M magic alone gives $(query "$work/y4m without extension")"
[ "$(query "$work/frame_2x2.yuv")" = video/x-raw-yuv ] || fail "frame_2x2.yuv is $(query "$work/frame_2x2.yuv")"
for own in video/x-yuv4mpeg video/x-raw-yuv; do
  ! grep -q "type=\"$own\"" /usr/share/mime/packages/freedesktop.org.xml ||
    fail "shared-mime-info now has $own: drop ours"
done
echo "PASS"
