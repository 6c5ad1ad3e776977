#!/usr/bin/env bash
# Writes the fuzzer's seed corpus, valid and broken animation files, into a folder:
#   scripts/fuzz-seeds.sh OUTDIR
# The second header word is free for the fuzz target: it picks picture sizes (bits 0-5), whether
# another animation was on screen before (bit 6) and whether the file shrinks while open (bit 7).
set -euo pipefail
out=${1:?usage: $0 OUTDIR}
mkdir -p "$out"

# One signed 32-bit word, little-endian, as printf escapes.
word() {
  local v=$(( $1 & 0xFFFFFFFF ))
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255))
}

# header NAME MAXX MAXY FRAMES [SECONDWORD [MAGIC]]
header() {
  printf "${6:-QNM1}$(word "${5:-0}")$(word "$2")$(word "$3")$(word "$4")" >"$out/$1"
}

# Appends COUNT bytes counting up from SEED (mod 256) to a file.
pixels() {
  local file=$1 count=$2 seed=$3 i byte bytes=""
  for ((i = 0; i < count; i++)); do
    printf -v byte '\\x%02x' $(((seed + i * 37) & 255))
    bytes+=$byte
  done
  printf "$bytes" >>"$out/$file"
}

# animation NAME WIDTH HEIGHT FRAMES SECONDWORD [KEEP]: a whole file, or its first KEEP bytes.
animation() {
  local name=$1 w=$2 h=$3 n=$4
  header "$name" $((w - 1)) $((h - 1)) "$n" "$5"
  pixels "$name" $((3 * w * h * n)) "$n"
  if [ -n "${6:-}" ]; then
    truncate -s "$6" "$out/$name"
  fi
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
printf '' >"$out/empty"
printf 'QNM' >"$out/three-bytes"
printf 'QNM1' >"$out/magic-alone"
printf 'QNM1\x00\x00\x00\x00\x03\x00' >"$out/cut-in-maxx"
printf 'QNM1\x00\x00\x00\x00\x03\x00\x00\x00\x01\x00\x00\x00\x0a\x00' >"$out/cut-in-framecount"
header wrong-magic 3 1 10 0 QNM2
pixels wrong-magic 240 1
header negative-maxx -1 1 2 $((0x40))
header huge-maxy 1 2147483647 2 0
header frames-minus-one 3 1 -1 $((0x40))
header frames-32769 3 1 32769 0
header frames-2pow31-1 3 1 2147483647 0
header frames-32768 3 1 32768 $((0x80 | 5))
pixels frames-32768 64 9
animation cut-inside-frame-0 5 4 3 $((0x40 | 3)) 30
animation cut-inside-last-frame 5 4 3 $((4 | 5 << 3)) $((20 + 3 * 20 * 3 - 7))
# Thin frames of 10^7 x 1 and 1 x 10^7, and a 70000 x 70000 header (14.7 GB of planes). The
# fuzzer reads at most 64 KiB of an input, so these hold the header and a little pixel data, not
# the 30 MB or 14.7 GB the headers claim; the whole (sparse) files are in the damaged-file table.
header thin-10pow7-by-1 9999999 0 1 $((0x40 | 4))
pixels thin-10pow7-by-1 4096 11
header thin-1-by-10pow7 0 9999999 1 $((3 | 1 << 3))
pixels thin-1-by-10pow7 4096 13
header huge-70000-by-70000 69999 69999 1 $((0x40 | 5))
pixels huge-70000-by-70000 64 17
# One plane fits, but the later planes of a long animation lie past 2^31 bytes.
header offsets-past-2pow31 255 127 32768 $((0x40 | 1))
pixels offsets-past-2pow31 32768 3
# A plane size whose offsets pass 2^63: refused, since the file cannot hold it.
header offsets-past-2pow63 2147483646 2147483646 32768 0
pixels offsets-past-2pow63 64 5
# For --info: a whole file with trailing bytes, and one cut inside the blue block.
animation trailing-bytes 3 2 4 0
pixels trailing-bytes 9 4
animation cut-in-blue-block 4 3 5 0 $((20 + 2 * 5 * 12 + 2 * 12 + 5))
echo "$(ls "$out" | wc -l) seeds in $out"
