// kitty.cpp -- kitty graphics commands for the terminal picture: box, compression, chunks.
#include "platform/desktop/terminal/kitty.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "gfx/frame.h"
#include "platform/common/vga_palette.h"

namespace {

// The payload bytes of one chunk: the protocol's largest, a multiple of 4.
constexpr size_t chunk_bytes = 4096;
// Compression level 6: as small as level 9 within a few percent, and twice as fast.
constexpr int compression = 6;

void to_base64(const uint8_t* bytes, size_t count, std::string& out) {
    static const char digit[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.clear();
    out.reserve((count + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const uint32_t v = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        out += digit[v >> 18];
        out += digit[(v >> 12) & 63];
        out += digit[(v >> 6) & 63];
        out += digit[v & 63];
    }
    if (i < count) {
        const uint32_t second = i + 1 < count ? uint32_t{bytes[i + 1]} << 8 : 0;
        const uint32_t v = uint32_t{bytes[i]} << 16 | second;
        out += digit[v >> 18];
        out += digit[(v >> 12) & 63];
        out += i + 1 < count ? digit[(v >> 6) & 63] : '=';
        out += '=';
    }
}

}  // namespace

TtyBox tty_kitty_box(int cols, int rows, int cell_width, int cell_height) {
    if (cols <= 0 || rows <= 0 || cell_width <= 0 || cell_height <= 0) {
        return {};
    }
    // Worked out in 64 bits from sizes no terminal exceeds (2^24), so that nothing overflows.
    constexpr int most = 1 << 24;
    const long long across = std::min(cols, most);
    const long long cw = std::min(cell_width, most);
    const long long ch = std::min(cell_height, most);
    // The tallest box whose width, rounded to whole cells for 4:3, still fits: a box h cells
    // tall is (8 h ch + 3 cw) / (6 cw) cells wide, and at least one.
    const long long tallest = (cw * (6 * across + 3) - 1) / (8 * ch);
    const long long height = std::min<long long>(rows, tallest);
    if (height > 1) {
        const long long width = std::max(1LL, (8 * height * ch + 3 * cw) / (6 * cw));
        return {static_cast<int>((cols - width) / 2), static_cast<int>((rows - height) / 2),
                static_cast<int>(width), static_cast<int>(height)};
    }
    const long long width = std::max(1LL, std::min(across, (8 * ch + 3 * cw) / (6 * cw)));
    return {static_cast<int>((cols - width) / 2), (rows - 1) / 2, static_cast<int>(width), 1};
}

std::string tty_kitty_erase() {
    std::string out = "\x1B\\\x1B_Ga=d,d=I,q=2,i=";
    tty_put_number(tty_kitty_image, out);
    out += "\x1B\\";
    return out;
}

TtyKitty::TtyKitty() : rgb_(frame_bytes * 3) {
    for (int i = 0; i < 256; ++i) {
        const uint32_t rgb = palette_rgb(vga_default_palette, static_cast<uint8_t>(i));
        colours_[i][0] = static_cast<uint8_t>(rgb >> 16);
        colours_[i][1] = static_cast<uint8_t>(rgb >> 8);
        colours_[i][2] = static_cast<uint8_t>(rgb);
    }
}

void TtyKitty::place(const TtyBox& box) {
    if (box.left != box_.left || box.top != box_.top || box.cols != box_.cols ||
        box.rows != box_.rows) {
        box_ = box;
        sent_ = false;
    }
}

void TtyKitty::draw(const uint8_t* frame, std::string& out) {
    if (box_.cols <= 0 || box_.rows <= 0) {
        return;
    }
    if (sent_ && std::memcmp(last_.data(), frame, frame_bytes) == 0) {
        return;
    }
    last_.assign(frame, frame + frame_bytes);
    sent_ = true;
    for (size_t i = 0; i < frame_bytes; ++i) {
        std::memcpy(&rgb_[i * 3], colours_[frame[i]], 3);
    }
    uLongf packed_size = compressBound(static_cast<uLong>(rgb_.size()));
    packed_.resize(packed_size);
    if (compress2(packed_.data(), &packed_size, rgb_.data(), static_cast<uLong>(rgb_.size()),
                  compression) != Z_OK) {
        sent_ = false;  // tried again with the next frame
        return;
    }
    to_base64(packed_.data(), packed_size, base64_);

    // The cursor to the box's top-left cell, where the image is placed, and left there (C=1).
    out += "\x1B[";
    tty_put_number(box_.top + 1, out);
    out += ';';
    tty_put_number(box_.left + 1, out);
    out += 'H';
    for (size_t at = 0; at < base64_.size(); at += chunk_bytes) {
        const bool last = at + chunk_bytes >= base64_.size();
        out += "\x1B_G";
        if (at == 0) {
            out += "a=T,f=24,o=z,s=320,v=200,q=2,C=1,i=";
            tty_put_number(tty_kitty_image, out);
            out += ",c=";
            tty_put_number(box_.cols, out);
            out += ",r=";
            tty_put_number(box_.rows, out);
            out += ',';
        }
        out += last ? "m=0;" : "m=1;";
        out.append(base64_, at, chunk_bytes);
        out += "\x1B\\";
    }
}
