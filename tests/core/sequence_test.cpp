// sequence_test.cpp -- the whole program on the headless machine: keys, breaks, memory, console.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "app/intro.h"
#include "platform/headless/headless.h"
#include "tests/support/closing_text.h"

namespace {

using headless::Event;
using headless::Mode;
using headless::Outcome;
using headless::Script;
using headless::When;

// Both constants are set before any test runs, in the order they are declared, so closing_lines
// must stay above last_line. With no golden text the list is empty and last_line is 0.
const std::vector<std::string> closing_lines = golden_closing_lines();
const auto last_line = static_cast<uint32_t>(closing_lines.size());

// What n counts depends on when: frames for after_frame, console lines for during_line, both from
// 1. The at_start and after_drain steps here pass 0.
headless::Step key(When when, uint32_t n, uint16_t word) {
    return {when, n, Event::key, word};
}
headless::Step keyboard_break(When when, uint32_t n) {
    return {when, n, Event::keyboard_break, 0};
}

// Compares whole log entries, so a release has to be named with its block number, as in
// "release_block 1".
int count(const Outcome& o, const std::string& call) {
    return static_cast<int>(std::count(o.calls.begin(), o.calls.end(), call));
}

// The state every undisturbed run must leave: text mode back, the full closing text on the
// console, both blocks released. Standard output stays empty because that is where a runtime error
// line would appear.
void expect_normal_end(const Outcome& o) {
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.normal_end);
    EXPECT_EQ(o.mode, Mode::startup_text);
    EXPECT_EQ(o.console_lines, closing_lines);
    EXPECT_EQ(o.blocks_outstanding, 0);
    EXPECT_EQ(o.standard_output, "");
}

TEST(Sequence, ClosingTextTable) {
    ASSERT_FALSE(closing_lines.empty()) << "tests/golden/closing-text.txt is missing or empty";
    // The counts must agree before the loop, which indexes closing_lines by the table's count.
    ASSERT_EQ(static_cast<size_t>(closing_line_count), closing_lines.size());
    for (int i = 0; i < closing_line_count; ++i) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(closing_text[i].chars), closing_text[i].length),
                  closing_lines[static_cast<size_t>(i)]);
    }
    // Byte 254 cannot occur in UTF-8 text, so this pins the table to raw single-byte characters.
    EXPECT_EQ(closing_text[0].chars[0], 254);
}

// Compares the entire call log, so an extra, missing or swapped call fails. The blocks are
// released before text mode returns, and the closing lines are written only after that.
TEST(Sequence, ServicesInOrder) {
    Script script;
    script.steps = std::vector<headless::Step>{key(When::after_frame, 3, headless::key_space)};
    const Outcome o = headless::run(script);
    expect_normal_end(o);
    EXPECT_EQ(o.frames, 3u);
    std::vector<std::string> expected = {"console_startup", "enter_graphics_mode", "query_font_8x16",
                                         "allocate_block",  "allocate_block",      "read_key",
                                         "release_block 1", "release_block 2",     "restore_text_mode"};
    expected.insert(expected.end(), closing_lines.size(), "console_write_line");
    expected.push_back("exit_program");
    EXPECT_EQ(o.calls, expected);
}

// A key waiting before the start still lets one frame be shown. An extended key yields two codes
// and so takes two reads: escape, F1 and two letters make 1 + 2 + 1 + 1 = 5. Of twenty keys
// pressed at once only fifteen are read, as the keyboard buffer holds no more.
TEST(Sequence, KeysEndTheAnimationAndAreAllDrained) {
    const struct {
        const char* name;
        std::vector<headless::Step> steps;
        uint64_t frames;
        int reads;
    } cases[] = {
        {"key waiting at start", {key(When::at_start, 0, headless::key_enter)}, 1, 1},
        {"extended key", {key(When::after_frame, 40, headless::key_up)}, 40, 2},
        {"several keys",
         {key(When::after_frame, 7, headless::key_escape), key(When::after_frame, 7, headless::key_f1),
          key(When::after_frame, 7, 0x1E61), key(When::after_frame, 7, 0x3062)},
         7,
         5},
        {"a full buffer", std::vector<headless::Step>(20, key(When::after_frame, 2, 0x1E61)), 2, 15},
    };
    for (const auto& c : cases) {
        Script script;
        script.steps = c.steps;
        const Outcome o = headless::run(script);
        SCOPED_TRACE(c.name);
        expect_normal_end(o);
        EXPECT_EQ(o.frames, c.frames);
        EXPECT_EQ(count(o, "read_key"), c.reads);
        EXPECT_EQ(o.key_codes_waiting, 0);
    }
}

