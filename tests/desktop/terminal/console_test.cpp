// console_test.cpp -- the console's lines as a terminal is written them.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/desktop/terminal/console.h"

namespace {

// A line that ends in CR LF (the runtime error's) ends in LF where the terminal adds the CR
// itself: it showed CR CR LF.
TEST(TtyConsole, ALineEndsAsTheTerminalEndsItsLines) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string line = "Runtime error 101 at 0000:0000.\r\n";
    termios mode;
    ASSERT_EQ(tcgetattr(slave, &mode), 0);
    mode.c_oflag |= OPOST | ONLCR;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &mode), 0);
    EXPECT_EQ(tty_line_for(slave, line.data(), line.size()), "Runtime error 101 at 0000:0000.\n");
    mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &mode), 0);
    EXPECT_EQ(tty_line_for(slave, line.data(), line.size()), line);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    EXPECT_EQ(tty_line_for(pipe_ends[1], line.data(), line.size()), line);  // a file keeps its bytes
    for (int fd : {master, slave, pipe_ends[0], pipe_ends[1]}) {
        close(fd);
    }
}

}  // namespace
