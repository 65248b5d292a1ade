// answers_fuzz.cpp -- the terminal's answers sorted from typed keys the same way however the
// reads cut them; no size out of bounds taken from them; and the picture that follows from them,
// for any terminal size the kernel can give, inside the terminal and of a size that can be drawn.
#include <cstdint>
#include <string>

#include "platform/desktop/terminal/kitty.h"
#include "platform/desktop/terminal/query.h"
#include "platform/desktop/terminal/sixel.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string abilities_text(const TtyAbilities& a) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "answered %d kitty %d sixel %d cell %dx%d area %dx%d graphic %dx%d", a.answered,
                  a.kitty, a.sixel, a.cell_width, a.cell_height, a.area_width, a.area_height,
                  a.graphic_width, a.graphic_height);
    return text;
}

bool same(const TtyAbilities& a, const TtyAbilities& b) {
    return abilities_text(a) == abilities_text(b);
}

template <typename Cut>
TtyAbilities sorted(const uint8_t* bytes, std::string& keys, Cut cut) {
    TtyAnswers answers;
    cut([&](size_t at, size_t count) { answers.feed(bytes + at, count, keys); });
    answers.finish(keys);
    return answers.abilities();
}

bool size_in_bounds(int size) {
    return size == 0 || (size >= 1 && size <= tty_most_pixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) {
        return 0;
    }
    // The terminal's size as the kernel's TIOCGWINSZ gives it once read: cells 1 to the bound,
    // pixels 0 (not known) or within the bound.
    const auto word = [&](size_t at) { return static_cast<int>(data[at] | data[at + 1] << 8); };
    const int cols = 1 + word(1) % tty_most_cells;
    const int rows = 1 + word(3) % tty_most_cells;
    const int pixel_width = word(5) % (tty_most_pixels + 1);
    const int pixel_height = word(7) % (tty_most_pixels + 1);
    const uint8_t* const bytes = data + 9;
    const size_t count = size - 9;
    const std::string shown = fuzz_hex(bytes, count);

    std::string keys_whole;
    std::string keys_one;
    std::string keys_cut;
    const TtyAbilities whole = sorted(bytes, keys_whole, [&](auto read) { read(0, count); });
    const TtyAbilities one = sorted(bytes, keys_one, [&](auto read) {
        for (size_t i = 0; i < count; ++i) {
            read(i, 1);
        }
    });
    const TtyAbilities cut = sorted(bytes, keys_cut, [&](auto read) { fuzz_cut(data[0], count, read); });
    if (!same(whole, one) || keys_whole != keys_one || !same(whole, cut) || keys_whole != keys_cut) {
        fuzz_fail("the answers of one read and of reads cut otherwise differ",
                  shown + "\nat once: " + abilities_text(whole) + " keys " +
                      fuzz_hex(reinterpret_cast<const uint8_t*>(keys_whole.data()), keys_whole.size()) +
                      "\nbyte a read: " + abilities_text(one) + "\ncut: " + abilities_text(cut));
    }
    for (int s : {whole.cell_width, whole.cell_height, whole.area_width, whole.area_height,
                  whole.graphic_width, whole.graphic_height}) {
        if (s < 0) {
            fuzz_fail("a negative size taken", shown + "\n" + abilities_text(whole));
        }
        if (!size_in_bounds(s)) {
            fuzz_fail("a size out of bounds taken", shown + "\n" + abilities_text(whole));
        }
    }

    // The cell, and the pictures placed with it.
    char terminal[120];
    std::snprintf(terminal, sizeof terminal, "\nterminal %dx%d cells, kernel's %dx%d pixels", cols, rows,
                  pixel_width, pixel_height);
    const std::string where = shown + terminal + "\n" + abilities_text(whole);
    const TtyCell cell = tty_cell_pixels(whole, cols, rows, pixel_width, pixel_height);
    const long long across = static_cast<long long>(cols) * cell.width;
    const long long down = static_cast<long long>(rows) * cell.height;
    if (cell.width < 1 || cell.height < 1 || across > tty_most_pixels || down > tty_most_pixels) {
        fuzz_fail("the cell makes a text area out of bounds",
                  where + "\ncell " + std::to_string(cell.width) + "x" + std::to_string(cell.height));
    }
    // A text area the terminal gives counts where each cell has a pixel of it at least.
    const bool area_given = whole.area_width >= cols && whole.area_height >= rows;
    if (area_given && (across > whole.area_width || down > whole.area_height)) {
        fuzz_fail("the cell makes a text area larger than the terminal said it has",
                  where + "\ncell " + std::to_string(cell.width) + "x" + std::to_string(cell.height));
    }
    const TtySixelPlace place =
        tty_sixel_place(cols, rows, cell.width, cell.height, whole.graphic_width, whole.graphic_height);
    // Scale 0: not even 320x240 fits, and the terminal gets half blocks.
    if (place.scale < 0 ||
        (place.scale > 0 && (320LL * place.scale > across || tty_sixel_row_top(200, place.scale) > down))) {
        fuzz_fail("the sixel picture is larger than the text area",
                  where + "\nscale " + std::to_string(place.scale));
    }
    const TtyBox box = tty_kitty_box(cols, rows, cell.width, cell.height);
    if (box.cols < 1 || box.rows < 1 || box.left < 0 || box.top < 0 || box.left + box.cols > cols ||
        box.top + box.rows > rows) {
        fuzz_fail("the kitty box is empty or not inside the terminal",
                  where + "\nbox " + std::to_string(box.left) + "," + std::to_string(box.top) + " " +
                      std::to_string(box.cols) + "x" + std::to_string(box.rows));
    }
    return 0;
}
