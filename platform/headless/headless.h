// headless.h -- a machine with no screen for tests and tools: scripted keyboard, memory and
// console, every outcome recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FrameBuffer;
struct Font8x16;

namespace headless {

// When a scripted event happens.
enum class When {
    at_start,     // already waiting when the program starts
    after_frame,  // right after frame n has been presented (frames count from 1)
    after_drain,  // once the keyboard has been drained, as the text mode comes back
    during_line,  // while console line n is written (lines count from 1)
};

enum class Event {
    key,             // a key word, (scan code << 8) | character code
    keyboard_break,  // Ctrl-Break: the break flag, and the word 0000h left waiting
};

struct Step {
    When when;
    uint32_t n;
    Event event;
    uint16_t word;
};

// Key words as a PC keyboard gives them.
inline constexpr uint16_t key_enter = 0x1C0D;
inline constexpr uint16_t key_space = 0x3920;
inline constexpr uint16_t key_escape = 0x011B;
inline constexpr uint16_t key_up = 0x4800;
inline constexpr uint16_t key_f1 = 0x3B00;

struct Script {
    std::vector<Step> steps;
    uint32_t memory_budget = 1u << 20;  // bytes that allocate_block may hand out in all
    uint32_t console_fail_line = 0;     // the console write that fails; 0 for none
    uint16_t console_fail_code = 0;     // the I/O code it reports
    uint64_t frame_limit = 1u << 20;    // a run still animating after this many frames is cut off
    const Font8x16* font = nullptr;     // the adapter's font; the console font when null
    std::function<void(uint64_t frame, const FrameBuffer& screen)> on_frame;
};

enum class Mode { startup_text, graphics };

struct Outcome {
    int status = -1;                         // exit status; -1 when cut off at the frame limit
    bool normal_end = false;                 // ended through exit_program, not fatal_stop or a break
    std::string standard_output;             // what fatal_stop wrote
    std::vector<std::string> console_lines;  // lines on the console since its screen was cleared
    Mode mode = Mode::startup_text;          // what the display showed at the end
    uint64_t frames = 0;                     // frames presented
    int blocks_outstanding = 0;              // blocks allocated and not released
    int key_codes_waiting = 0;               // codes still waiting at the end
    std::vector<std::string> calls;          // the services called, in order (no per-frame ones)
};

// Runs the program's entry (console_startup, then run_intro) on this machine. One run at a time.
Outcome run(const Script& script);

}  // namespace headless
