// terminfo_fuzz.cpp -- a terminfo entry of any capability strings, compiled into a TERMINFO
// folder of the target's own and read by ncurses, through each way of drawing the picture: no
// capability's parameters are ever taken for anything but numbers, whatever the entry says.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "platform/desktop/terminal/terminfo.h"
#include "platform/desktop/terminal/way.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The string capabilities the entry sets, by their place in terminfo's compiled order, in the
// order the input gives them: cup, setaf, setab, cuf, cuf1, clear, smcup, rmcup, sgr0, civis,
// cnorm, rmam, smam.
const int string_index[] = {10, 359, 360, 112, 17, 5, 28, 40, 39, 13, 16, 152, 151};
constexpr int string_count = 361;
constexpr int colors_index = 13;
constexpr int number_count = 15;

void put_short(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// The entry in terminfo's compiled (legacy, 16-bit) form: a header, the names, no booleans, the
// numbers, the strings' offsets and their table.
std::string compiled_entry(const std::vector<std::string>& strings, int colours) {
    const std::string names = "fuzzterm|a fuzzed terminal";
    std::string table;
    std::vector<int> offsets(string_count, -1);
    for (size_t i = 0; i < strings.size(); ++i) {
        offsets[static_cast<size_t>(string_index[i])] = static_cast<int>(table.size());
        table += strings[i];
        table += '\0';
    }
    std::string out;
    put_short(out, 0432);
    put_short(out, static_cast<int>(names.size() + 1));
    put_short(out, 0);
    put_short(out, number_count);
    put_short(out, string_count);
    put_short(out, static_cast<int>(table.size()));
    out += names;
    out += '\0';
    if (out.size() % 2 != 0) {
        out += '\0';  // the numbers start on an even byte
    }
    for (int i = 0; i < number_count; ++i) {
        put_short(out, i == colors_index ? colours : -1);
    }
    for (int offset : offsets) {
        put_short(out, offset);
    }
    return out + table;
}

const std::string& folder() {
    static const std::string made = [] {
        char name[] = "/tmp/terminfo-fuzz-XXXXXX";
        const std::string at = mkdtemp(name) != nullptr ? name : "/tmp";
        mkdir((at + "/f").c_str(), 0700);
        setenv("TERMINFO", at.c_str(), 1);
        return at;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader input(data, size);
    const uint8_t choice = input.byte();
    const int colours = choice & 1 ? 256 : 8;
    // The capabilities, each ended by a 0 byte (their table cannot hold one), at most 600 bytes.
    std::vector<std::string> strings(1);
    for (size_t i = 0; i < input.rest_size() && strings.size() <= std::size(string_index); ++i) {
        const char c = static_cast<char>(input.rest()[i]);
        if (c == '\0') {
            strings.emplace_back();
        } else if (strings.back().size() < 600) {
            strings.back() += c;
        }
    }
    if (strings.size() > std::size(string_index)) {
        strings.pop_back();
    }
    const std::string entry = compiled_entry(strings, colours);
    const std::string path = folder() + "/f/fuzzterm";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(entry.data(), 1, entry.size(), file);
    std::fclose(file);

    const TtyTerminal terminal = tty_terminal_load("fuzzterm", -1);
    if (!terminal.known) {
        fuzz_fail("ncurses does not read the compiled entry", fuzz_hex(data, size));
    }
    const std::string around = tty_enter_screen(&terminal) + tty_leave_screen(&terminal);
    std::vector<uint8_t> frame(frame_bytes);
    for (size_t i = 0; i < frame_bytes; ++i) {
        frame[i] = static_cast<uint8_t>(i * 7 / 320 + (choice >> 2));
    }
    const TtyColour modes[] = {TtyColour::direct_24, TtyColour::xterm_256, TtyColour::ansi_8};
    for (size_t w = 0; w < tty_way_count; ++w) {
        const TtyWay& way = *tty_ways[w];
        way.open(TtyPaint{modes[(choice >> 1) % 3], (choice & 8) != 0, &terminal});
        way.place(TtySize{80, 25, 8, 16, 0, 0});
        std::string out;
        way.draw(frame.data(), out, SIZE_MAX);
        frame[choice] ^= 0x55;  // a second frame, drawn as differences, cut short
        way.draw(frame.data(), out, choice);
        out += way.erase();
        way.close();
    }
    return 0;
}
