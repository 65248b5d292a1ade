// video.cpp -- the VGA's modes and font through the video BIOS, and its picture as a frame.
#include "platform/dos/bios.h"
#include "platform/dos/console.h"
#include "platform/dos/frames.h"
#include "platform/dos/system.h"
#include "platform/platform.h"

FrameBuffer FRAME_MEMORY* vga_screen;

namespace {

Font8x16 font;  // the adapter's, copied into the program's segment: unchanged, as the BIOS's

}  // namespace

void enter_graphics_mode() {
    Registers r{0x0013, 0, 0, 0};
    video_bios(r);
    vga_screen = screen_frame();
}

const Font8x16* query_font_8x16() {
    uint16_t ax = 0x1130, bx = 0x0600;  // ES:BP comes back pointing at the 8x16 font
    uint16_t segment, offset;
    asm volatile("pushl %%ebp\n\tpushw %%es\n\tint $0x10\n\tmovw %%es, %2\n\tmovw %%bp, %3\n\t"
                 "popw %%es\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx), "=&r"(segment), "=&r"(offset)
                 :
                 : "cx", "dx", "memory");
    for (uint16_t i = 0; i < sizeof font.glyph_rows; i += 2) {
        const uint16_t rows = far_word(segment, static_cast<uint16_t>(offset + i));
        font.glyph_rows[i] = static_cast<uint8_t>(rows);
        font.glyph_rows[i + 1] = static_cast<uint8_t>(rows >> 8);
    }
    return &font;
}

void restore_text_mode(TextMode mode) {
    Registers r{mode.bios_mode, 0, 0, 0};
    video_bios(r);
    if (mode.tall) {
        Registers font_8x8{0x1112, 0, 0, 0};
        video_bios(font_8x8);
    }
    console_mode_changed();
    vga_screen = nullptr;
}
