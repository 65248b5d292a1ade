// headless.cpp -- the platform services of the headless machine, and its run harness.
#include "platform/headless/headless.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/intro.h"
#include "gfx/frame.h"
#include "platform/common/console_font.h"
#include "platform/common/host_location.h"
#include "platform/common/key_buffer.h"
#include "platform/common/runtime_error.h"
#include "platform/platform.h"

namespace {

// Plays the machine for one run of the program: the services answer from a Script and record what
// was asked of them in an Outcome. run puts a Machine on the heap, points machine at it and calls
// console_startup, then run_intro; the services work on that one object. Scripted keys and breaks
// are queued when the service they are tied to is reached, so timing depends on calls, not on a
// clock. A service that ends the program jumps back into run, which gathers the leftovers and
// returns the Outcome.
struct Machine {
    const headless::Script* script = nullptr;
    headless::Outcome outcome;
    std::jmp_buf end;
    KeyBuffer keys;
    bool break_flag = false;
    uint32_t memory_used = 0;
    // Counts failed writes too and is not reset when the console is cleared, so line numbers go on
    // through the whole run.
    uint32_t lines_written = 0;
    std::vector<void*> blocks;  // in the order allocated; null once released
    FrameBuffer screen;
};

Machine* machine;

void call(const char* name) {
    machine->outcome.calls.emplace_back(name);
}

// Queues the steps tied to this moment, in script order; several may share it. at_start and
// after_drain are raised with n 0, so a step for them needs n 0 to match.
void happen(headless::When when, uint32_t n) {
    for (const headless::Step& step : machine->script->steps) {
        if (step.when != when || step.n != n) {
            continue;
        }
        if (step.event == headless::Event::keyboard_break) {
            // The flag takes effect at the next check_break, while the word 0000h makes
            // key_waiting true, so a program that polls goes on to read_key and meets the break
            // there.
            machine->break_flag = true;
            machine->keys.push(0x0000);
        } else {
            machine->keys.push(step.word);
        }
    }
}

[[noreturn]] void end_run(int status, bool normal) {
    machine->outcome.status = status;
    machine->outcome.normal_end = normal;
    std::longjmp(machine->end, 1);
}

void record_line(const uint8_t* text, size_t length) {
    machine->outcome.console_lines.emplace_back(reinterpret_cast<const char*>(text), length);
}

void check_break() {
    if (!machine->break_flag) {
        return;
    }
    machine->break_flag = false;
    machine->keys.clear();
    call("keyboard_break");
    record_line(reinterpret_cast<const uint8_t*>("^C"), 2);
    end_run(255, false);
}

}  // namespace

TextMode startup_mode;
FrameBuffer* vga_screen;

void console_startup() {
    call("console_startup");
    startup_mode = TextMode{3, 0};
    machine->outcome.mode = headless::Mode::startup_text;
    happen(headless::When::at_start, 0);
}

void enter_graphics_mode() {
    call("enter_graphics_mode");
    std::memset(machine->screen.pixels, 0, sizeof machine->screen.pixels);
    vga_screen = &machine->screen;
    machine->outcome.mode = headless::Mode::graphics;
}

const Font8x16* query_font_8x16() {
    call("query_font_8x16");
    return machine->script->font != nullptr ? machine->script->font : &console_font_8x16;
}

void screen_written() {
    const uint64_t frame = ++machine->outcome.frames;
    if (machine->script->on_frame) {
        machine->script->on_frame(frame, machine->screen);
    }
    happen(headless::When::after_frame, static_cast<uint32_t>(frame));
    // A waiting key puts off the cut-off: with a limit of 255, a key scripted after frame 255 is
    // already queued here and can still be read. on_frame has seen the frame either way.
    if (frame >= machine->script->frame_limit && !machine->keys.waiting()) {
        call("frame_limit");
        end_run(-1, false);
    }
}

void restore_text_mode(TextMode mode) {
    call("restore_text_mode");
    happen(headless::When::after_drain, 0);
    if (mode.bios_mode == startup_mode.bios_mode) {
        machine->outcome.mode = headless::Mode::startup_text;
    }
    vga_screen = nullptr;
    machine->outcome.console_lines.clear();
}

bool key_waiting() {
    return machine->keys.waiting();
}

uint8_t read_key() {
    call("read_key");
    if (!machine->keys.waiting()) {
        // A real keyboard would wait here for ever; no key is scripted to come.
        call("read_key_would_wait");
        end_run(-1, false);
    }
    // The code is taken before the break is acted on; with a break pending it is dropped, as
    // check_break then does not return.
    const uint8_t code = machine->keys.read();
    check_break();
    return code;
}

uint16_t console_write_line(const uint8_t* text, uint8_t length) {
    const uint32_t line = ++machine->lines_written;
    call("console_write_line");
    // Lines count from 1, so the default 0 matches none. A failing line is not recorded, raises no
    // during_line step and leaves a pending break alone.
    if (line == machine->script->console_fail_line) {
        return machine->script->console_fail_code;
    }
    record_line(text, length);
    happen(headless::When::during_line, line);
    check_break();
    return 0;
}

void* allocate_block(uint16_t size) {
    call("allocate_block");
    if (machine->memory_used + size > machine->script->memory_budget) {
        fatal_stop(203);
    }
    void* block = std::aligned_alloc(16, size);
    if (block == nullptr) {
        fatal_stop(203);
    }
    machine->memory_used += size;
    machine->blocks.push_back(block);
    return block;
}

// Recorded with the block's place in the order of allocation: "release_block 1" gives back the
// first block allocated.
void release_block(void* block, uint16_t size) {
    for (size_t i = 0; i < machine->blocks.size(); ++i) {
        if (block != nullptr && machine->blocks[i] == block) {
            machine->outcome.calls.push_back("release_block " + std::to_string(i + 1));
            // The slot is emptied, not erased, so later blocks keep their numbers and a second
            // release of the same block finds no match.
            machine->blocks[i] = nullptr;
            std::free(block);
            machine->memory_used -= size;
            return;
        }
    }
    call("release_block_unknown");
}

void exit_program(uint8_t status) {
    call("exit_program");
    end_run(status, true);
}

void fatal_stop(uint16_t code) {
    call("fatal_stop");
    uint16_t segment = 0;
    uint16_t offset = 0;
    // The return address has to be taken in this function itself for the location to be that of
    // the call.
    host_fault_location(__builtin_return_address(0), segment, offset);
    char line[runtime_error_line_bytes];
    const int bytes = format_runtime_error(line, code, segment, offset);
    machine->outcome.standard_output.append(line, static_cast<size_t>(bytes));
    end_run(static_cast<uint8_t>(code), false);  // an exit status is the code's low byte
}

namespace headless {

Outcome run(const Script& script) {
    // The machine lives on the heap: the jump back from an ending service leaves it intact.
    const auto owned = std::make_unique<Machine>();
    Machine& state = *owned;
    state.script = &script;
    machine = &state;
    // setjmp gives 0 at first and 1 after end_run's jump, so either way control reaches the
    // collecting below. If run_intro returned by itself, status would stay -1.
    if (setjmp(state.end) == 0) {
        console_startup();
        run_intro();
    }
    Outcome outcome = std::move(state.outcome);
    for (void* block : state.blocks) {
        outcome.blocks_outstanding += block != nullptr;
        std::free(block);
    }
    while (state.keys.waiting()) {
        state.keys.read();
        ++outcome.key_codes_waiting;
    }
    vga_screen = nullptr;
    machine = nullptr;
    return outcome;
}

}  // namespace headless
