// video.cpp -- the VGA's modes and font through the video BIOS, and the picture in display memory.
#include "platform/dos/bios.h"
#include "platform/dos/console.h"
#include "platform/dos/system.h"
#include "platform/platform.h"

FrameBuffer* vga_screen;

void enter_graphics_mode() {
    Registers r{0x0013, 0, 0, 0};
    video_bios(r);
    dos_enter_unreal();  // a BIOS may have left protected mode with ordinary limits
    vga_screen = static_cast<FrameBuffer*>(far_pointer(0xA0000));
}

const Font8x16* query_font_8x16() {
    uint16_t ax = 0x1130, bx = 0x0600;  // ES:BP comes back pointing at the 8x16 font
    uint16_t segment, offset;
    asm volatile("pushl %%ebp\n\tpushl %%es\n\tint $0x10\n\tmov %%es, %2\n\tmov %%bp, %3\n\t"
                 "popl %%es\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx), "=&r"(segment), "=&r"(offset)
                 :
                 : "cx", "dx", "memory");
    return static_cast<const Font8x16*>(far_pointer((uint32_t{segment} << 4) + offset));
}

void restore_text_mode(TextMode mode) {
    Registers r{mode.bios_mode, 0, 0, 0};
    video_bios(r);
    if (mode.tall) {
        Registers font{0x1112, 0, 0, 0};
        video_bios(font);
    }
    dos_enter_unreal();
    console_mode_changed();
    vga_screen = nullptr;
}
