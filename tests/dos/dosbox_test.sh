#!/usr/bin/env bash
# ZORVANE.COM in DOSBox, as a person runs it, one case a call:
#   picture  a screenshot of the animation equals one of the 255 frames, composed with the font
#            that this BIOS returns
#   key      started with the command tail "--help /?", which it ignores: after a key, the
#            closing lines from the top left of the text screen, status 0
#   tall     the same from a 50-row text screen, which comes back with 50 rows
#   break    Ctrl-Break during the animation: "^C", status 255, still in graphics, no closing text
#   tables   the trigonometric tables that ZMETER.COM (the intro with a frame meter) builds with
#            the x87 equal the host's
#   memory   too little memory for the first, then for the second frame buffer: the runtime
#            error line on standard output, status 203, the display left in graphics
#   auto     DOSBox's own default speed (no cycles line: cycles=auto, which gives a program that
#            never enters protected mode 3000 cycles a millisecond): two screenshots are two whole
#            frames, and ZMETER.COM counts 70 frames a second of emulated time, within 3 %
#   fixed3000  at DOSBox's real-mode speed of 3000 cycles: 70 frames a second, within 3 %
#   slow     at 2000 cycles the machine is slower than 70 frames a second: the pace never waits,
#            and the rate is below 70
#   max      cycles=max: 70 frames a second, within 3 %
#   midnight cycles=max from two seconds before midnight, where the BIOS tick count goes back to
#            0 (DOSPROBE N): the animation runs on across it (three screenshots a second apart differ)
#   conf     platform/dos/dosbox.conf, as scripts/run-dos uses it: the animation at once in a
#            960x720 window, the text screen after a key, kept until the next key closes DOSBox
#   jemm386, jemmex  under a memory manager that runs DOS in virtual-8086 mode (JEMM386.EXE with
#            DOSBox's XMS, JEMMEX.EXE with its own; from shared/dos-test/jemm/ beside the
#            checkout), which says it loaded:
#            two screenshots are two whole frames, a key gives the closing text, status 0
#   novga:MACHINE  on DOSBox's ega, cga, hercules, tandy or pcjr: the line "ZORVANE needs a VGA."
#            on standard output, status 1, the text screen (mode, cursor, text) as it was
#   picture:MACHINE  picture on another VGA: vgaonly, svga_et4000, svga_paradise (svga_s3 is
#            DOSBox's default and picture's)
# After key, tall, break and memory, the interrupt vectors that the program hooks are as before.
# usage: dosbox_test.sh CASE DOS_DIR DOSPROBE.COM DOS_CHECK INTRO_CAPTURE WORK
set -u
case=${1%%:*}
dos_machine=
[ "$case" != "$1" ] && dos_machine=${1#*:}
dos_dir=$2
probe=$3
check=$4
capture=$5
. "$(dirname "$0")/dosbox.sh"
dosbox_setup "$6"
cp "$dos_dir/ZORVANE.COM" "$dos_dir/ZMETER.COM" "$probe" "$dos_c/" || dosbox_fail "cannot copy the programs"

failures=0
expect() {  # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# The paragraphs that ZORVANE.COM keeps for itself (PSP, image, stack), from its link map.
kept_paragraphs() {
    local top
    top=$(awk '$2 == "_stack_top" {print $1}' "$dos_dir/ZORVANE.COM.elf.map")
    echo $(((top + 15) / 16))
}

# Batch lines that save the interrupt vectors 1Bh and 23h into the file named.
batch_save_vectors() {
    echo "DOSPROBE V"
    echo "ren VECTORS.BIN $1"
}

# The vectors saved after a run are those saved before it: ZORVANE.COM put back what it hooked.
vectors_as_before() {
    [ -s "$dos_c/$1" ] && cmp -s "$dos_c/$1" "$dos_c/$2"
}

# Starts DOSBox on a RUN.BAT that runs the given lines, then ZORVANE.COM (its status into
# STATUS.TXT; its command line intro_command), then saves the screen into SCREEN.BIN; the
# interrupt vectors are saved into VEC1.BIN before the run and VEC2.BIN after it.
intro_command=ZORVANE.COM
run_intro_then_look() {
    {
        echo "@echo off"
        [ $# -gt 0 ] && printf '%s\n' "$@"
        batch_save_vectors VEC1.BIN
        batch_run_and_record "$intro_command" STATUS.TXT a
        echo "DOSPROBE S"
        batch_save_vectors VEC2.BIN
        echo "exit"
    } >"$dos_c/RUN.BAT"
    dosbox_start
}

# While the animation runs (DOSPROBE F having saved the BIOS font): two screenshots, of up to 60,
# must be whole frames, and different ones: the animation runs. The copy to the screen is not
# synchronised with the display, so a screenshot may show the top of one frame over the bottom of
# the one before; at 70 frames a second such a seam stays for up to 8 seconds.
expect_two_whole_frames() {
    local i
    for i in $(seq 100); do  # machine=vgaonly shows text at the size of graphics: maybe not yet
        [ "$(stat -c %s "$dos_c/FONT.BIN" 2>/dev/null)" = 4096 ] && break
        sleep 0.1
    done
    expect "the BIOS font read back" test "$(stat -c %s "$dos_c/FONT.BIN")" = 4096
    "$capture" --font "$dos_c/FONT.BIN" --crc >"$dos_work/frames.crc" || dosbox_fail "intro-capture"
    local matched=() shot crc frame
    for i in $(seq 60); do
        sleep 0.3
        shot=$(dosbox_shot) || continue
        crc=$("$check" shot "$shot") || continue
        frame=$(awk -v c="$crc" '$2 == c {print $1; exit}' "$dos_work/frames.crc")
        if [ -z "$frame" ]; then
            echo "screenshot $shot ($crc) is not one whole frame"
        elif [ ${#matched[@]} = 0 ] || [ "${matched[0]}" != "$frame" ]; then
            echo "screenshot $shot is frame $frame"
            matched+=("$frame")
            [ ${#matched[@]} = 2 ] && break
        fi
    done
    expect "two screenshots equal two of the 255 frames: ${matched[*]:-none}" test ${#matched[@]} = 2
}

# Lets ZMETER.COM, started by RUN.BAT, animate for 12 seconds, ends it with a key and sets
# frames, ticks and waits from its report, and rate: the frames a second of emulated time.
measure_rate() {
    dosbox_wait_graphics >/dev/null || dosbox_fail "ZMETER.COM's animation never showed"
    sleep 12
    dosbox_keys space
    expect "DOSBox closes after the key" dosbox_wait_exit 60
    read -r _ frames _ ticks _ _ _ waits _ < <(tr -d '\r' <"$dos_c/METER.TXT") ||
        dosbox_fail "no report from ZMETER.COM"
    rate=$(awk -v f="$frames" -v t="$ticks" 'BEGIN { printf "%.2f", f * 18.2065 / t }')
    echo "$frames frames in $ticks ticks, $waits of them waited: $rate frames a second"
}

# Whether the rate is within 3 % of 70 frames a second.
rate_near_70() {
    awk -v r="$rate" 'BEGIN { exit !(r >= 67.9 && r <= 72.1) }'
}

case $case in
picture | auto)
    # picture: slower than DOSBox's usual 3000 cycles, so that fewer frames reach the screen while
    # the display is being drawn (see expect_two_whole_frames). auto: DOSBox's own default, then
    # the frame rate.
    [ "$case" = picture ] && dos_cycles='fixed 1000' || dos_cycles=
    {
        echo "@echo off"
        echo "DOSPROBE F"
        batch_run_and_record ZORVANE.COM STATUS.TXT a
        [ "$case" = auto ] && echo "ZMETER.COM >METER.TXT"
        echo "exit"
    } >"$dos_c/RUN.BAT"
    dosbox_start
    dosbox_wait_graphics >/dev/null || dosbox_fail "the animation never showed"
    expect_two_whole_frames
    dosbox_keys space
    for i in $(seq 300); do  # RUN.BAT records the status when ZORVANE.COM has ended
        [ -s "$dos_c/STATUS.TXT" ] && break
        sleep 0.1
    done
    expect "ZORVANE.COM's status 0" test "$(recorded_status "$dos_c/STATUS.TXT")" = 0
    if [ "$case" = auto ]; then
        measure_rate
        expect "70 frames a second within 3 %: $rate" rate_near_70
    else
        expect "DOSBox closes after the key" dosbox_wait_exit 60
    fi
    ;;
key | tall)
    [ "$case" = tall ] && rows=50 || rows=25
    [ "$case" = key ] && intro_command="ZORVANE.COM --help /?"
    [ "$case" = tall ] && run_intro_then_look "DOSPROBE T" || run_intro_then_look
    dosbox_wait_graphics >/dev/null || dosbox_fail "the animation never showed"
    dosbox_keys Up  # an extended key: two key codes, both discarded
    expect "DOSBox closes after the key" dosbox_wait_exit 60
    expect "status 0" test "$(recorded_status "$dos_c/STATUS.TXT")" = 0
    expect "the closing text on the 80x$rows text screen" "$check" closing "$dos_c/SCREEN.BIN" $rows
    expect "the interrupt vectors 1Bh and 23h put back" vectors_as_before VEC1.BIN VEC2.BIN
    ;;
break)
    run_intro_then_look "DOSPROBE F" "DOSPROBE B"
    dosbox_wait_graphics >/dev/null || dosbox_fail "the animation never showed"
    for attempt in 1 2 3; do
        dosbox_ctrl_key Scroll_Lock
        dosbox_wait_exit 20 && break
        echo "no break seen after attempt $attempt"
    done
    expect "DOSBox closes after the break" test -z "$dosbox_pid"
    expect "status 255" test "$(recorded_status "$dos_c/STATUS.TXT")" = 255
    expect "\"^C\" at the top left, still in graphics" "$check" break "$dos_c/SCREEN.BIN" "$dos_c/FONT8.BIN"
    expect "the interrupt vectors 1Bh and 23h put back" vectors_as_before VEC1.BIN VEC2.BIN
    ;;
tables)
    printf '@echo off\nZMETER.COM >METER.TXT\nexit\n' >"$dos_c/RUN.BAT"
    dosbox_start
    dosbox_wait_graphics >/dev/null || dosbox_fail "the animation never showed"
    dosbox_keys space
    expect "DOSBox closes after the key" dosbox_wait_exit 60
    dos_tables=$(awk '{print $6}' "$dos_c/METER.TXT" | tr -d '\r')
    host_tables=$("$check" tables)
    expect "the tables built in DOSBox ($dos_tables) equal the host's ($host_tables)" \
        test "$dos_tables" = "$host_tables"
    ;;
memory)
    # First the memory a program gets here; then loadfix leaves less, once too little for the
    # first buffer (4,000 paragraphs) and once enough for it but too little for the second.
    printf '@echo off\nDOSPROBE M\nexit\n' >"$dos_c/RUN.BAT"
    dosbox_start
    dosbox_wait_exit 60 || dosbox_fail "DOSBox did not close after measuring the memory"
    total=$(od -An -tu2 "$dos_c/MEMORY.BIN" | tr -d ' ')
    kept=$(kept_paragraphs)
    # Free after ZORVANE shrinks its block: total - kept - 1 (the new block's header); aim at the
    # middle of each window.
    lack_first=$(((total - kept - 1 - 2000) / 64))
    lack_second=$(((total - kept - 1 - 6000) / 64))
    {
        echo "@echo off"
        for run in 1 2; do
            [ $run = 1 ] && kb=$lack_first || kb=$lack_second
            echo "loadfix -$kb"
            echo "DOSPROBE M"
            echo "ren MEMORY.BIN MEM$run.BIN"
            batch_save_vectors VB$run.BIN
            batch_run_and_record "ZORVANE.COM >OUT$run.TXT" "ST$run.TXT" $run
            batch_save_vectors VA$run.BIN
            echo "DOSPROBE S"
            echo "ren SCREEN.BIN SCR$run.BIN"
            echo "loadfix -f"
        done
        echo "exit"
    } >"$dos_c/RUN.BAT"
    dosbox_start
    expect "DOSBox closes after both runs" dosbox_wait_exit 90
    size=$(stat -c %s "$dos_dir/ZORVANE.COM")
    for run in 1 2; do
        free=$(($(od -An -tu2 "$dos_c/MEM$run.BIN" | tr -d ' ') - kept - 1))
        if [ $run = 1 ]; then
            expect "run 1: too little for the first buffer ($free paragraphs free)" test "$free" -lt 4000
        else
            expect "run 2: enough for the first buffer only ($free paragraphs free)" \
                test "$free" -ge 4000 -a $((free - 4001)) -lt 4000
        fi
        expect "run $run: status 203" test "$(recorded_status "$dos_c/ST$run.TXT")" = 203
        line=$(tr -d '\r\n' <"$dos_c/OUT$run.TXT")
        expect "run $run: the error line, '$line'" \
            grep -qE $'^Runtime error 203 at 0000:[0-9A-F]{4}\\.\r$' "$dos_c/OUT$run.TXT"
        location=$(sed -nE 's/^Runtime error 203 at 0000:([0-9A-F]{4})\..*/\1/p' "$dos_c/OUT$run.TXT")
        expect "run $run: the location lies in the program" \
            test "$((16#${location:-FFFF}))" -lt "$size"
        expect "run $run: the interrupt vectors 1Bh and 23h as before" vectors_as_before VB$run.BIN VA$run.BIN
        expect "run $run: the display left in graphics" test "$(od -An -tu1 -N1 "$dos_c/SCR$run.BIN" | tr -d ' ')" = 19
    done
    ;;
fixed3000 | slow | max)
    case $case in
    max) dos_cycles=max ;;
    slow) dos_cycles='fixed 2000' ;;
    *) dos_cycles='fixed 3000' ;;
    esac
    printf '@echo off\nZMETER.COM >METER.TXT\nexit\n' >"$dos_c/RUN.BAT"
    dosbox_start
    measure_rate
    if [ "$case" != slow ]; then
        expect "70 frames a second within 3 %: $rate" rate_near_70
    else
        expect "below 70 frames a second: $rate" awk -v r="$rate" 'BEGIN { exit !(r < 70) }'
        expect "no frame waited: $waits" test "$waits" = 0
    fi
    ;;
