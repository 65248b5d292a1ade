// console_way.cpp -- the console's way from what was found of it, and the pseudo-terminal's pipe names.
#include "platform/windows/console_way.h"

#include <wchar.h>

namespace {

// Skips prefix at name; false (name unmoved) if it is not there.
bool skip(const wchar_t*& name, const wchar_t* prefix) {
    const size_t length = wcslen(prefix);
    if (wcsncmp(name, prefix, length) != 0) {
        return false;
    }
    name += length;
    return true;
}

// Skips one or more characters that are digits of the base (10 or 16); false if none.
bool skip_digits(const wchar_t*& name, bool hex) {
    const wchar_t* start = name;
    while ((*name >= L'0' && *name <= L'9') ||
           (hex && ((*name >= L'a' && *name <= L'f') || (*name >= L'A' && *name <= L'F')))) {
        ++name;
    }
    return name != start;
}

}  // namespace

ConsoleWay console_way(const ConsoleFound& found) {
    using Text = ConsoleWay::Text;
    using Keys = ConsoleWay::Keys;
    const Keys piped_keys = found.input == StdHandle::pty ? Keys::standard_input : Keys::none;
    if (!found.console) {
        return {Text::standard_output, piped_keys, false};
    }
    // mintty gives its programs a console no one sees and its pseudo-terminal as the handles:
    // the text to standard output (the terminal, or the file it was redirected to).
    if (found.output == StdHandle::pty || found.input == StdHandle::pty) {
        const bool written = found.output == StdHandle::pty || found.output == StdHandle::other;
        return {written ? Text::standard_output : Text::console,
                found.input == StdHandle::pty ? Keys::standard_input : Keys::console, false};
    }
    if (found.processes != 1 || (found.wine && !found.window_visible)) {
        // Shared with the shell that started it (or Wine's Unix terminal): it stays when the
        // program ends, and a redirected standard output does not take the text from it.
        return {Text::console, Keys::console, false};
    }
    if (!found.window_visible) {
        // Its own console, hidden (CREATE_NO_WINDOW, a scheduled task): nobody could press the
        // key; the text where the starter may collect it.
        return {found.output == StdHandle::other ? Text::standard_output : Text::console, Keys::console, false};
    }
    return {Text::console, Keys::console, true};
}

bool pty_pipe_name(const wchar_t* name) {
    skip(name, L"\\\\.\\pipe");
    if (!skip(name, L"\\msys-") && !skip(name, L"\\cygwin-")) {
        return false;
    }
    return skip_digits(name, true) && skip(name, L"-pty") && skip_digits(name, false) &&
           (skip(name, L"-to-master") || skip(name, L"-from-master"));
}
