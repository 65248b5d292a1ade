// console_way.h -- where the closing text goes, where keys come from and whether the end waits
// for a key, from what the program finds of its console and standard handles at its start.
#pragma once

// What a standard handle is.
enum class StdHandle {
    none,     // no handle (a detached program)
    console,  // the console itself
    pty,      // a pipe of a mintty, MSYS or Cygwin pseudo-terminal (Git Bash without ConPTY)
    other,    // a file, another pipe, a device
};

struct ConsoleFound {
    bool console = false;         // a console is attached (CONOUT$ opens)
    int processes = 0;            // processes attached to it, this one included (0: unknown)
    bool window_visible = false;  // its window shows (a pseudo-console's: its terminal's)
    bool wine = false;            // under Wine, where a console no window shows is a Unix terminal
    StdHandle output = StdHandle::none;
    StdHandle input = StdHandle::none;
};

struct ConsoleWay {
    enum class Text { console, standard_output } text;  // standard output: in UTF-8
    enum class Keys { console, standard_input, none } keys;
    // The console is the program's alone and shows (a double-click): it would vanish with the
    // text, so the end waits for a key there.
    bool wait_at_end;
};

ConsoleWay console_way(const ConsoleFound& found);

// True for a pipe's name (as GetFileInformationByHandleEx gives it, "\msys-...", or with
// "\\.\pipe" before it) that is a pseudo-terminal's: \msys-HEX-ptyN-to-master,
// \cygwin-HEX-ptyN-from-master, and their newer forms with a suffix (-nat, -cyg).
bool pty_pipe_name(const wchar_t* name);
