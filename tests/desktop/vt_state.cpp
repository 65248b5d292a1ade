// vt_state.cpp -- what a Linux virtual console holds: its display and keyboard modes and its text.
//
// vt-state N prints, for /dev/ttyN: "mode text|graphics", "keyboard raw|xlate|mediumraw|unicode|
// off", "switching auto|process", "active M" (the console shown), then "screen COLUMNSxLINES" and the screen's
// lines (UTF-8, trailing blanks dropped, the blank lines at the bottom left out).
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Reads one virtual console through three devices and prints its state as plain lines. The tty
// device answers the ioctls for the modes, the first bytes of vcsa give the screen's size, and
// vcsu gives its characters as 32-bit code points, which put_utf8 turns into text. The size has to
// be read first, since it sets how much is read from vcsu. The exit code is 2 for wrong usage and
// 1 when a needed device or call fails.
void put_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // For example, 2588h, the full block, becomes E2 96 88.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

const char* keyboard_name(int mode) {
    switch (mode) {
        case K_RAW: return "raw";
        case K_XLATE: return "xlate";
        case K_MEDIUMRAW: return "mediumraw";
        case K_UNICODE: return "unicode";
        case K_OFF: return "off";
        default: return "unknown";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vt-state N\n");
        return 2;
    }
    const std::string number = argv[1];
    // O_NOCTTY keeps the console from becoming this process's controlling terminal.
    const int tty = open(("/dev/tty" + number).c_str(), O_RDONLY | O_NOCTTY);
    const int vcsa = open(("/dev/vcsa" + number).c_str(), O_RDONLY);
    const int vcsu = open(("/dev/vcsu" + number).c_str(), O_RDONLY);
    if (tty < 0 || vcsa < 0 || vcsu < 0) {
        std::perror("vt-state: open");
        return 1;
    }
    int display_mode = -1;
    int keyboard = -1;
    vt_mode switching{};
    // The chain stops at the first call that fails, so perror reports that call's error.
    if (ioctl(tty, KDGETMODE, &display_mode) != 0 || ioctl(tty, KDGKBMODE, &keyboard) != 0 ||
        ioctl(tty, VT_GETMODE, &switching) != 0) {
        std::perror("vt-state: ioctl");
        return 1;
    }
    std::printf("mode %s\n", display_mode == KD_TEXT ? "text" : "graphics");
    std::printf("keyboard %s\n", keyboard_name(keyboard));
    std::printf("switching %s\n", switching.mode == VT_AUTO ? "auto" : "process");
    vt_stat active{};
    // This answer is optional: on failure its line is left out and the rest is still printed.
    if (ioctl(tty, VT_GETSTATE, &active) == 0) {
        std::printf("active %d\n", active.v_active);
    }

    unsigned char size[4];  // lines, columns, cursor column, cursor line
    if (read(vcsa, size, sizeof size) != static_cast<ssize_t>(sizeof size)) {
        std::perror("vt-state: vcsa");
        return 1;
    }
    const int lines = size[0];
    const int columns = size[1];
    // One 32-bit value per cell: 80 columns by 25 lines make 2000 cells and 8000 bytes.
    std::vector<uint32_t> cells(static_cast<size_t>(lines) * static_cast<size_t>(columns));
    const size_t want = cells.size() * sizeof(uint32_t);
    size_t got = 0;
    // A read may return less than asked, so the loop goes on from the byte reached. An end of file
    // before the whole screen has come counts as a failure.
    while (got < want) {
        const ssize_t n = read(vcsu, reinterpret_cast<char*>(cells.data()) + got, want - got);
        if (n <= 0) {
            std::perror("vt-state: vcsu");
            return 1;
        }
        got += static_cast<size_t>(n);
    }
    std::vector<std::string> text;
    for (int y = 0; y < lines; ++y) {
        std::string line;
        for (int x = 0; x < columns; ++x) {
            put_utf8(line, cells[static_cast<size_t>(y * columns + x)]);
        }
        // On a blank line find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
        // line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text.push_back(line);
    }
    // This relies on the trimming above, which leaves blank lines empty. Those between lines of
    // text stay, so the line numbers still match the screen's rows.
    while (!text.empty() && text.back().empty()) {
        text.pop_back();
    }
    std::printf("screen %dx%d\n", columns, lines);
    for (const std::string& line : text) {
        // The bar marks where a screen line starts, so leading blanks and empty lines stay visible
        // in the output.
        std::printf("|%s\n", line.c_str());
    }
    return 0;
}
