#!/usr/bin/env bash
# Draws the splash image and the icons (ImageMagick with Pango, Noto fonts, icnsutils).
# The outputs are committed; run this only to change the artwork.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web="$here/../web"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
gold='#d9a441'; field='#1b2436'

# A rosette like the sound hole of an oud: rings and a twelve-petal star.
rosette() {  # size out
  local s=$1 c=$(( $1 / 2 )) r1=$(( $1 * 46 / 100 )) r2=$(( $1 * 36 / 100 )) r3=$(( $1 * 12 / 100 ))
  local sw=$(( $1 / 40 + 1 ))
  convert -size "${s}x${s}" xc:none -fill none -stroke "$gold" -strokewidth "$sw" \
    -draw "circle $c,$c $c,$(( c - r1 ))" -draw "circle $c,$c $c,$(( c - r2 ))" \
    -draw "circle $c,$c $c,$(( c - r3 ))" \
    -draw "translate $c,$c $(for k in $(seq 0 11); do printf 'rotate 30 ellipse 0,%d %d,%d 0,360 ' $(( -r2 / 2 - r3 / 2 )) $(( s / 24 + 1 )) $(( (r2 - r3) / 2 )); done)" \
    "$2"
}

rosette 360 "$tmp/rosette.png"
convert -background none -define pango:align=center \
  "pango:<span font='Noto Naskh Arabic Bold 120' foreground='$gold'>لودارا</span>" "$tmp/name.png"
convert -background none \
  "pango:<span font='Noto Naskh Arabic 40' foreground='#e8dcc4'>لتعليم الموسيقى الشرقية والعربية</span>" "$tmp/tag.png"
convert -size 1760x960 "xc:$field" \
  "$tmp/rosette.png" -gravity center -geometry +520+0 -composite \
  "$tmp/name.png" -gravity center -geometry -180-80 -composite \
  "$tmp/tag.png" -gravity center -geometry -180+110 -composite \
  -quality 90 "$web/splash.webp"

convert -size 512x512 xc:none -fill "$field" -draw "roundrectangle 16,16 496,496 96,96" "$tmp/base.png"
rosette 400 "$tmp/mark.png"
convert "$tmp/base.png" "$tmp/mark.png" -gravity center -composite "$tmp/icon512.png"
for s in 32 128 256; do convert "$tmp/icon512.png" -resize "${s}x${s}" "PNG32:$tmp/icon$s.png"; done
mkdir -p "$web/brand"
convert "$tmp/mark.png" -resize 256x256 "PNG32:$web/brand/ludara.png"
cp "$tmp/icon32.png" "$web/icons/32x32.png"
cp "$tmp/icon128.png" "$web/icons/128x128.png"
cp "$tmp/icon256.png" "$web/icons/128x128@2x.png"
convert "$tmp/icon256.png" "$tmp/icon128.png" "$tmp/icon32.png" "$web/icons/icon.ico"
png2icns "$web/icons/icon.icns" "$tmp/icon512.png" "$tmp/icon256.png" "$tmp/icon128.png" "$tmp/icon32.png" >/dev/null
