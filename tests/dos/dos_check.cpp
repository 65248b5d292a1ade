// dos_check.cpp -- reads back what DOSBox showed, for the DOS tests:
//   dos_check shot PNG              prints the CRC-32 of a 320x200 screenshot's palette indices,
//                                   as intro-capture --crc prints a frame's
//   dos_check closing SCREEN.BIN ROWS
//                                   checks the closing text on the 80-column text screen of
//                                   mode 3 with ROWS rows
//   dos_check break SCREEN.BIN FONT8.BIN [PITCH]
//                                   checks "^C" at the top left of the mode 13h screen, drawn
//                                   with the BIOS 8x8 font, the characters PITCH pixels apart (8;
//                                   the LGPL VGA BIOS's teletype puts those of the top row 16 apart)
//   dos_check tables                prints table_checksum() of the tables this host builds
//   dos_check dumps qemu|bochs FONT.BIN DUMP...
//                                   sorts the screen dumps of an emulated PC (PPM, 320x200 or
//                                   640x400 with each pixel doubled) into whole frames of the
//                                   loop and torn ones: pieces of a frame and the next one
//                                   for QEMU, of a frame and up to 16 after it for Bochs (or
//                                   of the first frames and the black screen before them);
//                                   any other picture fails.
//                                   Colours are compared as that emulator widens the DAC's 6 bits;
//                                   the frames are drawn with the BIOS's font
// SCREEN.BIN, FONT.BIN and FONT8.BIN come from DOSPROBE.COM. Exit status 0 when all is as it
// should be.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/intro.h"
#include "fx/tables.h"
#include "gfx/frame.h"
#include "platform/common/vga_palette.h"
#include "platform/dos/table_checksum.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tools/image_io.h"

namespace {

int failures = 0;

void expect(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "dos_check: %s\n", what.c_str());
        ++failures;
    }
}

std::vector<uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool near(uint8_t a, uint8_t b) {
    return (a > b ? a - b : b - a) <= 8;
}

int distance(const uint8_t* c, const uint8_t* v) {
    int sum = 0;
    for (int k = 0; k < 3; ++k) sum += std::abs(c[k] - dac_to_8bit(v[k]));
    return sum;
}

// Only the indices a frame can hold are known: 0, the ring greys 19 to 31, the banner inks 36 to
// 47. Each pixel must be within 8 of one of them in the VGA default palette in every channel, and
// is taken for the nearest such (emulators widen the 6-bit DAC values to 8 bits in slightly
// different ways, and DOSBox's vgaonly machine draws on a 16-bit surface, 5 bits for red and
// blue; neighbouring greys are 12 apart).
int shot(const char* path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path) == 0 || image.width != 320 ||
        image.height != 200) {
        png_image_free(&image);
        std::fprintf(stderr, "dos_check: %s is not a readable 320x200 PNG\n", path);
        return 1;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "dos_check: cannot decode %s\n", path);
        return 1;
    }
    std::vector<int> known{0};
    for (int i = 19; i <= 31; ++i) known.push_back(i);
    for (int i = 36; i <= 47; ++i) known.push_back(i);

    std::vector<uint8_t> indices(64000);
    for (size_t p = 0; p < indices.size(); ++p) {
        const uint8_t* c = &rgb[p * 3];
        int found = -1;
        for (int i : known) {
            const uint8_t* v = vga_default_palette[i];
            if (near(c[0], dac_to_8bit(v[0])) && near(c[1], dac_to_8bit(v[1])) &&
                near(c[2], dac_to_8bit(v[2])) &&
                (found < 0 || distance(c, v) < distance(c, vga_default_palette[found]))) {
                found = i;
            }
        }
        if (found < 0) {
            std::fprintf(stderr, "dos_check: %s: pixel (%zu, %zu) is %02x%02x%02x, no frame colour\n",
                         path, p % 320, p / 320, c[0], c[1], c[2]);
            return 1;
        }
        indices[p] = static_cast<uint8_t>(found);
    }
    std::printf("%08x\n", frame_crc32(indices.data()));
    return 0;
}

