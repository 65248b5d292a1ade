#!/usr/bin/env bash
# Configure accepts 8x16 PSF fonts of 256 glyphs (version 1 or 2, plain or gzip) and stops with a
# message naming the file for anything else.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$1
rm -rf "$work" && mkdir -p "$work"
failures=0
configure() {  # font file -> configure's output in $work/log, its status returned
    rm -rf "$work/build"
    cmake -S "$here/font_config" -B "$work/build" -DINTRO_CONSOLE_FONT="$1" >"$work/log" 2>&1
}
accepts() {
    if configure "$1" && cmp -s <(grep -o '0x..' "$work/build/generated/console_font.cpp" | head -32) \
                                 <(printf '%s\n' $2); then
        echo "ok: accepts $1"
    else
        echo "FAILED: accepts $1"; cat "$work/log"; failures=$((failures + 1))
    fi
}
rejects() {
    configure "$1"
    local status=$?
    tr -s ' \n' ' ' < "$work/log" > "$work/joined"  # cmake folds long messages
    if [ $status -ne 0 ] && grep -qF "$2" "$work/joined" && grep -qF "$(basename "$1")" "$work/joined"; then
        echo "ok: rejects $1"
    else
        echo "FAILED: rejects $1 with '$2'"; cat "$work/log"; failures=$((failures + 1))
    fi
}

default=/usr/share/consolefonts/default8x16.psf.gz
zcat "$default" > "$work/v1.psf"
glyphs() { tail -c +5 "$work/v1.psf" | head -c 4096; }
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x00\\x00"; }
psf2() {  # glyph count, bytes a glyph, height, width
    { printf '\x72\xb5\x4a\x86'; le32 0; le32 32; le32 0; le32 "$1"; le32 "$2"; le32 "$3"; le32 "$4"; glyphs; }
}
psf2 256 16 16 8 > "$work/v2.psf"
psf2 512 16 16 8 > "$work/v2-512.psf"
psf2 256 32 16 9 > "$work/v2-9wide.psf"
# Glyph 0 is blank and glyph 1 the smiling face, in every code page 437 font.
first="0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00
       0x00 0x00 0x7e 0x81 0xa5 0x81 0x81 0xbd 0x99 0x81 0x81 0x7e 0x00 0x00 0x00 0x00"
accepts "$default" "$first"
accepts "$work/v1.psf" "$first"
accepts "$work/v2.psf" "$first"
rejects "$work/v2-512.psf" "it has 512 glyphs"
rejects "$work/v2-9wide.psf" "its glyphs are 9x16"
rejects /usr/share/consolefonts/default8x9.psf.gz "not 16 rows tall"
head -c 1000 "$work/v1.psf" > "$work/cut.psf"
rejects "$work/cut.psf" "ends inside its glyphs"
printf 'not a font at all' > "$work/text.psf"
rejects "$work/text.psf" "no PSF magic number"
rejects "$work/missing.psf" "does not exist"

echo "$failures failed"
test "$failures" = 0
