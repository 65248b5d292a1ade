#!/usr/bin/env bash
# zorvane-intro's command line, with no display and no terminal: --help and --version answer on
# standard output and open nothing; any other argument is one line naming it, and status 2.
# Usage: command_line_test.sh PROGRAM VERSION WORK_DIR
set -uf  # -f: "/?" is an argument, not a pattern for the root's files
program=$1
version=$2
work=$3
rm -rf "$work" && mkdir -p "$work"
failures=0
check() {  # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# In a session of its own (no controlling terminal), no display named, nothing to read.
alone() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER TERM=xterm-256color \
        setsid -w "$program" "$@" </dev/null >"$work/out" 2>"$work/err"
    echo $?
}
plain_text() { ! grep -q $'\e' "$work/out"; }

check "--help: status 0" test "$(alone --help)" = 0
check "--help: nothing on standard error" test ! -s "$work/err"
check "--help: no terminal sequences" plain_text
cp "$work/out" "$work/help"
for told in '^Usage: zorvane-intro \[--help | --version\]$' 'Zorvane Net intro' 'any key' 'Alt\+Enter, F11' \
            'Ctrl\+C, Ctrl\+Break' 'DISPLAY' 'WAYLAND_DISPLAY' 'kitty graphics' 'sixel' 'half-block' \
            'ZORVANE_PICTURE=kitty, sixel or blocks' '^Exit status:$' '^  0 ' '^  1 ' '^  2 ' '^  101 ' \
            '^  203 ' '^  255 ' 'man zorvane-intro'; do
    check "--help tells '$told'" grep -qE -- "$told" "$work/help"
done
check "--help: no line wider than 80 columns" test "$(awk '{ if (length > w) w = length } END { print w + 0 }' "$work/help")" -le 80
check "-h: status 0" test "$(alone -h)" = 0
check "-h: the same help" cmp -s "$work/out" "$work/help"

check "--version: status 0" test "$(alone --version)" = 0
check "--version: the name and the version" test "$(cat "$work/out")" = "zorvane-intro $version"
check "--version: nothing on standard error" test ! -s "$work/err"

# Anything else: one line on standard error naming the argument and pointing at --help.
while IFS='|' read -r args named; do
    # shellcheck disable=SC2086
    check "'$args': status 2" test "$(alone $args)" = 2
    check "'$args': one line" test "$(wc -l <"$work/err")" = 1
    check "'$args': names $named and --help" grep -qF -- "\"$named\"; try zorvane-intro --help" "$work/err"
    check "'$args': nothing on standard output" test ! -s "$work/out"
done <<'ARGS'
--bogus|--bogus
-x|-x
/?|/?
picture|picture
--help --version|--version
--version extra|extra
ARGS

# A standard output that takes nothing: status 1, and why.
env -u DISPLAY -u WAYLAND_DISPLAY setsid -w "$program" --help </dev/null >/dev/full 2>"$work/err"
check "--help to a full device: status 1" test $? = 1
check "--help to a full device: says why" grep -q 'standard output.*No space left on device' "$work/err"

echo "$failures failed"
test "$failures" = 0
