#!/bin/bash
# A contact sheet of a headless run: screenshots at the given frames, side by side.
#   tools/sheets/contact_sheet.sh BINARY OUT.png "RUN OPTIONS" FRAME...
#   tools/sheets/contact_sheet.sh build/release/towerbreaker ch1.png "--challenge 1" 60 180 300 420 540
# Each frame is its own seeded run (--seed 7, 270 x 480), so the sheet repeats exactly.
set -euo pipefail
BIN=$1; OUT=$2; ARGS=$3; shift 3
HERE=$(cd "$(dirname "$0")" && pwd)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
for f in "$@"; do echo "$f"; done | xargs -P 4 -I{} sh -c \
  "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy $BIN --headless --seed 7 --data-dir $TMP/d{} $ARGS \
   --width 270 --height 480 --frames {} --screenshot $TMP/f{}.png >/dev/null 2>&1"
files=()
for f in "$@"; do files+=("$TMP/f$f.png"); done
python3 "$HERE/stitch.py" "$OUT" "${files[@]}"
