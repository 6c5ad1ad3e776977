# SPDX-License-Identifier: MIT
# Sourced by the package checks: builds the Debian package from a clean copy of this source tree.
#   . scripts/lib/deb.sh
#   deb_build FOLDER [UMASK] [DEB_BUILD_OPTIONS]   # the .deb files end up in FOLDER
#   deb_keep FOLDER KEPT    # copies a build's .deb files to KEPT, with where and how it was made
# The copy holds what git tracks plus new files it does not ignore (every file, build folders
# aside, outside a git checkout), so a build never sees an earlier build's output. As root the
# build runs as the user nobody and without network (a network namespace of its own); as another
# user it runs as that user. dpkg-buildpackage -us -uc -b: binary packages, nothing signed.
# DEB_BUILD_PACKAGE_CCACHE_DIR names a ccache folder for the compiler (nobody's own as root).

deb_source_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

_deb_list_files() {
  if git -C "$deb_source_root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$deb_source_root" ls-files -z --cached --others --exclude-standard |
      (cd "$deb_source_root" && xargs -0 -r ls -d -- 2>/dev/null) # tracked but deleted: left out
  else
    (cd "$deb_source_root" && find . -path './build*' -prune -o -path './obj-*' -prune -o \
      -type f -print | sed 's|^\./||')
  fi
}

deb_build() { # folder [umask] [options]
  local folder=$1 mask=${2:-022} options=${3:-} source runner=() ccache_dir
  source=$folder/qnmview
  mkdir -p "$source"
  _deb_list_files | tar -C "$deb_source_root" -cf - --no-recursion -T - | tar -C "$source" -xf -
  ccache_dir=${DEB_BUILD_PACKAGE_CCACHE_DIR:-}
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$folder"
    if [ -n "$ccache_dir" ]; then mkdir -p "$ccache_dir" && chown nobody:nogroup "$ccache_dir"; fi
    runner=(unshare --net -- runuser -u nobody --)
  fi
  local launcher=()
  if [ -n "$ccache_dir" ] && command -v ccache >/dev/null; then
    launcher=(CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_DIR="$ccache_dir")
  fi
  (
    cd "$source"
    umask "$mask"
    "${runner[@]}" env -u CCACHE_BASEDIR -u CCACHE_NOHASHDIR -u CMAKE_CXX_COMPILER_LAUNCHER \
      -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR HOME="$folder" "${launcher[@]}" \
      DEB_BUILD_OPTIONS="$options${CMAKE_BUILD_PARALLEL_LEVEL:+ parallel=$CMAKE_BUILD_PARALLEL_LEVEL}" \
      dpkg-buildpackage -us -uc -b
  ) || return
  echo "$folder $mask" >"$folder/deb-build"
}

# Keeps a build for a later comparison (tests/package/reproducible.sh --against KEPT), with its
# folder and umask: a comparison is only worth something between builds that differ in both.
deb_keep() { # folder kept
  rm -rf "$2"
  mkdir -p "$2"
  cp "$1"/*.deb "$1/deb-build" "$2/"
}
