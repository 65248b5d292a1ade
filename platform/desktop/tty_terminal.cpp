// tty_terminal.cpp -- what a terminal can do, from its terminfo entry (ncurses' libtinfo).
#include "platform/desktop/tty_blocks.h"

#include <term.h>

namespace {

// A string capability without its padding ("$<5>", the delay a slow hardware terminal needed
// after it), which only tputs understands: written as it stands, it would show as text.
std::string string_capability(const char* name) {
    const char* value = tigetstr(name);
    // tigetstr gives (char*)-1 for a name that is not a string capability, null for one absent.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    std::string bytes = value;
    for (size_t at = bytes.find("$<"); at != std::string::npos; at = bytes.find("$<", at)) {
        const size_t end = bytes.find_first_not_of("0123456789.*/", at + 2);
        if (end != std::string::npos && bytes[end] == '>' && end > at + 2) {
            bytes.erase(at, end + 1 - at);
        } else {
            at += 2;
        }
    }
    return bytes;
}

}  // namespace

TtyTerminal tty_terminal_load(const char* term, int fd) {
    TtyTerminal terminal;
    if (term == nullptr || *term == '\0') {
        return terminal;
    }
    terminal.name = term;
    int error = 0;
    if (setupterm(term, fd, &error) != 0) {  // ERR: no entry, or no terminfo at all
        return terminal;
    }
    terminal.known = true;
    terminal.clear = string_capability("clear");
    terminal.cup = string_capability("cup");
    terminal.cuf = string_capability("cuf");
    terminal.cuf1 = string_capability("cuf1");
    terminal.smcup = string_capability("smcup");
    terminal.rmcup = string_capability("rmcup");
    terminal.civis = string_capability("civis");
    terminal.cnorm = string_capability("cnorm");
    terminal.rmam = string_capability("rmam");
    terminal.smam = string_capability("smam");
    terminal.sgr0 = string_capability("sgr0");
    terminal.setaf = string_capability("setaf");
    terminal.setab = string_capability("setab");
    terminal.colours = tigetnum("colors");
    terminal.rgb = tigetflag("RGB") > 0;
    if (terminal.setaf.empty() || terminal.setab.empty()) {
        terminal.colours = -1;
    }
    del_curterm(cur_term);
    return terminal;
}

std::string tty_expand(const std::string& capability, int p1, int p2) {
    const char* expanded = tiparm(capability.c_str(), p1, p2);
    return expanded != nullptr ? expanded : "";
}
