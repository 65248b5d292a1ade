#!/usr/bin/env bash
# Who may include whom: the core (app/, fx/, gfx/) includes only itself and platform/platform.h;
# platform/common/ includes nothing of app/ or fx/ and no layer's folder.
# Usage: includes_test.sh SOURCE_DIR
set -u
cd "$1" || exit 2
failures=0
# A description, a folder, the includes it must not have and those of them it may (extended
# regular expressions of the path inside the quotes).
forbid() {
    local what=$1 folder=$2 forbidden=$3 allowed=$4 found
    found=$(grep -rnE "^#include \"($forbidden)" "$folder" | grep -vE "#include \"($allowed)\"")
    if [ -n "$found" ]; then
        echo "FAILED: $what:"; echo "$found"; failures=$((failures + 1))
    else
        echo "ok: $what"
    fi
}
for core in app fx gfx; do
    forbid "$core/ includes only the core and platform/platform.h" $core \
        'platform/|tools/|tests/|bench/' 'platform/platform\.h'
done
forbid "platform/common/ includes nothing of app/, fx/ or a layer" platform/common \
    'app/|fx/|platform/[^/"]+/|tools/|tests/|bench/' 'platform/common/[^"]*'
exit $((failures > 0))
