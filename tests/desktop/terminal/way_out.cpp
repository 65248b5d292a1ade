// way_out.cpp -- takes the terminal as the intro does (raw, its own screen, the screen's way back
// set) and then ends as its argument says, for the end-to-end test of the ends no signal brings:
// throw (an exception nothing catches), no-memory (std::bad_alloc thrown and not caught),
// new-handler (what operator new calls when it finds no memory), terminate (a call of it).
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/desktop/terminal/console.h"
#include "platform/desktop/terminal/terminfo.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tty-way-out throw|no-memory|new-handler|terminate\n");
        return 2;
    }
    tty_startup();
    tty_raw();
    const std::string leave = tty_leave_screen(&tty_terminal());
    const std::string enter = tty_enter_screen(&tty_terminal());
    tty_set_restore_bytes(leave.c_str());
    tty_write(enter.data(), enter.size());
    tty_write("taken\r\n", 7);
    const std::string way = argv[1];
    if (way == "throw") {
        throw std::runtime_error("a test's own exception");
    }
    if (way == "no-memory") {
        throw std::bad_alloc();
    }
    if (way == "new-handler") {
        if (std::new_handler handler = std::get_new_handler()) {
            handler();
        }
        std::fprintf(stderr, "tty-way-out: no new handler, or it returned\n");
        return 3;
    }
    if (way == "terminate") {
        std::terminate();
    }
    std::fprintf(stderr, "tty-way-out: no such way out: %s\n", argv[1]);
    return 2;
}
