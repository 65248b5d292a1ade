// pane_check.cpp -- compares a tmux pane's cells (capture-pane -p -e -N) with the intro's
// frames: which frame it shows, or how near the nearest comes; draws the cells as a picture.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/desktop/terminal/blocks.h"
#include "tests/desktop/terminal/screen.h"
#include "tools/image_io.h"

namespace {

// Each cell 8 pixels wide and 16 tall, its halves in their colours (the pane's default
// colour as mid grey), as a binary PPM.
bool write_picture(const TtyScreen& screen, const char* path) {
    // Each pixel is traced back to its cell by division, so the image size follows from the cell
    // counts alone: 80x25 cells give 640x400 pixels.
    const int width = screen.cols() * 8;
    const int height = screen.rows() * 16;
    std::string pixels;
    pixels.reserve(static_cast<size_t>(width * height * 3));
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            const int x = px / 8;
            const int y = py / 16;
            // Pixel rows 0 to 7 of a cell show its upper half, 8 to 15 its lower: py 24 is cell
            // row 1 and, as 24 % 16 is 8, its lower half.
            const int64_t colour = py % 16 < 8 ? screen.upper(x, y) : screen.lower(x, y);
            // A negative colour is no RGB value, so it must be tested while still signed, before
            // the cast to 32 bits.
            const uint32_t rgb = colour < 0 ? 0x808080u : static_cast<uint32_t>(colour);
            // Red, green, blue, as PPM orders them; each cast keeps only the low byte, so the
            // shifts need no mask.
            pixels += static_cast<char>(rgb >> 16);
            pixels += static_cast<char>(rgb >> 8);
            pixels += static_cast<char>(rgb);
        }
    }
    // Binary mode keeps pixel bytes equal to a newline from being translated.
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n" << pixels;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 7) {
        std::fprintf(stderr,
                     "usage: tty-pane-check CAPTURE COLS ROWS 24|256|88|16|8 [--picture FILE.ppm]\n"
                     "Exit status 0 when the pane shows one of the golden frames exactly.\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream capture;
    capture << in.rdbuf();
    const int cols = std::atoi(argv[2]);
    const int rows = std::atoi(argv[3]);
    const std::string mode = argv[4];
    // An unknown mode also ends up as xterm_256; the check below tells it from a real "256" by the
    // text.
    const TtyColour colour = mode == "24"   ? TtyColour::direct_24
                             : mode == "88" ? TtyColour::xterm_88
                             : mode == "16" ? TtyColour::ansi_16
                             : mode == "8"  ? TtyColour::ansi_8
                                            : TtyColour::xterm_256;
    // atoi gives 0 for text that is no number, so such a size is refused here too.
    if (!in || cols <= 0 || rows <= 0 || (colour == TtyColour::xterm_256 && mode != "256")) {
        std::fprintf(stderr, "tty-pane-check: cannot read %s as a %sx%s pane\n", argv[1], argv[2],
                     argv[3]);
        return 2;
    }
    TtyScreen screen(cols, rows, colour);
    screen.feed(capture.str());
    // Written before the comparison, so the picture is there to look at even when no frame
    // matches.
    if (argc == 7 && !write_picture(screen, argv[6])) {
        std::fprintf(stderr, "tty-pane-check: cannot write %s\n", argv[6]);
        return 2;
    }
    const std::vector<IndexedImage> frames = read_gif(INTRO_GOLDEN_DIR "/frames.gif");
    if (frames.empty()) {
        std::fprintf(stderr, "tty-pane-check: cannot read the golden frames\n");
        return 2;
    }
    int best = -1;
    // One more than the pane has cells (2001 for 80x25), so even a frame unlike in every cell
    // counts as nearer than none.
    int best_unlike = cols * rows + 1;
    std::string first;
    for (size_t i = 0; i < frames.size(); ++i) {
        std::string why;
        const int unlike = cells_unlike(screen, frames[i].pixels.data(), colour, &why, best_unlike);
        // Strictly fewer: of equally near frames the earliest stays, numbered from 1.
        if (unlike < best_unlike) {
            best = static_cast<int>(i) + 1;
            best_unlike = unlike;
            first = why;
        }
    }
    if (!screen.errors().empty()) {
        std::printf("unexpected in the capture: %s\n", screen.errors().c_str());
    }
    if (best_unlike == 0) {
        std::printf("the pane shows frame %d: all %d cells\n", best, cols * rows);
        // Matching cells are not enough: anything unexpected in the capture still makes the status
        // 1.
        return screen.errors().empty() ? 0 : 1;
    }
    std::printf("nearest frame %d: %d of %d cells differ, first %s\n", best, best_unlike,
                cols * rows, first.c_str());
    return 1;
}
