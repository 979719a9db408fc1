#!/bin/sh
# Writes the sample fonts and the engine's built-in font from Debian's DejaVu fonts
# (fonts-dejavu-core; the condensed face is in fonts-dejavu-extra) with tools/mvecfont. Run from
# the top of the tree after a build:
#   sh assets/fonts/make.sh [path/to/mvecfont]
set -e
tool=${1:-build/bin/mvecfont}
dejavu=/usr/share/fonts/truetype/dejavu
"$tool" --ranges 32-126,160-255 "$dejavu/DejaVuSans.ttf" assets/fonts/default.mvec
"$tool" --ranges 32-126,160-255 "$dejavu/DejaVuSans-Bold.ttf" assets/fonts/bold.mvec
"$tool" --ranges 32-126,160-255 "$dejavu/DejaVuSansCondensed.ttf" assets/fonts/arial.mvec
"$tool" --inc --ranges 32-126 "$dejavu/DejaVuSans.ttf" engine/graphics/defaultfont.inc