midnight)
    dos_cycles=max
    printf '@echo off\nDOSPROBE N\nZORVANE.COM\nexit\n' >"$dos_c/RUN.BAT"
    dosbox_start
    dosbox_wait_graphics >/dev/null || dosbox_fail "the animation never showed"
    sleep 2  # past midnight
    pictures=()
    for i in 1 2 3; do
        pictures+=("$(identify -format '%#' "$(dosbox_shot)")")
        sleep 1
    done
    expect "the animation moves on after midnight: ${pictures[*]}" \
        test "${pictures[0]}" != "${pictures[1]}" -a "${pictures[1]}" != "${pictures[2]}"
    dosbox_keys space
    expect "DOSBox closes after the key" dosbox_wait_exit 60
    ;;
jemm386 | jemmex)
    # JEMMEX brings its own XMS and does not load beside DOSBox's. Slow, as picture.
    manager=$(echo "$case" | tr a-z A-Z).EXE
    [ "$case" = jemmex ] && dos_xms=false
    dos_cycles='fixed 1000'
    # The project's shared test binaries stand beside its checkout (INTRO_JEMM_DIR names another place).
    jemm_dir=${INTRO_JEMM_DIR:-$(cd "$(dirname "$0")/../../.." && pwd)/shared/dos-test/jemm}
    cp "$jemm_dir/$manager" "$dos_c/" || dosbox_fail "no $manager in $jemm_dir"
    run_intro_then_look "$manager LOAD >JEMM.TXT" "DOSPROBE F"
    dosbox_wait_graphics >/dev/null || dosbox_fail "the animation never showed"
    expect "$manager says it loaded: $(tr -d '\r' <"$dos_c/JEMM.TXT" | grep -i loaded)" \
        grep -qiE '(^| )loaded' "$dos_c/JEMM.TXT"
    expect_two_whole_frames
    dosbox_keys Up
    expect "DOSBox closes after the key" dosbox_wait_exit 60
    expect "status 0" test "$(recorded_status "$dos_c/STATUS.TXT")" = 0
    expect "the closing text on the 80x25 text screen" "$check" closing "$dos_c/SCREEN.BIN" 25
    expect "the interrupt vectors 1Bh and 23h put back" vectors_as_before VEC1.BIN VEC2.BIN
    ;;
