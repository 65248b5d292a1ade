// pace.cpp -- at most 70.086 frames a second, timed by the PIT's channel 0 and the BIOS tick count.
#include "platform/dos/pace.h"

#include "platform/dos/system.h"
#include "platform/platform.h"

namespace {

// The PIT counts 1,193,182 clocks a second. A VGA frame of mode 13h (25.175 MHz dot clock, 800
// dots a line, 449 lines: 70.086 frames a second) lasts 17,024.5 of them; the pace takes 17,045
// (70.00 frames a second). At exactly the display's rate the copy to the screen would meet the
// scan at the same line frame after frame, and a seam between two frames could stay there for
// good; a little slower, any seam moves on and is gone within seconds.
constexpr uint32_t frame_clocks = 17045;
constexpr uint32_t tick_clocks = 65536;  // a BIOS tick: one wrap of channel 0

bool started;
uint32_t due;  // the clock at which the next frame may follow, after the one just presented

uint8_t port_in(uint16_t port) {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void port_out(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

uint32_t save_flags_and_disable_interrupts() {
    uint32_t flags;
    asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(flags) : : "memory");
    return flags;
}

void restore_flags(uint32_t flags) {
    asm volatile("pushl %0\n\tpopfl" : : "r"(flags) : "memory", "cc");
}

// The BIOS tick count: 18.2 a second since midnight.
uint32_t bios_ticks() {
    return far_dword(0x40, 0x6C);
}

// PIT clocks since midnight, modulo 2^32: the BIOS tick count (one tick each 65,536 clocks, at
// each wrap of channel 0) times 65,536 plus the clocks of the tick in progress, which channel 0's
// latched count and output give. Read with interrupts off, so the tick count and the latch belong
// together: a wrap whose interrupt is still waiting in the interrupt controller counts its tick.
uint32_t pit_clock() {
    const uint32_t flags = save_flags_and_disable_interrupts();
    port_out(0x43, 0xC2);  // read-back: latch channel 0's count and status
    const uint8_t status = port_in(0x40);
    uint16_t count = port_in(0x40);
    count = static_cast<uint16_t>(count | port_in(0x40) << 8);
    port_out(0x20, 0x0A);  // the interrupt controller's request register
    const bool tick_waiting = (port_in(0x20) & 1) != 0;
    uint32_t ticks = bios_ticks();
    restore_flags(flags);

    // In mode 2 (a rate generator, as some programs leave it) the count runs down by 1 once a
    // tick; in mode 3, the BIOS's square wave, by 2 twice a tick, the output high in the first
    // half and low in the second.
    uint32_t into_tick = static_cast<uint16_t>(-count);
    if ((status & 0x06) == 0x06) {
        into_tick = (into_tick >> 1) + ((status & 0x80) != 0 ? 0 : 32768);
    }
    if (tick_waiting && into_tick < 32768) {
        ++ticks;
    }
    return ticks * 65536 + into_tick;
}

}  // namespace

#ifdef DOS_FRAME_METER
PaceRecord pace_record;
#endif

// A frame presented sooner than a VGA frame after the one before waits until it is due; a slower
// machine never waits. The picture is not synchronised with the display's retrace.
void screen_written() {
#ifdef DOS_FRAME_METER
    if (pace_record.frames++ == 0) {
        pace_record.first_tick = bios_ticks();
    }
#endif
    const uint32_t now = pit_clock();
    const auto early = static_cast<int32_t>(due - now);
    if (started && early > 0 && early <= static_cast<int32_t>(frame_clocks)) {
#ifdef DOS_FRAME_METER
        ++pace_record.waits;
#endif
        // Until it is due. Read in DOSBox, the clock now and then steps back by less than a tick;
        // one gone back further was set back (midnight came during the wait), and the frame
        // waits no more.
        const auto longest = static_cast<int32_t>(frame_clocks + tick_clocks);
        for (int32_t left = early; left > 0 && left <= longest;) {
            left = static_cast<int32_t>(due - pit_clock());
        }
        due += frame_clocks;
    } else {
        // The first frame, a late one, or a clock set back (the BIOS count restarts at midnight).
        started = true;
        due = now + frame_clocks;
    }
}
