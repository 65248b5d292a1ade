#!/bin/sh
# Runs a fuzz target for a bounded time from its seed corpus: target, seed corpus, work folder,
# seconds. The inputs it finds go to the work folder's corpus, emptied first, so that every run
# starts from the seeds; a failing input is kept there as crash-*, and the run fails.
set -eu
target=$1
seeds=$2
work=$3
seconds=$4
rm -rf "$work/corpus"
mkdir -p "$work/corpus"
cd "$work"
exec "$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$work/" corpus "$seeds"
