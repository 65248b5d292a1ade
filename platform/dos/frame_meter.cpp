// frame_meter.cpp -- ZMETER.COM only: at the normal end, the frames that the pace counted against
// the BIOS timer, those that waited and a checksum of the tables built at start-up, on standard
// output.
#include "fx/tables.h"
#include "platform/dos/pace.h"
#include "platform/dos/system.h"
#include "platform/dos/table_checksum.h"
#include "platform/platform.h"

namespace {

uint32_t bios_ticks() {
    return far_dword(0x40, 0x6C);  // 18.2 a second
}

void write_text(const char* text, uint16_t length) {
    uint16_t ax = 0x4000;  // write to handle 1, standard output; AX comes back as the count
    asm volatile("int $0x21"
                 : "+a"(ax)
                 : "b"(uint16_t{1}), "c"(length),
                   "d"(static_cast<uint16_t>(reinterpret_cast<uint32_t>(text)))
                 : "memory", "cc");
}

void write_number(uint32_t value) {
    char digits[10];
    int at = 10;
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    write_text(&digits[at], static_cast<uint16_t>(10 - at));
}

void write_hex(uint32_t value) {
    char digits[8];
    for (int i = 7; i >= 0; --i) {
        digits[i] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    }
    write_text(digits, 8);
}

}  // namespace

// ZMETER.COM's normal end: "frames F ticks T tables X waits W", then the end. F frames were
// presented after the first one, T timer ticks after it; X is table_checksum() of the tables as
// this machine built them; W frames waited for their time.
void exit_program(uint8_t status) {
    const uint32_t ticks = bios_ticks() - pace_record.first_tick;
    write_text("frames ", 7);
    write_number(pace_record.frames - 1);
    write_text(" ticks ", 7);
    write_number(ticks);
    write_text(" tables ", 8);
    write_hex(table_checksum());
    write_text(" waits ", 7);
    write_number(pace_record.waits);
    write_text("\r\n", 2);
    end_program(status);
}
