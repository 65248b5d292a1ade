// runtime_error_test.cpp -- the fatal stop's line, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/runtime_error.h"

namespace {

// Formats known codes and addresses and compares the whole line, its CR LF included.
TEST(RuntimeError, LineFormat) {
    // The code prints as three decimal digits from its low byte alone: 0x1FF gives 255. Segment
    // and offset are four upper-case hex digits, zero-padded.
    const struct {
        uint16_t code, segment, offset;
        const char* line;
    } cases[] = {{203, 0x0000, 0x1A2F, "Runtime error 203 at 0000:1A2F.\r\n"},
                 {5, 0xBEEF, 0x0001, "Runtime error 005 at BEEF:0001.\r\n"},
                 {0x1FF, 0xFFFF, 0xFFFF, "Runtime error 255 at FFFF:FFFF.\r\n"},
                 {100, 0x0ABC, 0xDEF0, "Runtime error 100 at 0ABC:DEF0.\r\n"}};
    for (const auto& c : cases) {
        char line[runtime_error_line_bytes];
        const int bytes = format_runtime_error(line, c.code, c.segment, c.offset);
        EXPECT_EQ(std::string(line, static_cast<size_t>(bytes)), c.line);
    }
}

}  // namespace
