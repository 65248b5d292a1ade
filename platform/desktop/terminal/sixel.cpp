// sixel.cpp -- sixel images of the terminal picture through libsixel: place, palette, scale.
#include "platform/desktop/terminal/sixel.h"

#include <sixel/sixel.h>

#include <algorithm>
#include <optional>
#include <climits>
#include <cstring>

#include "gfx/frame.h"
#include "platform/common/vga_palette.h"
#include "platform/desktop/terminal/sequence.h"

// Turns frames of palette indices into sixel escape sequences appended to a string, and offers
// this to the terminal display as one entry of function pointers. The place is computed first, in
// whole cells and a whole scale, and each draw then numbers the colours used, enlarges the frame
// and has libsixel encode it. One encoder object, made on opening and destroyed on closing,
// remembers the last frame and place so that an unchanged picture costs no bytes. Opening must
// therefore come before placing and drawing.
TtySixelPlace tty_sixel_place(int cols, int rows, int cell_width, int cell_height,
                              int largest_width, int largest_height) {
    if (cols <= 0 || rows <= 0 || cell_width <= 0 || cell_height <= 0) {
        return {0, 0, 0};
    }
    // Worked out in 64 bits from sizes no terminal exceeds (2^24), so that nothing overflows; the
    // scale at most what keeps the picture's rows (tty_sixel_row_top) within an int.
    constexpr int most = 1 << 24;
    constexpr long long most_scale = INT_MAX / (12 * screen_height);
    const long long cw = std::min(cell_width, most);
    const long long ch = std::min(cell_height, most);
    const long long width = std::min(cols, most) * cw;
    // A terminal of a single row keeps that row, since taking it away would leave no height at
    // all.
    const long long height = std::min(rows > 1 ? rows - 1 : rows, most) * ch;
    const long long picture_height = tty_sixel_row_top(screen_height, 1);  // 240
    // Whole division rounds down, so the tighter side decides: 80x24 cells of 8x16 pixels leave
    // 640x368, which gives min(2, 1) = 1.
    long long scale = std::min({width / screen_width, height / picture_height, most_scale});
    if (largest_width > 0 && largest_height > 0) {
        scale = std::min({scale, static_cast<long long>(largest_width / screen_width),
                          static_cast<long long>(largest_height / picture_height)});
    }
    if (scale < 1) {
        return {0, 0, 0};
    }
    const int s = static_cast<int>(scale);
    // Half the spare pixels, rounded down to whole cells: in that 640x368 area at scale 1, left is
    // 320 / 2 / 8 = 20 and top is 128 / 2 / 16 = 4.
    return {static_cast<int>((width - scale * screen_width) / 2 / cw),
            static_cast<int>((height - tty_sixel_row_top(screen_height, s)) / 2 / ch), s};
}

std::string tty_sixel_erase() {
    return "\x1B\\\x1B[0m\x1B[2J";
}

// libsixel keeps this object's address to hand back to collect, so the object must not move while
// output_ lives. Without an output, draw appends nothing.
TtySixel::TtySixel() {
    sixel_output_new(&output_, collect, this, nullptr);
    if (output_ != nullptr) {
        sixel_output_set_palette_type(output_, SIXEL_PALETTETYPE_RGB);
        sixel_output_set_encode_policy(output_, SIXEL_ENCODEPOLICY_SIZE);
    }
}

TtySixel::~TtySixel() {
    if (output_ != nullptr) {
        sixel_output_unref(output_);
    }
}

// Runs only inside sixel_encode, possibly many times for one image; out_ is set just around that
// call.
int TtySixel::collect(char* data, int size, void* self) {
    static_cast<TtySixel*>(self)->out_->append(data, static_cast<size_t>(size));
    return size;
}

void TtySixel::place(const TtySixelPlace& place) {
    if (place.left != place_.left || place.top != place_.top || place.scale != place_.scale) {
        place_ = place;
        sent_ = false;
    }
}

