// frames_harness.cpp -- a bare machine for the WebAssembly core in Node: every frame goes to the
// test's JavaScript, which says when to press a key; the console lines and the end go there too.
#include <emscripten.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "app/intro.h"
#include "gfx/frame.h"
#include "platform/common/console_font.h"
#include "platform/common/key_buffer.h"
#include "platform/platform.h"

extern "C" {
int harness_frame(const uint8_t* pixels, uint32_t frame);  // non-zero: press Enter now
void harness_line(const uint8_t* text, int length);
void harness_end(int status, const char* why);
}

namespace {

FrameBuffer screen;
KeyBuffer keys;
uint32_t frames;

[[noreturn]] void end(int status, const char* why) {
    harness_end(status, why);
    exit(status);
}

}  // namespace

TextMode startup_mode;
FrameBuffer* vga_screen;

void console_startup() {
    startup_mode = TextMode{3, 0};
}

void enter_graphics_mode() {
    memset(screen.pixels, 0, sizeof screen.pixels);
    vga_screen = &screen;
}

const Font8x16* query_font_8x16() {
    return &console_font_8x16;
}

void screen_written() {
    if (harness_frame(screen.pixels, ++frames) != 0) {
        keys.push(0x1C0D);
    }
}

void restore_text_mode(TextMode) {
    vga_screen = nullptr;
}

bool key_waiting() {
    return keys.waiting();
}

uint8_t read_key() {
    if (!keys.waiting()) {
        end(-1, "read_key would wait for ever");
    }
    return keys.read();
}

uint16_t console_write_line(const uint8_t* text, uint8_t length) {
    harness_line(text, length);
    return 0;
}

void exit_program(uint8_t status) {
    end(status, "exit_program");
}

void fatal_stop(uint16_t code) {
    end(code, "fatal_stop");
}

int main() {
    console_startup();
    run_intro();
}