novga)
    {
        echo "@echo off"
        echo "DOSPROBE S"
        echo "ren SCREEN.BIN BEFORE.BIN"
        batch_run_and_record "ZORVANE.COM >OUT.TXT" STATUS.TXT a
        echo "DOSPROBE S"
        echo "exit"
    } >"$dos_c/RUN.BAT"
    dosbox_start
    expect "DOSBox closes" dosbox_wait_exit 60
    expect "status 1" test "$(recorded_status "$dos_c/STATUS.TXT")" = 1
    expect "the one line on standard output: '$(tr -d '\r\n' <"$dos_c/OUT.TXT")'" \
        cmp -s "$dos_c/OUT.TXT" <(printf 'ZORVANE needs a VGA.\r\n')
    expect "a text screen of mode $(od -An -tu1 -N1 "$dos_c/BEFORE.BIN" | tr -d ' ') before" \
        test "$(stat -c %s "$dos_c/BEFORE.BIN" 2>/dev/null || echo 0)" -gt 8
    expect "the text screen as it was: mode, cursor and text" cmp -s "$dos_c/BEFORE.BIN" "$dos_c/SCREEN.BIN"
    ;;
conf)
    conf=$(cd "$(dirname "$0")/../../platform/dos" && pwd)/dosbox.conf
    cd "$dos_c" || dosbox_fail "no $dos_c"
    dosbox_launch "$conf"
    # The window's size says what it shows: 960x720 the animation, 640x400 the text screen.
    window_size() {
        eval "$(xdotool getwindowgeometry --shell "$dosbox_window")"
        echo "${WIDTH}x$HEIGHT"
    }
    for i in $(seq 100); do
        [ "$(window_size)" = 960x720 ] && break
        sleep 0.2
    done
    expect "the animation at once in a 960x720 window, 4:3: $(window_size)" \
        test "$(window_size)" = 960x720
    # Once the banner shows: a smoothing scaler would blend neighbours into colours that no
    # palette index of a frame has (the background, 13 greys, 12 inks).
    for i in $(seq 40); do
        colours=$(identify -format %k "$(dosbox_shot)")
        [ "$colours" -gt 12 ] && break
        sleep 0.3
    done
    expect "sharp: $colours colours, from 13 to a frame's 26" test "$colours" -gt 12 -a "$colours" -le 26
    dosbox_keys space
    sleep 3
    expect "the text screen after the key: $(window_size)" test "$(window_size)" = 640x400
    expect "DOSBox still open 3 seconds later" kill -0 "$dosbox_pid"
    dosbox_keys space
    expect "DOSBox closes after the next key" dosbox_wait_exit 20
    ;;
*)
    dosbox_fail "unknown case $case"
    ;;
esac

echo "$failures failed"
test "$failures" = 0
