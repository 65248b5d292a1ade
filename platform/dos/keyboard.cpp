// keyboard.cpp -- key codes through the keyboard BIOS, and the keyboard break.
#include "platform/dos/keyboard.h"

#include "platform/dos/bios.h"
#include "platform/dos/system.h"
#include "platform/platform.h"

namespace {

bool has_pending;
uint8_t pending_code;  // the scan code of an extended key whose character code 0 was read

bool bios_key_waiting() {
    Registers r{0x0100, 0, 0, 0};
    return !keyboard_bios(r);
}

uint16_t bios_read_key() {
    Registers r{0x0000, 0, 0, 0};
    keyboard_bios(r);
    return r.ax;
}

// Reads and discards every key waiting in the BIOS and a pending second code.
void discard_keys() {
    has_pending = false;
    while (bios_key_waiting()) {
        bios_read_key();
    }
}

}  // namespace

bool key_waiting() {
    return has_pending || bios_key_waiting();
}

uint8_t read_key() {
    uint8_t code;
    if (has_pending) {
        has_pending = false;
        code = pending_code;
    } else {
        const uint16_t word = bios_read_key();
        code = static_cast<uint8_t>(word);
        if (word == 0) {
            code = 3;  // the pair Ctrl-Break leaves
        } else if (code == 0) {
            has_pending = true;
            pending_code = static_cast<uint8_t>(word >> 8);
        }
    }
    break_check();
    return code;
}

void break_check() {
    if (dos_break_flag == 0) {
        return;
    }
    dos_break_flag = 0;
    discard_keys();
    // The BIOS marks the break in its own data too (bit 7 of the byte at 0040:0071). A DOS that
    // reads that mark (FreeDOS's kernel does, at its next console call) would take this break
    // for one of its own: a second "^C", its own break status, the command interpreter asking
    // whether to end the batch file, a key taken from the next command line.
    far_store_byte(0x40, 0x71, far_byte(0x40, 0x71) & 0x7F);
    for (const char c : "^C\r\n") {
        if (c != 0) {
            bios_teletype(c);
        }
    }
    end_program(255);
}
