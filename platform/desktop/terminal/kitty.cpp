// kitty.cpp -- kitty graphics commands for the terminal picture: box, PNG, chunks.
#include "platform/desktop/terminal/kitty.h"

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <cstring>

#include "gfx/frame.h"
#include "platform/common/vga_palette.h"
#include "platform/desktop/terminal/sequence.h"

namespace {

// The payload bytes of one chunk: the protocol's largest, a multiple of 4.
constexpr size_t chunk_bytes = 4096;
// Compression level 6: as small as level 9 within a few percent, and several times as fast.
constexpr int compression = 6;
constexpr int memory_level = 9;
// The base under the frame's differences.
constexpr int base_z = 1;
constexpr int overlay_z = 2;

void put_u32(uint32_t v, std::vector<uint8_t>& out) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// A PNG chunk: its length, type, data and the CRC of type and data.
void put_chunk(const char* type, const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    put_u32(static_cast<uint32_t>(size), out);
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put_u32(static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(size + 4))), out);
}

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
    std::string out = "\x1B\\";
    for (int image : {tty_kitty_image, tty_kitty_overlay, tty_kitty_overlay_other}) {
        out += "\x1B_Ga=d,d=I,q=2,i=";
        tty_put_number(image, out);
        out += "\x1B\\";
    }
    return out;
}

TtyKitty::TtyKitty() : rows_(frame_bytes + screen_height) {
    for (int i = 0; i < 256; ++i) {
        const uint32_t rgb = palette_rgb(vga_default_palette, static_cast<uint8_t>(i));
        colours_[i][0] = static_cast<uint8_t>(rgb >> 16);
        colours_[i][1] = static_cast<uint8_t>(rgb >> 8);
        colours_[i][2] = static_cast<uint8_t>(rgb);
    }
}

