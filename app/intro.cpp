// intro.cpp -- run_intro, the one place that decides the order of all work.
#include "app/intro.h"

#include "fx/tables.h"
#include "fx/tunnel.h"
#include "gfx/banner.h"
#include "gfx/frame.h"
#include "platform/platform.h"

namespace {

// Reads and discards every key code waiting at this moment; never waits for a key.
void drain_keyboard() {
    while (key_waiting()) {
        read_key();
    }
}

// Writes the closing text line by line; a failed line ends the program with the console's code.
void write_closing_text() {
    for (const ClosingLine& line : closing_text) {
        const uint16_t code = console_write_line(line.chars, line.length);
        if (code != 0) {
            fatal_stop(code);
        }
    }
}

}  // namespace

void run_intro() {
    enter_graphics_mode();
    banner_font = query_font_8x16();
    build_tables();
    work_frame = static_cast<FrameBuffer FRAME_MEMORY*>(allocate_block(frame_bytes));
    text_layer = static_cast<FrameBuffer FRAME_MEMORY*>(allocate_block(frame_bytes));
    clear_frame(work_frame);
    // Takes no target: it draws through work_frame, which must be allocated and cleared by now.
    compose_banner();
    copy_frame(work_frame, text_layer);
    phase_x = 30;
    phase_y = 90;

    do {
        // Wipes the last frame's rings; draw_tunnel only adds dots, so they would pile up
        // otherwise.
        copy_frame(text_layer, work_frame);
        draw_tunnel(work_frame);
        advance_phases();
        present_frame(work_frame);
    } while (!key_waiting());

    drain_keyboard();
    release_block(work_frame, frame_bytes);
    release_block(text_layer, frame_bytes);
    restore_text_mode(startup_mode);
    write_closing_text();
    exit_program(0);
}
