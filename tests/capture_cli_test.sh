#!/usr/bin/env bash
# The capture tool as a person calls it: its files, its usage errors and unwritable outputs.
set -u
tool=$1
work=$2
case $tool in /*) ;; *) tool=$PWD/$tool ;; esac
rm -rf "$work" && mkdir -p "$work"
failures=0
check() {  # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
status_of() { "$@" >"$work/out" 2>"$work/err"; echo $?; }

for args in "" "--frames" "--frames 0" "--frames x --crc" "--bogus" "--png" "--webp"; do
    # shellcheck disable=SC2086
    check "usage error for '$args'" test "$(status_of "$tool" $args)" = 2
    check "usage message for '$args'" grep -q '^usage: intro-capture' "$work/err"
done

# A value that is missing or is the next option: an error naming the option, and nothing written
# (--gif --crc once wrote a GIF named --crc).
cd "$work"
while IFS='|' read -r args option; do
    # shellcheck disable=SC2086
    check "'$args': usage error" test "$(status_of "$tool" $args)" = 2
    check "'$args': names $option" grep -q "^intro-capture: $option needs" "$work/err"
done <<'ARGS'
--gif --crc|--gif
--webp --aspect|--webp
--crc --png|--png
--png --gif x.gif|--png
--font -x --crc|--font
--frames --crc|--frames
--crc --font|--font
ARGS
check "no file named after an option" test ! -e "$work/--crc" -a ! -e "$work/--aspect" -a ! -e "$work/x.gif"
cd - >/dev/null
check "an empty value: usage error" test "$(status_of "$tool" --crc --gif "")" = 2
check "an empty value: names the option" grep -q "^intro-capture: --gif needs" "$work/err"

# --frames: decimal digits only, 1 to 1000000; every other form the one message.
for value in " 2" "+2" "2 " "-1" "0" "0x10" "1e3" "2.0" "1000001" "99999999999999999999" ""; do
    check "--frames '$value': usage error" test "$(status_of "$tool" --crc --frames "$value")" = 2
    check "--frames '$value': the one message" \
        grep -qx "intro-capture: --frames takes a whole number from 1 to 1000000\|intro-capture: --frames needs a number N.*" "$work/err"
done
check "--frames 007: seven frames" test "$(status_of "$tool" --frames 007 --crc)" = 0
check "--frames 007: seven CRCs" test "$(wc -l < "$work/out")" = 7

check "three PNG frames" test "$(status_of "$tool" --frames 3 --png "$work/png")" = 0
check "frame files" test -f "$work/png/frame-0001.png" -a -f "$work/png/frame-0003.png" -a ! -e "$work/png/frame-0004.png"
check "PNG signature" test "$(head -c 8 "$work/png/frame-0001.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a
# IHDR: 320x200, bit depth 8, colour type 3 (palette).
check "indexed 320x200" test "$(head -c 26 "$work/png/frame-0001.png" | tail -c 10 | od -An -tx1 | tr -d ' \n')" = 00000140000000c80803

check "aspect PNG" test "$(status_of "$tool" --frames 1 --aspect --png "$work/aspect")" = 0
check "640x480" test "$(head -c 24 "$work/aspect/frame-0001.png" | tail -c 8 | od -An -tx1 | tr -d ' \n')" = 00000280000001e0

check "CRC lines" test "$(status_of "$tool" --frames 4 --crc)" = 0
check "four CRCs" test "$(grep -cE '^000[1-4] [0-9a-f]{8}$' "$work/out")" = 4

check "GIF" test "$(status_of "$tool" --gif "$work/loop.gif")" = 0
check "GIF89a" test "$(head -c 6 "$work/loop.gif")" = GIF89a
check "loops for ever" grep -q NETSCAPE2.0 "$work/loop.gif"

check "version" test "$(status_of "$tool" --version)" = 0
check "version: the name and a version" grep -qxE 'intro-capture [0-9]+\.[0-9]+(\.[0-9]+)?' "$work/out"

check "WebP" test "$(status_of "$tool" --webp "$work/loop.webp")" = 0
check "RIFF WEBP" test "$(head -c 4 "$work/loop.webp")$(head -c 12 "$work/loop.webp" | tail -c 4)" = RIFFWEBP

check "PNGs and CRCs beside a GIF" test "$(status_of "$tool" --frames 2 --png "$work/both" --crc --gif "$work/both.gif")" = 0
check "only the frames asked for" test -f "$work/both/frame-0002.png" -a ! -e "$work/both/frame-0003.png"
check "only their CRCs" test "$(wc -l < "$work/out")" = 2
check "the GIF still holds the loop" cmp -s "$work/both.gif" "$work/loop.gif"

check "unwritable GIF fails" test "$(status_of "$tool" --gif /proc/no/such.gif)" != 0
check "message names the GIF" grep -q '/proc/no/such.gif' "$work/err"
check "unwritable WebP fails" test "$(status_of "$tool" --webp /proc/no/such.webp)" != 0
check "message names the WebP" grep -q '/proc/no/such.webp' "$work/err"
check "unwritable PNG dir fails" test "$(status_of "$tool" --png /proc/no-dir)" != 0
check "message names the dir" grep -q '/proc/no-dir' "$work/err"
check "short font fails" test "$(status_of "$tool" --crc --font /etc/hostname)" != 0
check "message names the font" grep -q '/etc/hostname' "$work/err"

# Standard output that cannot be written: a full device, or no standard output at all.
for args in "--crc" "--frames 3 --crc" "--help" "--version"; do
    # shellcheck disable=SC2086
    "$tool" $args >/dev/full 2>"$work/err"
    check "'$args' to a full device fails" test $? = 1
    check "'$args' to a full device says why" grep -q 'standard output.*No space left on device' "$work/err"
    # shellcheck disable=SC2086
    "$tool" $args >&- 2>"$work/err"
    check "'$args' with standard output closed fails" test $? = 1
    check "'$args' with standard output closed says why" grep -q 'standard output' "$work/err"
done

# Nor is a GIF or a WebP asked for beside the CRCs left after such a failure (with standard output
# closed, the file must not take its place and receive the CRCs).
for kind in gif webp; do
    "$tool" --crc --$kind "$work/stdout.$kind" >/dev/full 2>/dev/null
    check "CRCs to a full device and a $kind: fails, none left" test $? = 1 -a ! -e "$work/stdout.$kind"
    "$tool" --crc --$kind "$work/stdout.$kind" >&- 2>/dev/null
    check "CRCs to a closed standard output and a $kind: fails, none left" test $? = 1 -a ! -e "$work/stdout.$kind"
done

# A file that runs out of room half-way (the file size limit, its signal ignored): the run fails,
# names the file, and leaves no part of it behind, nor harms what was there before.
limited() { (trap '' XFSZ; ulimit -f 2; exec "$@") >"$work/out" 2>"$work/err"; echo $?; }
mkdir -p "$work/full-png"
check "a PNG that cannot be written whole fails" test "$(limited "$tool" --frames 2 --png "$work/full-png")" = 1
check "message names the PNG" grep -q "full-png/frame-0001.png" "$work/err"
check "no PNG is left" test -z "$(ls -A "$work/full-png")"
for kind in gif webp; do
    mkdir -p "$work/full-$kind" && echo earlier >"$work/full-$kind/loop.$kind"
    check "a $kind that cannot be written whole fails" test "$(limited "$tool" --$kind "$work/full-$kind/loop.$kind")" = 1
    check "message names the $kind" grep -q "full-$kind/loop.$kind" "$work/err"
    check "nothing beside the $kind there before" test "$(ls -A "$work/full-$kind")" = loop.$kind
    check "the $kind there before is untouched" grep -qx earlier "$work/full-$kind/loop.$kind"
done

# Fonts that are no font file; a named pipe is refused without waiting for a writer.
mkfifo "$work/fifo"
while read -r font why; do
    check "font $font fails" test "$(status_of timeout 20 "$tool" --crc --font "$work/$font")" = 1
    check "font $font: '$why'" grep -q "$work/$font.*$why" "$work/err"
    check "font $font: no CRCs" test ! -s "$work/out"
done <<'FONTS'
no-such-font does not exist
fifo is not a regular file
png is a folder
FONTS

echo "$failures failed"
test "$failures" = 0
