// console_way_test.cpp -- the Windows program's console way: where its text goes, where its keys
// come from, whether it waits at the end; and the pseudo-terminal pipes of mintty.
#include "platform/windows/console_way.h"

#include <gtest/gtest.h>

namespace {

using Text = ConsoleWay::Text;
using Keys = ConsoleWay::Keys;

// Checks two decisions of the Windows console code against tables. The first table pairs what the
// program finds at its start (a console or none, the processes on it, whether it shows, the kinds
// of its standard handles) with where text goes, where keys come from and whether to wait at the
// end. Each row runs as a test of its own through console_way. The second table lists pipe names
// and says which of them belong to a pseudo-terminal.
struct WayCase {
    const char* what;
    ConsoleFound found;
    Text text;
    Keys keys;
    bool wait_at_end;
};

// Builds the finding for a start that has a console; the defaults are a console as standard input
// and no Wine. Note that wine is the last parameter here but comes before the two handles in
// ConsoleFound.
ConsoleFound found(int processes, bool visible, StdHandle output, StdHandle input = StdHandle::console,
                   bool wine = false) {
    return ConsoleFound{true, processes, visible, wine, output, input};
}

// With no console there are no processes to count and no window to show, so only the output handle
// differs between these two.
const ConsoleFound detached{false, 0, false, false, StdHandle::none, StdHandle::none};
const ConsoleFound detached_to_pipe{false, 0, false, false, StdHandle::other, StdHandle::none};

class ConsoleWayTest : public testing::TestWithParam<WayCase> {};

TEST_P(ConsoleWayTest, Decides) {
    // The tests are told apart only by their index, so what is printed with each failure to name
    // the row.
    const WayCase& c = GetParam();
    const ConsoleWay way = console_way(c.found);
    EXPECT_EQ(way.text, c.text) << c.what;
    EXPECT_EQ(way.keys, c.keys) << c.what;
    EXPECT_EQ(way.wait_at_end, c.wait_at_end) << c.what;
}

// The rows keep three rules. Text goes to standard output when no console shows and the output
// handle is not a console, so a visible console keeps its text even when output is redirected.
// Keys follow the input handle: a pty means standard input, otherwise the console if there is one.
// The wait needs a visible console with exactly one process on it; a count of 0, when the list
// could not be had, means no wait.
INSTANTIATE_TEST_SUITE_P(
    Starts, ConsoleWayTest,
    testing::Values(
        WayCase{"a double-click: its own console, shown", found(1, true, StdHandle::console), Text::console,
                Keys::console, true},
        WayCase{"a double-click with standard output to a file: still its console's",
                found(1, true, StdHandle::other), Text::console, Keys::console, true},
        WayCase{"CREATE_NO_WINDOW: its own console, hidden: no wait", found(1, false, StdHandle::console),
                Text::console, Keys::console, false},
        WayCase{"hidden, its output collected by the starter (a pipe)", found(1, false, StdHandle::other),
                Text::standard_output, Keys::console, false},
        WayCase{"cmd's console, shared", found(2, true, StdHandle::console), Text::console, Keys::console, false},
        WayCase{"cmd's console, standard output redirected: the text still on the console",
                found(3, true, StdHandle::other), Text::console, Keys::console, false},
        WayCase{"a process list Windows would not give", found(0, true, StdHandle::console), Text::console,
                Keys::console, false},
        WayCase{"Wine in a Unix terminal: a console no window shows, which stays",
                found(1, false, StdHandle::console, StdHandle::console, true), Text::console, Keys::console, false},
        WayCase{"Wine's own console window", found(1, true, StdHandle::console, StdHandle::console, true),
                Text::console, Keys::console, true},
        WayCase{"mintty: a hidden console, the pty's pipes", found(1, false, StdHandle::pty, StdHandle::pty),
                Text::standard_output, Keys::standard_input, false},
        WayCase{"mintty with bash on the console too", found(2, false, StdHandle::pty, StdHandle::pty),
                Text::standard_output, Keys::standard_input, false},
        WayCase{"mintty, standard output redirected to a file", found(1, false, StdHandle::other, StdHandle::pty),
                Text::standard_output, Keys::standard_input, false},
        WayCase{"mintty, standard input from a file", found(1, false, StdHandle::pty, StdHandle::other),
                Text::standard_output, Keys::console, false},
        WayCase{"no console at all: standard output, no keys", detached, Text::standard_output, Keys::none, false},
        WayCase{"no console, output to a pipe", detached_to_pipe, Text::standard_output, Keys::none, false}));

TEST(PtyPipeName, MinttyMsysAndCygwinPipes) {
    const struct {
        const wchar_t* name;
        bool pty;
    } cases[] = {
        {L"\\msys-dd50a72ab4668b33-pty0-to-master", true},
        {L"\\msys-dd50a72ab4668b33-pty12-from-master", true},
        {L"\\cygwin-e022582115c10879-pty3-to-master-nat", true},
        {L"\\\\.\\pipe\\msys-1888ae32e00d56aa-pty0-to-master", true},
        {L"\\\\.\\pipe\\cygwin-E022582115C10879-pty1-from-master-cyg", true},
        {L"\\msys-dd50a72ab4668b33-pipe-0x1", false},           // an MSYS pipe between programs
        {L"\\msys--pty0-to-master", false},                     // no key
        {L"\\msys-dd50a72ab4668b33-pty-to-master", false},      // no terminal number
        {L"\\msys-dd50a72ab4668b33-pty0-echoloop", false},
        {L"\\Winsock2\\CatalogChangeListener-2d8-0", false},
        {L"\\zorvane-msys-1-pty0-to-master", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pty_pipe_name(c.name), c.pty) << testing::PrintToString(std::wstring(c.name));
    }
}

}  // namespace
