// terminfo.cpp -- what a terminal can do, from its terminfo entry (ncurses' libtinfo).
#include "platform/desktop/terminal/terminfo.h"

#include <term.h>

#include <cstring>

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

TtyColour tty_colour_from(const char* colorterm) {
    if (colorterm != nullptr &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        return TtyColour::direct_24;
    }
    return TtyColour::xterm_256;
}

bool tty_can_draw(const TtyTerminal& terminal, const char* colorterm, TtyColour& colour,
                  std::string& why) {
    const std::string term = "the terminal (TERM=" + terminal.name + ")";
    if (terminal.name.empty()) {
        why = "no terminal type (TERM is not set) to draw the picture with";
        return false;
    }
    if (!terminal.known) {
        why = term + " is not known to terminfo";
        return false;
    }
    if (terminal.cup.empty()) {
        why = term + " cannot move its cursor";
        return false;
    }
    colour = tty_colour_from(colorterm);
    if (colour == TtyColour::direct_24 || terminal.rgb) {
        colour = TtyColour::direct_24;
        return true;
    }
    for (TtyColour indexed : {TtyColour::xterm_256, TtyColour::xterm_88, TtyColour::ansi_16,
                              TtyColour::ansi_8}) {
        if (terminal.colours >= tty_colour_count(indexed)) {
            colour = indexed;
            return true;
        }
    }
    why = term + " has no colours";
    return false;
}

std::string tty_enter_screen(const TtyTerminal* terminal) {
    if (terminal == nullptr) {
        return "\x1B[?1049h\x1B[?25l\x1B[?7l\x1B[0m\x1B[2J";
    }
    return terminal->smcup + terminal->civis + terminal->rmam + terminal->sgr0 + terminal->clear;
}

std::string tty_leave_screen(const TtyTerminal* terminal) {
    if (terminal == nullptr) {
        return "\x1B[0m\x1B[?7h\x1B[?25h\x1B[?1049l";
    }
    const std::string& away = terminal->rmcup.empty() ? terminal->clear : terminal->rmcup;
    return terminal->sgr0 + terminal->smam + terminal->cnorm + away;
}