// The space ends the animation and is drained. The arrow and the letter arrive later, when the
// program reads no more keys, so they are left for whatever runs next.
TEST(Sequence, KeysAfterTheDrainStayWaiting) {
    Script script;
    script.steps = std::vector<headless::Step>{key(When::after_frame, 2, headless::key_space), key(When::after_drain, 0, headless::key_up),
                    key(When::during_line, 9, 0x1E61)};
    const Outcome o = headless::run(script);
    expect_normal_end(o);
    EXPECT_EQ(o.key_codes_waiting, 3);  // the arrow's two codes and the letter
}

// The break takes effect in the first read_key of the drain, which never returns to the program.
// Nothing after it happens: the mode stays graphics, both blocks stay allocated and no closing
// line is written.
TEST(Sequence, KeyboardBreakDuringTheAnimationStopsAtTheDrain) {
    for (uint32_t frame : {1u, 2u, 100u}) {
        Script script;
        // The break is queued ahead of the key in the same frame; the key is gone at the end as
        // well.
        script.steps = std::vector<headless::Step>{keyboard_break(When::after_frame, frame), key(When::after_frame, frame, headless::key_space)};
        const Outcome o = headless::run(script);
        SCOPED_TRACE(frame);
        EXPECT_EQ(o.status, 255);
        EXPECT_FALSE(o.normal_end);
        EXPECT_EQ(o.frames, frame);
        EXPECT_EQ(o.mode, Mode::graphics);
        EXPECT_EQ(o.console_lines, std::vector<std::string>{"^C"});
        EXPECT_EQ(o.blocks_outstanding, 2);
        EXPECT_EQ(count(o, "read_key"), 1);
        EXPECT_EQ(count(o, "release_block 1") + count(o, "release_block 2"), 0);
        EXPECT_EQ(o.key_codes_waiting, 0);
        EXPECT_EQ(o.standard_output, "");
    }
}

// No key is scripted, so the break alone has to end the animation, and it does so only once the
// first frame has been shown.
TEST(Sequence, KeyboardBreakDuringStartUpEndsAfterTheFirstFrame) {
    Script script;
    script.steps = std::vector<headless::Step>{keyboard_break(When::at_start, 0)};
    const Outcome o = headless::run(script);
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.frames, 1u);
    EXPECT_EQ(o.mode, Mode::graphics);
    EXPECT_EQ(o.console_lines, std::vector<std::string>{"^C"});
}

TEST(Sequence, KeyboardBreakAfterTheDrainEndsAfterTheLineBeingWritten) {
    const struct {
        When when;
        uint32_t n;
        size_t lines_before_break;
    } cases[] = {{When::after_drain, 0, 1}, {When::during_line, 1, 1}, {When::during_line, 6, 6},
                 {When::during_line, last_line, last_line}};
    for (const auto& c : cases) {
        Script script;
        script.steps = std::vector<headless::Step>{key(When::after_frame, 5, headless::key_enter), keyboard_break(c.when, c.n),
                        key(When::during_line, last_line, 0x1E61)};
        const Outcome o = headless::run(script);
        SCOPED_TRACE(c.lines_before_break);
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.mode, Mode::startup_text);
        // The console must hold exactly the lines finished before the break, then the break's own
        // mark.
        std::vector<std::string> expected(closing_lines.begin(),
                                          closing_lines.begin() + static_cast<long>(c.lines_before_break));
        expected.push_back("^C");
        EXPECT_EQ(o.console_lines, expected);
        EXPECT_EQ(o.blocks_outstanding, 0);
        EXPECT_EQ(count(o, "exit_program"), 0);
        EXPECT_EQ(o.key_codes_waiting, 0);  // the break discards every waiting key
    }
}

