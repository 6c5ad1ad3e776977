#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the fuzzer's seed corpus, valid and broken animation files, into a folder:
#   scripts/fuzz-seeds.sh OUTDIR QNM_MAKE_DEMO
# The second header word is free for the fuzz target: it picks picture sizes (bits 0-5), whether
# another animation was on screen before (bit 6) and whether the file shrinks while open (bit 7).
set -euo pipefail
out=${1:?usage: $0 OUTDIR QNM_MAKE_DEMO}
demo=${2:?usage: $0 OUTDIR QNM_MAKE_DEMO}
mkdir -p "$out"

make_qnm() { "$demo" "$@" >/dev/null; }

# header NAME MAXX MAXY FRAMES [SECONDWORD [MAGIC [APPEND]]]: a header alone, with any field
# values, followed by APPEND bytes of pixel data.
header() {
  make_qnm --header "$2" "$3" "$4" --second-word "${5:-0}" --magic "${6:-QNM1}" \
    --append "${7:-0}" "$out/$1"
}

# animation NAME WIDTH HEIGHT FRAMES SECONDWORD [KEEP [APPEND]]: a whole file, or its first KEEP
# bytes, with APPEND bytes after the frames.
animation() {
  local keep=()
  if [ -n "${6:-}" ]; then keep=(--length "$6"); fi
  make_qnm --fill bytes --second-word "$5" --append "${7:-0}" "${keep[@]}" "$out/$1" "$2" "$3" "$4"
}

# Valid animations, with the fuzz target's knobs in several positions.
animation one-pixel-3-frames 1 1 3 0
animation 4x2-10-frames 4 2 10 $((5 | 2 << 3))
animation 3x2-previous-shown 3 2 4 $((0x40 | 4 | 1 << 3))
animation 7x5-shrinks-while-open 7 5 3 $((0x80 | 3 | 5 << 3))
animation 17x1-wide 17 1 2 $((0xC0 | 6 | 7 << 3))
animation 1x13-tall 1 13 2 $((2 | 3 << 3))
animation 6x4-no-frames 6 4 0 1
# Broken ones.
: >"$out/empty"
make_qnm --header 0 0 0 --length 3 "$out/three-bytes"
make_qnm --header 0 0 0 --length 4 "$out/magic-alone"
make_qnm --header 3 0 0 --length 10 "$out/cut-in-maxx"
make_qnm --header 3 1 10 --length 18 "$out/cut-in-framecount"
header wrong-magic 3 1 10 0 QNM2 240
header negative-maxx -1 1 2 $((0x40))
header huge-maxy 1 2147483647 2 0
header frames-minus-one 3 1 -1 $((0x40))
header frames-32769 3 1 32769 0
header frames-2pow31-1 3 1 2147483647 0
header frames-32768 3 1 32768 $((0x80 | 5)) QNM1 64
animation cut-inside-frame-0 5 4 3 $((0x40 | 3)) 30
animation cut-inside-last-frame 5 4 3 $((4 | 5 << 3)) $((20 + 3 * 20 * 3 - 7))
# Thin frames of 10^6 x 1 and 1 x 10^6, and a 70000 x 70000 header (14.7 GB of planes). The
# fuzzer reads at most 64 KiB of an input, so these hold the header and a little pixel data, not
# the 3 MB or 14.7 GB the headers claim; whole (sparse) files of 10^7 x 1 and 1 x 10^7 are in the
# damaged-file table.
header thin-10pow6-by-1 999999 0 1 $((0x40 | 4)) QNM1 4096
header thin-1-by-10pow6 0 999999 1 $((3 | 1 << 3)) QNM1 4096
header huge-70000-by-70000 69999 69999 1 $((0x40 | 5)) QNM1 64
# One plane fits, but the later planes of a long animation lie past 2^31 bytes.
header offsets-past-2pow31 255 127 32768 $((0x40 | 1)) QNM1 32768
# A plane size whose offsets pass 2^63: refused, since the file cannot hold it.
header offsets-past-2pow63 2147483646 2147483646 32768 0 QNM1 64
# For --info: a whole file with trailing bytes, and one cut inside the blue block.
animation trailing-bytes 3 2 4 0 "" 9
animation cut-in-blue-block 4 3 5 0 $((20 + 2 * 5 * 12 + 2 * 12 + 5))

# Y4M files: constant and varying FRAME lines, high bit depth, a short last frame, a header
# that lies about the frame size, and unknown tags.
y4m() { # NAME HEADER FRAMELINE... (each FRAME line followed by SIZE bytes; SIZE first)
  local name=$1 header=$2 size=$3
  shift 3
  { printf '%s\n' "$header"; for line in "$@"; do printf '%s\n' "$line"; head -c "$size" /dev/zero | tr '\0' 'a'; done; } >"$out/$name"
}
y4m y4m-mono-3 "YUV4MPEG2 W4 H2 F25:1 Ip A1:1 Cmono" 8 FRAME FRAME FRAME
y4m y4m-420-varying "YUV4MPEG2 W4 H2 C420jpeg XYSCSS=420JPEG" 12 FRAME "FRAME Ixx" FRAME
y4m y4m-420p10-full "YUV4MPEG2 W2 H2 C420p10 XCOLORRANGE=FULL" 12 FRAME FRAME
y4m y4m-444p16-lies "YUV4MPEG2 W3 H3 C444p16" 20 FRAME FRAME
y4m y4m-411-unknown-tags "YUV4MPEG2 W8 H1 C411 Zz Q9" 12 FRAME "FRAME Xabc"
printf 'YUV4MPEG2 W4 H2 Cmono\nFRAME\n123' >"$out/y4m-short-frame"

# Raw file names for the geometry guess: 8 bytes of file length (little-endian), then the path.
raw_name() { # NAME LENGTH PATH
  python3 -c 'import struct,sys; sys.stdout.buffer.write(struct.pack("<q", int(sys.argv[1])) + sys.argv[2].encode())' "$2" "$3" >"$out/$1"
}
raw_name raw-1080p10 $((1920 * 1080 * 3 * 100)) take_1920x1080_50fps_yuv420p10le.yuv
raw_name raw-folder-cif $((352 * 288 * 3 / 2 * 10)) foreman_cif/foreman.yuv
raw_name raw-half-frame $((1920 * 1080 * 3 / 4 * 199)) clip_1920x1080.yuv
raw_name raw-no-size $((1280 * 720 * 3)) /data/clip.rgb
raw_name raw-two-sizes $((1280 * 720 * 3 / 2 * 9)) a_1920x1080_to_1280X720_29.97fps_10bit.yuv
echo "$(ls "$out" | wc -l) seeds in $out"
