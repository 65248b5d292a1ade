#!/usr/bin/env bash
# ZORVANE.COM holds no x87 instruction: its code (the .text section of its link map, from offset
# 100h where DOS loads it) disassembled as 16-bit code has no floating-point instruction (their
# mnemonics all start with "f") and no WAIT, and the map names no sine or cosine.
# usage: no_x87.sh DOS_DIR
set -u
dos_dir=$1
map=$dos_dir/ZORVANE.COM.elf.map
read -r start size < <(awk '/^\.text / {print $2, $3; exit}' "$map")
[ -n "${start:-}" ] || { echo "FAILED: no .text in $map"; exit 1; }
first=$((start - 0x100))
last=$((first + size))
objdump -D -b binary -m i8086 --start-address=$first --stop-address=$last \
    "$dos_dir/ZORVANE.COM" >"$dos_dir/ZORVANE.COM.dis" || { echo "FAILED: objdump"; exit 1; }
instructions=$(grep -cE '^ +[0-9a-f]+:' "$dos_dir/ZORVANE.COM.dis")
x87=$(awk -F'\t' 'NF >= 3 { split($3, word, " "); m = word[1]
        if (m ~ /^(addr32|data32|rep|repz|repnz|lock|[cdefgs]s)$/) m = word[2]
        if (m ~ /^f/ || m ~ /^(wait|fwait)$/) print }' "$dos_dir/ZORVANE.COM.dis")
status=0
if [ "$instructions" -lt 1000 ]; then
    echo "FAILED: only $instructions instructions disassembled from $first to $last"
    status=1
fi
if [ -n "$x87" ]; then
    echo "FAILED: x87 instructions in ZORVANE.COM's code:"
    echo "$x87" | head -n 20
    status=1
else
    echo "ok: none of the $instructions instructions from $first to $last is an x87 one"
fi
if grep -qE '^ +0x[0-9a-f]+ +(sin|cos|sincos)$' "$map"; then
    echo "FAILED: the link map names a sine or cosine"
    status=1
fi
exit $status