// SCREEN.BIN: mode, columns, rows, cursor row, cursor column, key words waiting, two flag bytes,
// then the screen.
struct Screen {
    std::vector<uint8_t> bytes;
    bool ok() const { return bytes.size() >= 8; }
    int mode() const { return bytes[0]; }
    int columns() const { return bytes[1]; }
    int rows() const { return bytes[2]; }
    int cursor_row() const { return bytes[3]; }
    int cursor_column() const { return bytes[4]; }
    int keys_waiting() const { return bytes[5]; }
    const uint8_t* memory() const { return &bytes[8]; }
};

std::string number(int n) {
    return std::to_string(n);
}

int closing(const char* path, int rows) {
    const Screen s{read_file(path)};
    if (!s.ok() || s.mode() != 3 || s.columns() != 80 || s.rows() != rows ||
        s.bytes.size() != 8 + 80 * static_cast<size_t>(rows) * 2) {
        std::fprintf(stderr, "dos_check: %s is not an 80x%d screen of mode 3\n", path, rows);
        return 1;
    }
    expect(s.cursor_row() == closing_line_count && s.cursor_column() == 0,
           "cursor at row " + number(s.cursor_row()) + ", column " + number(s.cursor_column()) +
               ", not at the start of row " + number(closing_line_count + 1) + ", under the text");
    expect(s.keys_waiting() == 0, number(s.keys_waiting()) + " key words left waiting");
    const uint8_t attribute = s.memory()[1];
    for (int row = 0; row < rows; ++row) {
        std::string want;
        if (row < closing_line_count) {
            want.assign(reinterpret_cast<const char*>(closing_text[row].chars), closing_text[row].length);
        }
        std::string got;
        for (int column = 0; column < 80; ++column) {
            const uint8_t* cell = s.memory() + (row * 80 + column) * 2;
            got += static_cast<char>(cell[0]);
            expect(cell[1] == attribute, "row " + number(row + 1) + " column " + number(column + 1) +
                                             " has another attribute than the screen");
        }
        got.erase(got.find_last_not_of(' ') + 1);
        expect(got == want, "row " + number(row + 1) + " reads '" + got + "', not '" + want + "'");
    }
    return failures == 0 ? 0 : 1;
}

int keyboard_break(const char* screen_path, const char* font_path, int pitch) {
    const Screen s{read_file(screen_path)};
    const std::vector<uint8_t> font = read_file(font_path);
    if (!s.ok() || s.mode() != 0x13 || s.bytes.size() != 8 + 64000 || font.size() != 1024) {
        std::fprintf(stderr, "dos_check: %s is not a mode 13h screen, or %s not an 8x8 font\n",
                     screen_path, font_path);
        return 1;
    }
    expect(s.cursor_row() == 1 && s.cursor_column() == 0,
           "cursor at row " + number(s.cursor_row()) + ", column " + number(s.cursor_column()) +
               ", not at the start of row 2");
    expect(s.keys_waiting() == 0, number(s.keys_waiting()) + " key words left waiting");
    const char text[] = "^C";
    for (int i = 0; i < 2; ++i) {
        for (int y = 0; y < 8; ++y) {
            const uint8_t bits = font[static_cast<uint8_t>(text[i]) * 8 + y];
            for (int x = 0; x < 8; ++x) {
                const uint8_t want = (bits & (0x80 >> x)) ? 7 : 0;
                const uint8_t got = s.memory()[y * 320 + i * pitch + x];
                expect(got == want, "pixel (" + number(i * pitch + x) + ", " + number(y) + ") is " +
                                        number(got) + ", not " + number(want) + " of \"^C\"");
            }
        }
    }
    return failures == 0 ? 0 : 1;
}

