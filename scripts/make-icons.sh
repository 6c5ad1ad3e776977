#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the PNG sizes of the icons from their SVG sources: scripts/make-icons.sh
# The PNGs are committed, so a build needs nothing beyond the compiler; run this after editing an SVG.
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
app=io.github.qnmview.QnmView
# -strip keeps dates out of the file, so an unchanged SVG gives an unchanged PNG.
convert -background none -density 96 "$app.svg" -resize 128x128 -depth 8 -strip "$app-128.png"
echo "wrote data/icons/$app-128.png"
