// terminfo.cpp -- what a terminal can do, from its terminfo entry (ncurses' libtinfo).
#include "platform/desktop/terminal/terminfo.h"

#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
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
    // The value is copied, so the padding is cut from this string and not from terminfo's own
    // storage.
    std::string bytes = value;
    for (size_t at = bytes.find("$<"); at != std::string::npos; at = bytes.find("$<", at)) {
        // The delay may hold digits, a point, and the * and / flags. In "ab$<5>c", at is 2 and end
        // is 5, so four characters go and "abc" is left; the next search resumes at 2, where the
        // tail now begins.
        const size_t end = bytes.find_first_not_of("0123456789.*/", at + 2);
        if (end != std::string::npos && bytes[end] == '>' && end > at + 2) {
            bytes.erase(at, end + 1 - at);
        } else {
            // Not a delay ("$<>" or "$<x"), so it stays as text. Stepping past it keeps the loop
            // from finding the same "$<" for ever.
            at += 2;
        }
    }
    return bytes;
}

// Whether ncurses may expand capability with numbers for its parameters: every % operation is
// one that pushes, pops or prints numbers. A text conversion (%s, with any flags, width and
// precision before it) or a string's length (%l) would take a number for a pointer; an operation
// ncurses does not know, it might read as either.
bool takes_numbers_only(const std::string& capability) {
    for (size_t at = capability.find('%'); at != std::string::npos;
         at = capability.find('%', at)) {
        ++at;
        if (at >= capability.size()) {
            return false;
        }
        const char op = capability[at++];
        if (std::strchr("%cdoxXi+-*/m&|^=<>AO!~?te;", op) != nullptr) {
            continue;
        }
        if (op == 'p') {
            if (at >= capability.size() || capability[at] < '1' || capability[at] > '9') {
                return false;
            }
            ++at;
        } else if (op == 'P' || op == 'g') {
            if (at >= capability.size() || std::isalpha(static_cast<unsigned char>(capability[at])) == 0) {
                return false;
            }
            ++at;
        } else if (op == '\'') {  // a character constant: %'c'
            if (at + 1 >= capability.size() || capability[at + 1] != '\'') {
                return false;
            }
            at += 2;
        } else if (op == '{') {  // a number constant: %{nn}
            const size_t end = capability.find_first_not_of("0123456789", at);
            if (end == std::string::npos || capability[end] != '}') {
                return false;
            }
            at = end + 1;
        } else {
            // printf's form: %[[:]flags][width[.precision]][doxX], where only a number may be
            // printed.
            at -= 1;
            if (capability[at] == ':') {
                ++at;
            }
            at = capability.find_first_not_of("-+# ", at);
            at = at == std::string::npos ? at : capability.find_first_not_of("0123456789", at);
            if (at != std::string::npos && capability[at] == '.') {
                at = capability.find_first_not_of("0123456789", at + 1);
            }
            if (at == std::string::npos || std::strchr("doxX", capability[at]) == nullptr ||
                capability[at] == '\0') {
                return false;
            }
            ++at;
        }
    }
    return true;
}

// A capability that takes numbers, empty where its parameters are not numbers only.
std::string numbers_capability(const char* name) {
    std::string bytes = string_capability(name);
    return takes_numbers_only(bytes) ? bytes : std::string();
}

// The xterm-compatible terminal of the same family, where terminfo has no entry for name: the
// terminals that answer as xterm does (kitty, foot, alacritty, WezTerm and xterm's own
// variants), taken for xterm-256color where the name says so many colours or more, or is one
// of those that always have them, else for xterm. Null for any other name.
const char* same_family(const std::string& name) {
    const auto starts = [&name](const char* prefix) {
        return name.compare(0, std::strlen(prefix), prefix) == 0;
    };
    if (starts("xterm-kitty") || starts("kitty") || starts("foot") || starts("alacritty") ||
        starts("wezterm") || (starts("xterm") && (name.find("256") != std::string::npos ||
                                                 name.find("direct") != std::string::npos))) {
        return "xterm-256color";
    }
    return starts("xterm") ? "xterm" : nullptr;
}

// Why the terminfo database could not be read at all for a name it may well know: no file
// descriptor left to open its entry with. Empty when a file can be opened.
std::string unreadable() {
    const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int error = errno;
    if (probe >= 0) {
        close(probe);
        return {};
    }
    return error == EMFILE || error == ENFILE ? std::strerror(error) : "";
}

}  // namespace

TtyTerminal tty_terminal_load(const char* term, int fd) {
    TtyTerminal terminal;
    if (term == nullptr || *term == '\0') {
        return terminal;
    }
    terminal.name = term;
    terminal.entry = term;
    int error = 0;
    if (setupterm(term, fd, &error) != 0) {  // ERR: no entry, or no terminfo at all
        terminal.unreadable = unreadable();
        const char* instead = terminal.unreadable.empty() ? same_family(terminal.name) : nullptr;
        if (instead == nullptr || setupterm(instead, fd, &error) != 0) {
            return terminal;
        }
        terminal.entry = instead;
    }
    terminal.known = true;
    terminal.clear = string_capability("clear");
    terminal.cup = numbers_capability("cup");
    terminal.cuf = numbers_capability("cuf");
    terminal.cuf1 = string_capability("cuf1");
    terminal.smcup = string_capability("smcup");
    terminal.rmcup = string_capability("rmcup");
    terminal.civis = string_capability("civis");
    terminal.cnorm = string_capability("cnorm");
    terminal.rmam = string_capability("rmam");
    terminal.smam = string_capability("smam");
    terminal.sgr0 = string_capability("sgr0");
    terminal.setaf = numbers_capability("setaf");
    terminal.setab = numbers_capability("setab");
    terminal.colours = tigetnum("colors");
    terminal.rgb = tigetflag("RGB") > 0;
    if (terminal.setaf.empty() || terminal.setab.empty()) {
        terminal.colours = -1;
    }
    del_curterm(cur_term);
    return terminal;
}

std::string tty_expand(const std::string& capability, int p1, int p2) {
    // As many numbers as a capability can take (%p1 to %p9): ncurses reads those it names.
    const char* expanded = tiparm(capability.c_str(), p1, p2, 0, 0, 0, 0, 0, 0, 0);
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
    if (!terminal.known && !terminal.unreadable.empty()) {
        why = "the terminfo entry of " + term + " cannot be read: " + terminal.unreadable;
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
    // The alternate screen comes first, so that the clear wipes that one and not the shell's; sgr0
    // precedes the clear because some terminals erase with the current background colour. A
    // missing capability is empty and adds nothing.
    return terminal->smcup + terminal->civis + terminal->rmam + terminal->sgr0 + terminal->clear;
}

std::string tty_leave_screen(const TtyTerminal* terminal) {
    if (terminal == nullptr) {
        return "\x1B[0m\x1B[?7h\x1B[?25h\x1B[?1049l";
    }
    const std::string& away = terminal->rmcup.empty() ? terminal->clear : terminal->rmcup;
    // Attributes, wrapping and cursor are given back before the screen is switched or cleared, so
    // a fallback clear also runs with the default colours.
    return terminal->sgr0 + terminal->smam + terminal->cnorm + away;
}
