// dos_check.cpp -- reads back what DOSBox showed, for the DOS tests:
//   dos_check shot PNG              prints the CRC-32 of a 320x200 screenshot's palette indices,
//                                   as intro-capture --crc prints a frame's
//   dos_check closing SCREEN.BIN ROWS
//                                   checks the closing text on the 80-column text screen of
//                                   mode 3 with ROWS rows
//   dos_check break SCREEN.BIN FONT8.BIN
//                                   checks "^C" at the top left of the mode 13h screen, drawn
//                                   with the BIOS 8x8 font
//   dos_check tables                prints table_checksum() of the tables this host builds
// SCREEN.BIN and FONT8.BIN come from DOSPROBE.COM. Exit status 0 when all is as it should be.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/intro.h"
#include "fx/tables.h"
#include "platform/common/vga_palette.h"
#include "platform/dos/table_checksum.h"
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

int keyboard_break(const char* screen_path, const char* font_path) {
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
                const uint8_t got = s.memory()[y * 320 + i * 8 + x];
                expect(got == want, "pixel (" + number(i * 8 + x) + ", " + number(y) + ") is " +
                                        number(got) + ", not " + number(want) + " of \"^C\"");
            }
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "shot" && argc == 3) return shot(argv[2]);
    if (what == "closing" && argc == 4) return closing(argv[2], std::atoi(argv[3]));
    if (what == "break" && argc == 4) return keyboard_break(argv[2], argv[3]);
    if (what == "tables" && argc == 2) {
        build_tables();
        std::printf("%08x\n", table_checksum());
        return 0;
    }
    std::fprintf(stderr, "usage: dos_check shot PNG | closing SCREEN.BIN ROWS | break SCREEN.BIN FONT8.BIN | tables\n");
    return 2;
}