void TtySixel::draw(const uint8_t* frame, std::string& out) {
    // last_ is compared only once sent_ is true, because before the first draw it is empty.
    if (output_ == nullptr || place_.scale < 1 ||
        (sent_ && std::memcmp(last_.data(), frame, frame_bytes) == 0)) {
        return;
    }
    if (!sent_) {
        // What an earlier place showed, and the screen around the picture black, as the half
        // blocks paint it (a white-background terminal erases in white otherwise).
        out += "\x1B[0;40m\x1B[2J\x1B[0m";
    }
    last_.assign(frame, frame + frame_bytes);
    sent_ = true;

    // The colours the frame uses, numbered from 0 in index order.
    int number[256];
    // Two passes: -1 marks an unused index and 0 a used one, then the marks become numbers in
    // ascending order. A frame using 3, 7 and 15 numbers them 0, 1 and 2.
    std::fill(number, number + 256, -1);
    for (size_t i = 0; i < frame_bytes; ++i) {
        number[frame[i]] = 0;
    }
    unsigned char palette[256 * 3] = {};
    int colours = 0;
    for (int i = 0; i < 256; ++i) {
        if (number[i] == 0) {
            const uint32_t rgb = palette_rgb(vga_default_palette, static_cast<uint8_t>(i));
            palette[colours * 3] = static_cast<unsigned char>(rgb >> 16);
            palette[colours * 3 + 1] = static_cast<unsigned char>(rgb >> 8);
            palette[colours * 3 + 2] = static_cast<unsigned char>(rgb);
            number[i] = colours++;
        }
    }
    const int s = place_.scale;
    const int width = screen_width * s;
    const int height = tty_sixel_row_top(screen_height, s);
    scaled_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < screen_height; ++y) {
        // Row tops are rounded from the start of the picture, so errors do not add up: at scale 1
        // rows 0 to 5 start at 0, 1, 2, 4, 5 and 6, which makes row 2 two pixels high.
        const int top = tty_sixel_row_top(y, s);
        uint8_t* row = &scaled_[static_cast<size_t>(top) * static_cast<size_t>(width)];
        for (int x = 0; x < screen_width; ++x) {
            std::memset(row + x * s, number[frame[y * screen_width + x]], static_cast<size_t>(s));
        }
        // The row is widened once and then copied down to the next row's top.
        for (int copy = top + 1; copy < tty_sixel_row_top(y + 1, s); ++copy) {
            std::memcpy(row + (copy - top) * width, row, static_cast<size_t>(width));
        }
    }

    sixel_dither* dither = nullptr;
    // libsixel asks for at least two colours.
    if (sixel_dither_new(&dither, std::max(colours, 2), nullptr) != SIXEL_OK) {
        return;
    }
    sixel_dither_set_palette(dither, palette);
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    out += "\x1B[";
    // Cursor positions count from 1, row first: top 4 and left 20 are sent as 5;21.
    tty_put_number(place_.top + 1, out);
    out += ';';
    tty_put_number(place_.left + 1, out);
    out += 'H';
    out_ = &out;
    sixel_encode(scaled_.data(), width, height, 1, dither, output_);
    out_ = nullptr;
    sixel_dither_unref(dither);
}

namespace {

std::optional<TtySixel> sixel;

bool sixel_offered(const TtyAbilities& abilities) {
    return abilities.sixel;
}

void sixel_open(const TtyPaint&) {
    if (!sixel) {
        sixel.emplace();
    }
}

TtyPlaced sixel_place(const TtySize& screen) {
    const TtySixelPlace place =
        tty_sixel_place(screen.cols, screen.rows, screen.cell_width, screen.cell_height,
                        screen.largest_width, screen.largest_height);
    if (place.scale < 1) {
        return {false};
    }
    sixel->place(place);
    // Even at an unchanged place the picture is sent again, since a resize or a spell of half
    // blocks may have replaced what the screen showed.
    sixel->invalidate();
    return {true, screen_width * place.scale, tty_sixel_row_top(screen_height, place.scale),
            "pixels"};
}

// The byte budget is not used, as an image goes out whole; the caller measures what was appended
// and turns to half blocks if it is too much.
void sixel_draw(const uint8_t* frame, std::string& out, size_t) {
    sixel->draw(frame, out);
}

// Harmless when never opened, which matters because tty_close closes every way, not just the one
// in use.
void sixel_close() {
    sixel.reset();
}

}  // namespace

// The largest sixel image (xterm's graphic area, which is its window's size when asked).
const TtyWay tty_sixel_way = {"sixel",    "",          "\x1B[?2;1;0S", sixel_offered, false, true,
                              sixel_open, sixel_place, sixel_draw,     tty_sixel_erase,
                              sixel_close};
