# dosbox.sh -- runs DOS programs in DOSBox under a private Xvfb, unattended. Sourced by the DOS
# tests and the frame-rate script: dosbox_setup WORK, put the programs and RUN.BAT into $dos_c
# (drive C:), dosbox_start, then keys, screenshots and dosbox_wait_exit. RUN.BAT must end with
# "exit", which closes DOSBox.

dosbox_fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# WORK: a scratch folder, emptied first. dos_cycles, the emulated speed, may be changed before
# dosbox_start: the value of DOSBox's cycles setting ("fixed 3000" unless set), or empty for no
# cycles line at all, which leaves DOSBox's own default (auto) and its own choice of core. With a
# cycles line, dos_core is the core (normal unless set; auto is DOSBox's default). dos_machine is
# the emulated machine (svga_s3 unless set) and dos_xms DOSBox's own XMS (true unless set).
dosbox_setup() {
    dos_work=$1
    dos_c=$dos_work/c
    dos_cycles=${dos_cycles-fixed 3000}
    dos_core=${dos_core:-normal}
    dos_machine=${dos_machine:-svga_s3}
    dos_xms=${dos_xms:-true}
    local tool
    for tool in dosbox Xvfb xdpyinfo xdotool import; do
        command -v "$tool" >/dev/null || dosbox_fail "$tool is missing (scripts/install-deps test)"
    done
    rm -rf "$dos_work" && mkdir -p "$dos_c" "$dos_work/home" "$dos_work/captures" ||
        dosbox_fail "cannot make $dos_work"
    dosbox_pid=
    xvfb_pid=
    trap dosbox_cleanup EXIT
    # A display number drawn at random from a wide range, so that servers started one after
    # another do not take up a number just given up. Xvfb names the display on descriptor 3
    # once it takes clients; it is used only once a client has connected.
    local attempt i number
    for attempt in $(seq 20); do
        number=$((200 + (RANDOM * 32768 + RANDOM) % 29800))
        : >"$dos_work/display"
        Xvfb ":$number" -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$dos_work/display" \
            >"$dos_work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for i in $(seq 200); do
            [ -s "$dos_work/display" ] && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ "$(head -n 1 "$dos_work/display")" = "$number" ] &&
           DISPLAY=":$number" timeout 30 xdpyinfo >/dev/null 2>&1; then
            export DISPLAY=":$number"
            return 0
        fi
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=
    done
    dosbox_fail "Xvfb did not start: $(cat "$dos_work/xvfb.log")"
}

dosbox_cleanup() {
    [ -n "$dosbox_pid" ] && kill "$dosbox_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}

# Starts DOSBox on $dos_c/RUN.BAT and waits for its window.
dosbox_start() {
    cat >"$dos_work/dosbox.conf" <<EOF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=$dos_machine
memsize=16
captures=$dos_work/captures
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
$([ -n "$dos_cycles" ] && printf 'core=%s\ncycles=%s' "$dos_core" "$dos_cycles")
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[dos]
xms=$dos_xms
ems=false
umb=false
keyboardlayout=none
[autoexec]
mount c "$dos_c"
c:
RUN.BAT
EOF
    rm -f "$dos_work"/captures/*
    dosbox_launch "$dos_work/dosbox.conf"
}

# Starts DOSBox with the configuration file named, in the current folder, and waits for its window.
dosbox_launch() {
    HOME=$dos_work/home SDL_AUDIODRIVER=dummy timeout 200 \
        dosbox -conf "$1" -noconsole >"$dos_work/dosbox.log" 2>&1 &
    dosbox_pid=$!
    dosbox_window=$(timeout 30 xdotool search --sync --name '^DOSBox' 2>/dev/null | head -n 1)
    [ -n "$dosbox_window" ] || dosbox_fail "no DOSBox window: $(cat "$dos_work/dosbox.log")"
}

# Types keys (xdotool names) into the DOSBox window.
dosbox_keys() {
    xdotool windowfocus "$dosbox_window" 2>/dev/null
    sleep 0.2
    xdotool key --delay 60 "$@"
}

# An X screenshot of the DOSBox window (1:1 pixels: no scaler, no aspect correction), the new
# file's path on standard output. DOSBox's own Ctrl+F5 capture is not used: now and then its F5
# reaches the program as a key. machine=vgaonly shows the 320x200 modes doubled, at 640x400:
# every other pixel of every other row is taken.
dosbox_shot() {
    local shot
    shot=$(printf '%s/captures/shot-%03d.png' "$dos_work" $(($(ls "$dos_work/captures" | wc -l) + 1)))
    timeout 20 import -window "$dosbox_window" "$shot" 2>/dev/null && [ -s "$shot" ] || return 1
    if [ "$dos_machine" = vgaonly ] && [ "$(png_size "$shot")" = 640x400 ]; then
        mogrify -sample 50% "$shot" || return 1
    fi
    echo "$shot"
}

# Types a key while Ctrl is held down (well before and after, so that DOSBox sees them together).
dosbox_ctrl_key() {
    xdotool windowfocus "$dosbox_window" 2>/dev/null
    sleep 0.2
    xdotool keydown Control_L
    sleep 0.3
    xdotool key "$1"
    sleep 0.3
    xdotool keyup Control_L
}

# Width and height of a PNG, from its header.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}'
}

# Waits until DOSBox shows the 320x200 graphics mode (a text mode shows 720x400); the screenshot's
# path on standard output.
dosbox_wait_graphics() {
    local shot i
    for i in $(seq 40); do
        shot=$(dosbox_shot) && [ "$(png_size "$shot")" = 320x200 ] && { echo "$shot"; return 0; }
        sleep 0.5
    done
    return 1
}

# Waits up to $1 seconds for DOSBox to close (RUN.BAT reached its "exit").
dosbox_wait_exit() {
    local i
    for i in $(seq $(($1 * 10))); do
        kill -0 "$dosbox_pid" 2>/dev/null || { wait "$dosbox_pid" 2>/dev/null; dosbox_pid=; return 0; }
        sleep 0.1
    done
    return 1
}

# Batch lines that run a command and write its exit status (0, 1, 203, 255, or "other") to a
# file. Arguments: the command line, the file, a tag that keeps the labels apart.
batch_run_and_record() {
    cat <<EOF
$1
if errorlevel 255 goto s255$3
if errorlevel 204 goto other$3
if errorlevel 203 goto s203$3
if errorlevel 2 goto other$3
if errorlevel 1 goto s1$3
echo 0 >$2
goto done$3
:s255$3
echo 255 >$2
goto done$3
:s203$3
echo 203 >$2
goto done$3
:s1$3
echo 1 >$2
goto done$3
:other$3
echo other >$2
:done$3
EOF
}

# The status a batch recorded.
recorded_status() {
    tr -d '\r\n ' <"$1" 2>/dev/null
}