// The frame as an indexed PNG, its palette only the colours the frame uses, in index order, each
// row unfiltered: a third of the bytes of the frame in 24-bit colour, and it compresses better.
// With a base, the pixels that equal the base's are transparent (colour 0): drawn over the base,
// the image shows the frame.
bool TtyKitty::encode_png(const uint8_t* frame, const uint8_t* base) {
    int number[256];
    std::fill(number, number + 256, -1);
    for (size_t i = 0; i < frame_bytes; ++i) {
        if (base == nullptr || frame[i] != base[i]) {
            number[frame[i]] = 0;
        }
    }
    uint8_t palette[257 * 3] = {};
    int colours = base != nullptr ? 1 : 0;  // colour 0 the transparent one
    for (int i = 0; i < 256; ++i) {
        if (number[i] == 0) {
            std::memcpy(&palette[colours * 3], colours_[i], 3);
            number[i] = colours++;
        }
    }
    if (colours > 256) {
        return false;  // every colour differs from the base somewhere: sent whole instead
    }
    colours = std::max(colours, 1);
    for (int y = 0; y < screen_height; ++y) {
        uint8_t* row = &rows_[static_cast<size_t>(y) * (screen_width + 1)];
        row[0] = 0;  // no filter
        const size_t at = static_cast<size_t>(y) * screen_width;
        for (int x = 0; x < screen_width; ++x) {
            const uint8_t index = frame[at + static_cast<size_t>(x)];
            const bool same = base != nullptr && base[at + static_cast<size_t>(x)] == index;
            row[x + 1] = same ? 0 : static_cast<uint8_t>(number[index]);
        }
    }
    z_stream stream{};
    if (deflateInit2(&stream, compression, Z_DEFLATED, 15, memory_level, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return false;
    }
    packed_.resize(deflateBound(&stream, static_cast<uLong>(rows_.size())));
    stream.next_in = rows_.data();
    stream.avail_in = static_cast<uInt>(rows_.size());
    stream.next_out = packed_.data();
    stream.avail_out = static_cast<uInt>(packed_.size());
    const bool packed = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    const size_t packed_size = stream.total_out;
    deflateEnd(&stream);
    if (!packed) {
        return false;
    }
    png_.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    std::vector<uint8_t> header;
    put_u32(screen_width, header);
    put_u32(screen_height, header);
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits an index, a palette
    put_chunk("IHDR", header.data(), header.size(), png_);
    put_chunk("PLTE", palette, static_cast<size_t>(colours) * 3, png_);
    if (base != nullptr) {
        const uint8_t transparent = 0;  // colour 0's alpha; the others are opaque
        put_chunk("tRNS", &transparent, 1, png_);
    }
    put_chunk("IDAT", packed_.data(), packed_size, png_);
    put_chunk("IEND", nullptr, 0, png_);
    return true;
}

void TtyKitty::place(const TtyBox& box) {
    if (box.left != box_.left || box.top != box_.top || box.cols != box_.cols ||
        box.rows != box_.rows) {
        box_ = box;
        sent_ = false;
    }
}

// The image just encoded, as image number image over the box at z-index z, in chunks.
void TtyKitty::put_image(int image, int z, std::string& out) {
    to_base64(png_.data(), png_.size(), base64_);
    for (size_t at = 0; at < base64_.size(); at += chunk_bytes) {
        const bool last = at + chunk_bytes >= base64_.size();
        out += "\x1B_G";
        if (at == 0) {
            out += "a=T,f=100,q=2,C=1,i=";
            tty_put_number(image, out);
            out += ",z=";
            tty_put_number(z, out);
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

// A frame is drawn over the base as an image of its differences, most of it transparent: what
// every frame shares (the banner) is sent once. The first frame at a place is the base. A new
// base is made of the pixels the frame shares with the frame before, the frame's commonest colour
// elsewhere, where the frame differs from the base in half as many pixels again as it would from
// that new one: the base was a black screen, or a whole frame whose tunnel every later frame
// would paint over, or the picture has changed.
void TtyKitty::draw(const uint8_t* frame, std::string& out) {
    if (box_.cols <= 0 || box_.rows <= 0) {
        return;
    }
    if (sent_ && std::memcmp(last_.data(), frame, frame_bytes) == 0) {
        return;
    }
    std::string commands;
    const auto send_base = [&]() {
        if (!encode_png(base_.data(), nullptr)) {
            return false;
        }
        put_image(tty_kitty_image, base_z, commands);
        for (int overlay : {tty_kitty_overlay, tty_kitty_overlay_other}) {
            commands += "\x1B_Ga=d,d=I,q=2,i=";  // the differences from the base before
            tty_put_number(overlay, commands);
            commands += "\x1B\\";
        }
        return true;
    };
    if (!sent_) {
        base_.assign(frame, frame + frame_bytes);
        if (!send_base()) {
            return;  // tried again with the next frame
        }
    } else {
        size_t from_base = 0;
        size_t from_last = 0;
        size_t count[256] = {};
        size_t changed[256] = {};  // of each colour, the pixels that differ from the frame before
        for (size_t i = 0; i < frame_bytes; ++i) {
            const bool differs = frame[i] != last_[i];
            from_base += frame[i] != base_[i];
            from_last += differs;
            ++count[frame[i]];
            changed[frame[i]] += differs;
        }
        const uint8_t commonest =
            static_cast<uint8_t>(std::max_element(count, count + 256) - count);
        // The pixels this frame would differ in from a new base.
        const size_t from_new = from_last - changed[commonest];
        if (2 * from_base > 3 * from_new + screen_width / 2) {
            for (size_t i = 0; i < frame_bytes; ++i) {
                base_[i] = frame[i] == last_[i] ? frame[i] : commonest;
            }
            if (!send_base()) {
                return;
            }
        }
        if (!encode_png(frame, base_.data())) {
            return;
        }
        const int before = overlay_;
        overlay_ = before == tty_kitty_overlay ? tty_kitty_overlay_other : tty_kitty_overlay;
        put_image(overlay_, overlay_z, commands);
        commands += "\x1B_Ga=d,d=I,q=2,i=";  // and its pixels freed
        tty_put_number(before, commands);
        commands += "\x1B\\";
    }
    last_.assign(frame, frame + frame_bytes);
    sent_ = true;
    // The cursor to the box's top-left cell, where the images are placed, and left there (C=1).
    out += "\x1B[";
    tty_put_number(box_.top + 1, out);
    out += ';';
    tty_put_number(box_.left + 1, out);
    out += 'H';
    out += commands;
}

namespace {

std::optional<TtyKitty> kitty;

bool kitty_offered(const TtyAbilities& abilities) {
    return abilities.kitty;
}

void kitty_open(const TtyPaint&) {
    if (!kitty) {
        kitty.emplace();
    }
}

TtyPlaced kitty_place(const TtySize& screen) {
    const TtyBox box =
        tty_kitty_box(screen.cols, screen.rows, screen.cell_width, screen.cell_height);
    kitty->place(box);
    kitty->invalidate();
    return {true, box.cols, box.rows, "cells"};
}

void kitty_draw(const uint8_t* frame, std::string& out, size_t) {
    kitty->draw(frame, out);
}

void kitty_close() {
    kitty.reset();
}

// The graphics query: one black pixel, checked and not kept.
constexpr char kitty_question[] = "\x1B_Gi=31,a=q,s=1,v=1,t=d,f=24;AAAA\x1B\\";
static_assert(std::string_view(kitty_question).substr(3, 4) == tty_kitty_query_id);

}  // namespace

const TtyWay tty_kitty_way = {"kitty",    kitty_question, "",         kitty_offered, true, true,
                              kitty_open, kitty_place,    kitty_draw, tty_kitty_erase,
                              kitty_close};