// The 255 frames of the loop drawn with the font in the file, one 64,000-byte picture each.
std::vector<std::vector<uint8_t>> frames_in_font(const char* font_path) {
    const std::vector<uint8_t> bytes = read_file(font_path);
    Font8x16 font{};
    if (bytes.size() != sizeof font.glyph_rows) {
        return {};
    }
    std::memcpy(font.glyph_rows, bytes.data(), bytes.size());
    std::vector<std::vector<uint8_t>> frames;
    headless::Script script;
    script.font = &font;
    script.steps.push_back(
        {headless::When::after_frame, 255, headless::Event::key, headless::key_enter});
    script.on_frame = [&](uint64_t, const FrameBuffer& screen) {
        frames.emplace_back(screen.pixels, screen.pixels + frame_bytes);
    };
    headless::run(script);
    return frames;
}

// A 6-bit DAC value as an emulator shows it: QEMU shifts it left by 2 and repeats its lowest bit
// in the two bits it adds (42 becomes A8h, 45 B7h, 63 FFh); Bochs only shifts (63 becomes FCh).
using Widening = uint8_t (*)(uint8_t);
uint8_t qemu_widening(uint8_t v) {
    return static_cast<uint8_t>(v << 2 | (v & 1) * 3);
}
uint8_t bochs_widening(uint8_t v) {
    return static_cast<uint8_t>(v << 2);
}

// The palette indices of a screen dump in binary PPM (P6, maxval 255), 320x200 or 640x400 with
// each pixel doubled: two pictures of 64,000 indices one after the other, of the upper and of
// the lower scan line of each row (the same but where the dump was taken while the row was being
// copied). A pixel's two halves side by side must be equal, and a colour must be one of the
// default palette's as the emulator widens it. Empty, after a message, if not.
std::vector<uint8_t> dump_indices(const char* path, Widening widen) {
    const std::vector<uint8_t> bytes = read_file(path);
    int width = 0, height = 0, maxval = 0, header = 0;
    if (std::sscanf(reinterpret_cast<const char*>(bytes.data()), "P6 %d %d %d%n", &width, &height,
                    &maxval, &header) != 3 ||
        maxval != 255 || !((width == 320 && height == 200) || (width == 640 && height == 400)) ||
        bytes.size() != static_cast<size_t>(header + 1 + width * height * 3)) {
        std::fprintf(stderr, "dos_check: %s is not a 320x200 or 640x400 PPM\n", path);
        return {};
    }
    const uint8_t* rgb = &bytes[header + 1];
    const int scale = width / 320;
    auto colour = [&](int x, int y) {
        const uint8_t* c = rgb + (y * width + x) * 3;
        return uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
    };
    std::vector<uint8_t> indices(2 * frame_bytes);
    for (int half = 0; half < 2; ++half) {
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const int line = y * scale + half * (scale - 1);
                const uint32_t c = colour(x * scale, line);
                if (colour(x * scale + scale - 1, line) != c) {
                    std::fprintf(stderr, "dos_check: %s: pixel (%d, %d) is not doubled\n", path, x, y);
                    return {};
                }
                int found = -1;
                for (int i = 0; i < 256 && found < 0; ++i) {
                    const uint8_t* v = vga_default_palette[i];
                    if (c == (uint32_t{widen(v[0])} << 16 | uint32_t{widen(v[1])} << 8 | widen(v[2]))) {
                        found = i;
                    }
                }
                if (found < 0) {
                    std::fprintf(stderr, "dos_check: %s: pixel (%d, %d) is %06x, no colour of the palette\n",
                                 path, x, y, c);
                    return {};
                }
                indices[half * frame_bytes + y * 320 + x] = static_cast<uint8_t>(found);
            }
        }
    }
    return indices;
}

// Several indices share a colour in the default palette (the 16 greys of 16 to 31 and the CGA
// colours, among others), so a pixel matches a frame's pixel when their colours are equal.
bool same_colour(uint8_t a, uint8_t b) {
    return std::memcmp(vga_default_palette[a], vga_default_palette[b], 3) == 0;
}

