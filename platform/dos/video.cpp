// video.cpp -- the display and the console on a VGA through the video BIOS and display memory.
#include "platform/dos/dos.h"
#include "platform/platform.h"

TextMode startup_mode;
FrameBuffer* vga_screen;
Console console;
uint32_t dos_image_base;

namespace {

uint8_t startup_attribute;

struct SavedVector {
    uint8_t number;
    uint16_t segment, offset;
};

// In .data, not .bss: the start-up's memory check may end the program before bss is cleared.
__attribute__((section(".data"))) SavedVector saved_vectors[2] = {{0x1B, 0, 0}, {0x23, 0, 0}};
__attribute__((section(".data"))) bool vectors_hooked = false;

uint8_t bios_data_byte(uint16_t offset) {
    return *static_cast<volatile uint8_t*>(far_pointer(0x400u + offset));
}

uint16_t bios_data_word(uint16_t offset) {
    return *static_cast<volatile uint16_t*>(far_pointer(0x400u + offset));
}

// The current mode's shape from the BIOS: columns, rows (0 in the BIOS data on adapters before
// the EGA: 25), text memory of the active page; the window the whole screen.
void read_console_shape(uint8_t mode, uint8_t columns) {
    const uint8_t last_row = bios_data_byte(0x84);
    console.columns = columns;
    console.left = 0;
    console.top = 0;
    console.right = static_cast<uint8_t>(columns - 1);
    console.bottom = last_row != 0 ? last_row : 24;
    const uint32_t memory = mode == 7 ? 0xB0000u : 0xB8000u;
    console.cells = static_cast<uint16_t*>(far_pointer(memory + bios_data_word(0x4E)));
}

void get_vector(SavedVector& v) {
    uint16_t ax = 0x3500u | v.number;
    uint16_t segment, offset;
    asm volatile("pushl %%es\n\tint $0x21\n\tmov %%es, %1\n\tpopl %%es"
                 : "+a"(ax), "=&r"(segment), "=b"(offset)
                 :
                 : "memory");
    v.segment = segment;
    v.offset = offset;
}

void set_vector(uint8_t number, uint16_t segment, uint16_t offset) {
    uint16_t ax = 0x2500u | number;
    asm volatile("pushl %%ds\n\tmov %1, %%ds\n\tint $0x21\n\tpopl %%ds"
                 : "+a"(ax)
                 : "r"(segment), "d"(offset)
                 : "memory");
}

uint16_t code_segment() {
    uint16_t segment;
    asm("mov %%cs, %0" : "=r"(segment));
    return segment;
}

[[noreturn]] void refuse(const char* text_with_dollar) {
    Registers r{0x0900, 0, 0, static_cast<uint16_t>(reinterpret_cast<uint32_t>(text_with_dollar))};
    dos_call(r);
    end_program(1);
}

}  // namespace

void restore_vectors() {
    if (!vectors_hooked) {
        return;
    }
    for (const SavedVector& v : saved_vectors) {
        set_vector(v.number, v.segment, v.offset);
    }
    vectors_hooked = false;
}

void console_startup() {
    dos_image_base = uint32_t{code_segment()} << 4;
    if (dos_enter_unreal() != 0) {
        refuse("ZORVANE needs the processor in real mode: run it without EMM386 and outside "
               "Windows.\r\n$");
    }

    Registers r{0x0F00, 0, 0, 0};
    video_bios(r);
    uint8_t mode = static_cast<uint8_t>(r.ax);
    if (mode > 3 && mode != 7) {
        Registers set{0x0003, 0, 0, 0};
        video_bios(set);
        dos_enter_unreal();
        r = Registers{0x0F00, 0, 0, 0};
        video_bios(r);
        mode = static_cast<uint8_t>(r.ax);
    }
    const uint8_t page = static_cast<uint8_t>(r.bx >> 8);
    read_console_shape(mode, static_cast<uint8_t>(r.ax >> 8));
    startup_mode = TextMode{mode, console.bottom > 24};

    Registers cursor{0x0300, static_cast<uint16_t>(page << 8), 0, 0};
    video_bios(cursor);
    console.row = static_cast<uint8_t>(cursor.dx >> 8);
    console.column = static_cast<uint8_t>(cursor.dx);
    Registers under{0x0800, static_cast<uint16_t>(page << 8), 0, 0};
    video_bios(under);
    startup_attribute = static_cast<uint8_t>((under.ax >> 8) & 0x7F);
    console.attribute = startup_attribute;

    for (SavedVector& v : saved_vectors) {
        get_vector(v);
    }
    vectors_hooked = true;
    const uint16_t cs = code_segment();
    set_vector(0x1B, cs, static_cast<uint16_t>(reinterpret_cast<uint32_t>(&dos_break_handler)));
    set_vector(0x23, cs, static_cast<uint16_t>(reinterpret_cast<uint32_t>(&dos_ignore_handler)));
}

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
    Registers now{0x0F00, 0, 0, 0};
    video_bios(now);
    read_console_shape(static_cast<uint8_t>(now.ax), static_cast<uint8_t>(now.ax >> 8));
    console.row = 0;
    console.column = 0;
    console.attribute = startup_attribute;
    vga_screen = nullptr;
}

void place_cursor() {
    Registers r{0x0200, 0, 0, static_cast<uint16_t>(console.row << 8 | console.column)};
    video_bios(r);
}

namespace {

void line_feed() {
    if (console.row < console.bottom) {
        ++console.row;
        return;
    }
    Registers r{0x0601, static_cast<uint16_t>(console.attribute << 8),
                static_cast<uint16_t>(console.top << 8 | console.left),
                static_cast<uint16_t>(console.bottom << 8 | console.right)};
    video_bios(r);
}

}  // namespace

uint16_t console_write_line(const uint8_t* text, uint8_t length) {
    for (uint8_t i = 0; i < length; ++i) {
        console.cells[console.row * console.columns + console.column] =
            static_cast<uint16_t>(console.attribute << 8 | text[i]);
        if (++console.column > console.right) {
            console.column = console.left;
            line_feed();
        }
    }
    console.column = console.left;
    line_feed();
    place_cursor();
    break_check();
    return 0;
}