// Each buffer takes 64000 bytes. Budgets 0 and 63999 fail on the first request; 64000 and 127999
// satisfy the first and fail on the second, 127999 leaving 63999, one byte short. The error comes
// after the switch to graphics and before any frame.
TEST(Sequence, NoMemoryForEitherBufferIsRuntimeError203) {
    // The address may be any four-digit hexadecimal pair, but regex_match covers the whole output,
    // so nothing may come before or after the line.
    const std::regex line(R"(Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)");
    for (uint32_t budget : {0u, 63999u, 64000u, 127999u}) {
        Script script;
        script.memory_budget = budget;
        script.steps = std::vector<headless::Step>{key(When::at_start, 0, headless::key_space)};
        const Outcome o = headless::run(script);
        SCOPED_TRACE(budget);
        EXPECT_EQ(o.status, 203);
        EXPECT_TRUE(std::regex_match(o.standard_output, line)) << o.standard_output;
        EXPECT_EQ(o.mode, Mode::graphics);
        EXPECT_TRUE(o.console_lines.empty());
        EXPECT_EQ(o.frames, 0u);
        EXPECT_EQ(count(o, "allocate_block"), budget < 64000 ? 1 : 2);
    }
    Script enough;
    // Exactly two buffers, 2 * 64000, with nothing to spare, must be enough.
    enough.memory_budget = 128000;
    enough.steps = std::vector<headless::Step>{key(When::at_start, 0, headless::key_space)};
    expect_normal_end(headless::run(enough));
}

TEST(Sequence, ConsoleFailureStopsWithItsCode) {
    for (uint32_t line : {1u, 2u, 4u, last_line}) {
        Script script;
        script.steps = std::vector<headless::Step>{key(When::at_start, 0, headless::key_space)};
        script.console_fail_line = line;
        script.console_fail_code = 101;
        const Outcome o = headless::run(script);
        SCOPED_TRACE(line);
        EXPECT_EQ(o.status, 101);
        EXPECT_EQ(o.console_lines,
                  std::vector<std::string>(closing_lines.begin(), closing_lines.begin() + line - 1));
        EXPECT_TRUE(std::regex_match(o.standard_output,
                                     std::regex(R"(Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)")));
        EXPECT_EQ(count(o, "console_write_line"), static_cast<int>(line));
    }
    // An exit status is one byte: a code above 255 ends with its low byte, as the line shows it.
    Script script;
    script.steps = std::vector<headless::Step>{key(When::at_start, 0, headless::key_space)};
    script.console_fail_line = 3;
    // 0x1FF is 511, whose low byte is 0xFF, or 255.
    script.console_fail_code = 0x1FF;
    const Outcome o = headless::run(script);
    EXPECT_EQ(o.status, 255);
    // The first 17 characters are just the words and the code, leaving the address out of the
    // comparison.
    EXPECT_EQ(o.standard_output.substr(0, 17), "Runtime error 255");
}

TEST(Sequence, ScreenShowsEachComposedFrame) {
    // Two frames 255 apart are the same picture; neighbours differ; frame 1 has banner and rings.
    std::vector<std::vector<uint8_t>> shown;
    Script script;
    // 257 frames are the fewest that give two pairs 255 apart: frames 1 and 256, and frames 2 and
    // 257.
    script.steps = std::vector<headless::Step>{key(When::after_frame, 257, headless::key_space)};
    script.on_frame = [&](uint64_t, const FrameBuffer& screen) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&screen);
        shown.emplace_back(bytes, bytes + 64000);
    };
    expect_normal_end(headless::run(script));
    ASSERT_EQ(shown.size(), 257u);
    EXPECT_EQ(shown[0], shown[255]);
    EXPECT_EQ(shown[1], shown[256]);
    EXPECT_NE(shown[0], shown[1]);
    // Only the presence of indices 31 and 36 is asked for here, not their number or place.
    EXPECT_GT(std::count(shown[0].begin(), shown[0].end(), 31), 0);
    EXPECT_GT(std::count(shown[0].begin(), shown[0].end(), 36), 0);
}

}  // namespace
