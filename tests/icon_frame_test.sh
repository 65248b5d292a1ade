#!/usr/bin/env bash
# The icons' picture, dist/first-frame.png, is the first frame as intro-capture draws it now, pixel
# for pixel (update-golden writes it anew when the pictures change).
# Usage: icon_frame_test.sh INTRO_CAPTURE COMPARE FIRST_FRAME_PNG WORK_DIR
set -u
tool=$1 compare=$2 committed=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
"$tool" --frames 1 --png "$work" >/dev/null || { echo "FAILED: intro-capture"; exit 1; }
if differing=$("$compare" -metric AE "$committed" "$work/frame-0001.png" null: 2>&1); then
    echo "ok: $committed is the first frame intro-capture draws"
else
    echo "FAILED: $committed differs from intro-capture's first frame in ${differing} pixels"
    exit 1
fi