int dumps(const std::string& emulator, const char* font_path, int count, char** paths) {
    if (emulator != "qemu" && emulator != "bochs") {
        std::fprintf(stderr, "dos_check: dumps of qemu or bochs, not %s\n", emulator.c_str());
        return 2;
    }
    const Widening widen = emulator == "qemu" ? qemu_widening : bochs_widening;
    const int most_apart = emulator == "qemu" ? 1 : 16;
    const std::vector<std::vector<uint8_t>> frames = frames_in_font(font_path);
    if (frames.size() < 255) {
        std::fprintf(stderr, "dos_check: %s is not a 4,096-byte font, or the loop was cut short\n",
                     font_path);
        return 1;
    }
    const std::vector<uint8_t> black(frame_bytes);
    int exact = 0, torn = 0;
    std::vector<bool> seen(255);
    for (int d = 0; d < count; ++d) {
        const std::vector<uint8_t> dump = dump_indices(paths[d], widen);
        if (dump.empty()) {
            ++failures;
            continue;
        }
        // Frame k whole; else torn: each pixel frame k's or a later one's, as the emulator showed
        // the screen while it was changing. QEMU reads video memory row by row while the program
        // copies the next frame there: frame k + 1 over frame k. Bochs draws the screen on its
        // window in tiles some 20 times a second: the tiles of a frame drawn over those of the
        // frame it drew before, a few frames earlier at 70 frames a second.
        std::string what;
        for (int k = 0; k < 255 && what.empty(); ++k) {
            int p = 0;
            while (p < 2 * frame_bytes && same_colour(dump[p], frames[k][p % frame_bytes])) ++p;
            if (p == 2 * frame_bytes) {
                ++exact;
                seen[k] = true;
                what = "frame " + number(k + 1);
            }
        }
        // Before frame 1 (k = -1) the screen is black, as the graphics mode came up. A torn dump
        // holds frame k and pieces of the frames up to most_apart after it: on a loaded host Bochs
        // can draw tiles of three or more frames into one picture.
        for (int k = -1; k < 255 && what.empty(); ++k) {
            const std::vector<uint8_t>& old_frame = k < 0 ? black : frames[k];
            int p = 0;
            int newest = 0;  // the latest frame a pixel was found in, 0 for frame k alone
            for (; p < 2 * frame_bytes; ++p) {
                const int at = p % frame_bytes;
                if (same_colour(dump[p], old_frame[at])) continue;
                int later = 1;
                while (later <= most_apart && !same_colour(dump[p], frames[(k + later) % 255][at])) ++later;
                if (later > most_apart) break;
                newest = std::max(newest, later);
            }
            if (p == 2 * frame_bytes && newest > 0) {
                ++torn;
                what = "frame " + number((k + newest) % 255 + 1) + " in part over " +
                       (k < 0 ? "the black screen" : "frame " + number(k + 1));
            }
        }
        if (what.empty()) {
            what = "no frame of the loop, whole or torn";
            expect(false, std::string(paths[d]) + " is " + what);
        }
        std::printf("%s: %s\n", paths[d], what.c_str());
    }
    const int distinct = static_cast<int>(std::count(seen.begin(), seen.end(), true));
    std::printf("%d dumps: %d whole frames (%d different), %d torn\n", count, exact, distinct, torn);
    expect(distinct >= 2, "fewer than two different whole frames: the animation does not run");
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "shot" && argc == 3) return shot(argv[2]);
    if (what == "closing" && argc == 4) return closing(argv[2], std::atoi(argv[3]));
    if (what == "break" && (argc == 4 || argc == 5)) {
        return keyboard_break(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 8);
    }
    if (what == "dumps" && argc >= 5) return dumps(argv[2], argv[3], argc - 4, argv + 4);
    if (what == "tables" && argc == 2) {
        build_tables();
        std::printf("%08x\n", table_checksum());
        return 0;
    }
    std::fprintf(stderr,
                 "usage: dos_check shot PNG | closing SCREEN.BIN ROWS | tables\n"
                 "       dos_check break SCREEN.BIN FONT8.BIN [PITCH]\n"
                 "       dos_check dumps qemu|bochs FONT.BIN DUMP...\n");
    return 2;
}
