#!/usr/bin/env bash
# Regenerates the committed web fonts from Debian's fonts-noto-core (needs the Debian packages
# fonts-noto-core, woff2 and python3-fonttools). The Arabic and Latin faces are kept whole: WOFF2
# is lossless, so every glyph and the GSUB/GPOS tables that join and place Arabic letters survive.
# The music face is whole too, with its two quarter-tone signs redrawn at the size of the sharp
# and the flat (even_accidentals.py). Only the symbol faces are cut down, to the few signs the
# interface writes; the font coverage test fails when a text needs a sign these lists lack.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
noto=/usr/share/fonts/truetype/noto
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for face in NotoSansArabic-Regular NotoSansArabic-Bold NotoSans-Regular NotoSans-Bold; do
  cp "$noto/$face.ttf" "$work/"
  woff2_compress "$work/$face.ttf" >/dev/null
  mv "$work/$face.woff2" "$here/"
done

/usr/bin/python3 "$here/even_accidentals.py" "$noto/NotoMusic-Regular.ttf" "$here/LudaraMusic-Regular.woff2"

# − ← → ↑ ↓ ↩ ↶ ≈ from the mathematical face; ✓ ✗ ✕ ■ ▶ ▸ ▾ ▲ ▼ 🎙 🔊 from the second symbols face.
subset() {
  /usr/bin/python3 -m fontTools.subset "$noto/$1.ttf" --unicodes="$2" --flavor=woff2 \
    --layout-features='*' --output-file="$here/$3.woff2"
}
subset NotoSansMath-Regular U+2212,U+2190,U+2192,U+2191,U+2193,U+21A9,U+21B6,U+2248 LudaraSigns-Math
subset NotoSansSymbols2-Regular U+2713,U+2717,U+2715,U+25A0,U+25B6,U+25B8,U+25BE,U+25B2,U+25BC,U+1F399,U+1F50A LudaraSigns-Symbols

# The faces' licence, as Debian states it.
{
  echo 'Noto fonts: Copyright 2010, 2012-2020 Google Inc.; 2015-2020 Google LLC.'
  echo 'This Font Software is licensed under the SIL Open Font License, Version 1.1.'
  echo
  awk '/^License: OFL-1.1$/ { getline nxt; if (nxt == " PREAMBLE") { on = 1; print nxt; next } }
       on && /^License:/ { exit }
       on { print }' /usr/share/doc/fonts-noto-core/copyright | sed 's/^ //;s/^\.$//'
} > "$here/OFL.txt"
