// hosted.cpp -- the platform services that every hosted layer shares, over its operations.
#include "platform/common/hosted.h"

#include <cstdlib>

#include "gfx/frame.h"
#include "platform/common/console_font.h"
#include "platform/common/key_buffer.h"
#include "platform/common/pace.h"
#include "platform/common/runtime_error.h"
#include "platform/platform.h"

namespace {

// The I/O code a console line that cannot be written reports: 101, disk write error.
constexpr uint16_t console_write_failed = 101;

// Word left by closing the window: it ends the animation as Escape would.
constexpr uint16_t close_word = 0x011B;

const HostedLayer* layer;
KeyBuffer keys;
FramePace pace;

// The layer's end, which does not return.
[[noreturn]] void end(int status) {
    layer->end(status);
    std::abort();
}

void check_break() {
    if (!keys.take_break()) {
        return;
    }
    if (layer->close != nullptr) {
        layer->close();  // a picture in the terminal would take the line with it
    }
    static const uint8_t caret_c[] = {'^', 'C'};
    layer->write_line(caret_c, 2);
    end(255);
}

}  // namespace

TextMode startup_mode;
FrameBuffer* vga_screen;

void hosted_start(const HostedLayer& hosted) {
    layer = &hosted;
    startup_mode = TextMode{3, 0};  // 80x25 in colour, as a PC's console comes up
}

void hosted_key(uint16_t word) {
    keys.push(word);
}

void hosted_break() {
    keys.push_break();
}

void hosted_close() {
    keys.push(close_word);
}

void hosted_pace_restart() {
    pace = FramePace{};
}

const Font8x16* query_font_8x16() {
    return &console_font_8x16;
}

void screen_written() {
    if (layer->show_then_wait) {
        layer->show(*vga_screen);
        pace_frame(pace, layer->clock_seconds());
        layer->clock_wait_until(pace_next_due(pace));
        return;
    }
    const PaceStep step = pace_frame(pace, layer->clock_seconds());
    if (step.show) {
        layer->clock_wait_until(step.show_at);
        layer->show(*vga_screen);
    }
    if (layer->frame_paced != nullptr) {
        layer->frame_paced(pace.frames);
    }
    layer->poll();
}

bool key_waiting() {
    layer->take();
    return keys.waiting();
}

uint8_t read_key() {
    while (!keys.waiting()) {
        if (layer->idle != nullptr) {
            layer->idle();
        } else {
            layer->clock_wait_until(layer->clock_seconds() + 0.01);
        }
        layer->poll();
    }
    const uint8_t code = keys.read();
    check_break();
    return code;
}

uint16_t console_write_line(const uint8_t* text, uint8_t length) {
    if (const int failed = layer->write_line(text, length)) {
        if (layer->write_failed != nullptr) {
            layer->write_failed(failed);
        }
        return console_write_failed;
    }
    layer->take();
    check_break();
    return 0;
}

void fatal_stop(uint16_t code) {
    uint16_t segment = 0;
    uint16_t offset = 0;
    if (layer->fault_location != nullptr) {
        layer->fault_location(__builtin_return_address(0), segment, offset);
    }
    char line[runtime_error_line_bytes];
    const int bytes = format_runtime_error(line, code, segment, offset);
    layer->write_runtime_error(line, bytes);
    end(code);
}
