// scale.cpp -- the sharp 4:3 scale of the 320x200 picture into 32-bit pixels: whole blocks of
// pixels, and the blended rows and columns that a picture pixel's edge crosses.
#include "platform/common/scale.h"

#include <cstring>

#include "gfx/frame.h"

PictureLayout picture_layout(int output_width, int output_height) {
    PictureLayout layout;
    int width = output_width;
    int height = (output_width * 3 + 2) / 4;
    if (height > output_height) {
        height = output_height;
        width = (output_height * 4 + 1) / 3;
    }
    layout.picture = PictureRect{(output_width - width) / 2, (output_height - height) / 2, width, height};
    layout.upscaled_width = screen_width * (width / screen_width > 1 ? width / screen_width : 1);
    layout.upscaled_height = screen_height * (height / screen_height > 1 ? height / screen_height : 1);
    return layout;
}

int window_scale(int usable_width, int usable_height) {
    int scale = 1;
    while (320 * (scale + 1) * 10 <= usable_width * 9 && 240 * (scale + 1) * 10 <= usable_height * 9) {
        ++scale;
    }
    return scale;
}

namespace {

// Where each of count screen pixels across (or down) takes its colour from, of source picture
// pixels: the one under it, or two where a picture pixel's edge crosses it.
void map_axis(std::vector<PictureScale::Source>& map, int count, int source) {
    map.resize(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c) {
        PictureScale::Source& s = map[static_cast<size_t>(c)];
        if (count < source) {
            s = {static_cast<uint16_t>((2 * c + 1) * source / (2 * count)), 0};
            continue;
        }
        // Screen pixel c covers [c, c + 1); picture pixel a ends at (a + 1) count / source.
        const int a = c * source / count;
        const int past = (c + 1) * source - (a + 1) * count;  // in 1/source of a screen pixel
        s = {static_cast<uint16_t>(a), static_cast<uint16_t>(past > 0 ? (past * 256 + source / 2) / source : 0)};
    }
}

// A picture row of 320 colours: picture row y, or where s blends two, those two mixed.
const uint32_t* picture_row(PictureScale& scale, const uint32_t colours[256], const FrameBuffer& frame,
                            PictureScale::Source s) {
    uint32_t* rows[2] = {};
    for (int i = 0; i < 1 + (s.weight != 0); ++i) {
        const int y = s.first + i;
        rows[i] = &scale.converted[static_cast<size_t>(y & 1) * screen_width];
        if (scale.converted_row[y & 1] != y) {
            const uint8_t* __restrict in = &frame.pixels[y * screen_width];
            uint32_t* __restrict out = rows[i];
            for (int x = 0; x < screen_width; x += 8) {  // eight indices read at once
                uint64_t eight;
                std::memcpy(&eight, in + x, 8);
                for (int j = 0; j < 8; ++j) {
                    out[x + j] = colours[(eight >> (8 * j)) & 0xFF];
                }
            }
            scale.converted_row[y & 1] = y;
        }
    }
    if (s.weight == 0) {
        return rows[0];
    }
    // Byte by byte, each channel on its own: a loop done many bytes at a time. Where the two
    // picture rows hold the same indices (most of the black picture) the colour is that of either.
    uint32_t* const mixed = &scale.converted[2 * screen_width];
    const uint8_t* const index_a = &frame.pixels[s.first * screen_width];
    const uint8_t* const index_b = index_a + screen_width;
    const auto weight = static_cast<uint16_t>(s.weight);
    const auto rest = static_cast<uint16_t>(256 - s.weight);
    constexpr int group = 16;
    for (int x = 0; x < screen_width; x += group) {
        if (std::memcmp(index_a + x, index_b + x, group) == 0) {
            std::memcpy(mixed + x, rows[0] + x, group * 4);
            continue;
        }
        const auto* __restrict a = reinterpret_cast<const uint8_t*>(rows[0] + x);
        const auto* __restrict b = reinterpret_cast<const uint8_t*>(rows[1] + x);
        auto* __restrict to = reinterpret_cast<uint8_t*>(mixed + x);
        for (int i = 0; i < group * 4; ++i) {
            to[i] = static_cast<uint8_t>((a[i] * rest + b[i] * weight + 128u) >> 8);
        }
    }
    return mixed;
}

// Each picture column's run of whole screen pixels, limit pixels at a time (a count fixed at
// compile time becomes a few wide stores); the surplus lands where the next run or a blended
// column goes. The last run is written exactly, so nothing lands past the line.
template <int fixed>
void write_runs(const PictureScale& scale, const uint32_t* __restrict row, uint32_t* __restrict line, int limit) {
    const uint32_t* const start = scale.run_start.data();
    for (int x = 0; x < screen_width - 1; ++x) {
        uint32_t* const run = line + start[x];
        const uint32_t colour = row[x];
        for (int i = 0; i < (fixed != 0 ? fixed : limit); ++i) {
            run[i] = colour;
        }
    }
    uint32_t* const run = line + start[screen_width - 1];
    for (int i = 0; i < scale.last_run; ++i) {
        run[i] = row[screen_width - 1];
    }
}

// The blended columns of a line: their two colours gathered, mixed byte by byte with each
// byte's weight (a loop done many bytes at a time), the results put in place.
void blend_columns(PictureScale& scale, const uint32_t* __restrict row, uint32_t* __restrict line) {
    const size_t count = scale.blended_columns.size();
    const uint16_t* const columns = scale.blended_columns.data();
    uint32_t* const pairs = scale.blend_pairs.data();  // count first colours, count second
    for (size_t j = 0; j < count; ++j) {
        const uint16_t x = scale.columns[columns[j]].first;
        pairs[j] = row[x];
        pairs[count + j] = row[x + 1];
    }
    const auto* __restrict a = reinterpret_cast<const uint8_t*>(pairs);
    const auto* __restrict b = reinterpret_cast<const uint8_t*>(pairs + count);
    const uint16_t* __restrict weight = scale.blend_weights.data();
    auto* __restrict mixed = reinterpret_cast<uint8_t*>(pairs + 2 * count);
    for (size_t i = 0; i < count * 4; ++i) {
        mixed[i] = static_cast<uint8_t>((a[i] * (256u - weight[i]) + b[i] * weight[i] + 128u) >> 8);
    }
    for (size_t j = 0; j < count; ++j) {
        line[columns[j]] = pairs[2 * count + j];
    }
}

// A whole multiple: every picture column factor screen columns, none blended.
template <int factor>
void repeat_across(const uint32_t* __restrict row, uint32_t* __restrict line) {
    for (int x = 0; x < screen_width; ++x) {
        for (int i = 0; i < factor; ++i) {
            line[x * factor + i] = row[x];
        }
    }
}

// 320 colours scaled across into line: the runs, then the blended columns.
void scale_across(PictureScale& scale, const uint32_t* __restrict row, uint32_t* __restrict line) {
    if (scale.width == 2 * screen_width) {
        repeat_across<2>(row, line);
        return;
    }
    if (scale.width == 3 * screen_width) {
        repeat_across<3>(row, line);
        return;
    }
    if (scale.width == 4 * screen_width) {
        repeat_across<4>(row, line);
        return;
    }
    switch (scale.run_limit) {
    case 1: write_runs<1>(scale, row, line, 1); break;
    case 2: write_runs<2>(scale, row, line, 2); break;
    case 3: write_runs<3>(scale, row, line, 3); break;
    case 4: write_runs<4>(scale, row, line, 4); break;
    case 5: write_runs<5>(scale, row, line, 5); break;
    case 6: write_runs<6>(scale, row, line, 6); break;
    case 7: write_runs<7>(scale, row, line, 7); break;
    case 8: write_runs<8>(scale, row, line, 8); break;
    default: write_runs<0>(scale, row, line, scale.run_limit); break;
    }
    blend_columns(scale, row, line);
}

}  // namespace

void scale_plan(PictureScale& scale, int width, int height) {
    scale.width = width;
    scale.height = height;
    map_axis(scale.columns, width, screen_width);
    map_axis(scale.rows, height, screen_height);
    scale.blended_columns.clear();
    // Each picture column's run starts at the first screen column showing it whole; one that no
    // screen column shows whole has its run past the line's end.
    scale.run_start.assign(screen_width, static_cast<uint32_t>(width));
    std::vector<int> count(screen_width, 0);
    for (int c = 0; c < width; ++c) {
        const PictureScale::Source s = scale.columns[static_cast<size_t>(c)];
        if (s.weight != 0) {
            scale.blended_columns.push_back(static_cast<uint16_t>(c));
        } else if (count[s.first]++ == 0) {
            scale.run_start[s.first] = static_cast<uint32_t>(c);
        }
    }
    scale.blend_weights.clear();
    for (const uint16_t c : scale.blended_columns) {
        scale.blend_weights.insert(scale.blend_weights.end(), 4, scale.columns[c].weight);
    }
    scale.blend_pairs.assign(3 * scale.blended_columns.size(), 0);
    scale.run_limit = 1;
    for (const int n : count) {
        scale.run_limit = n > scale.run_limit ? n : scale.run_limit;
    }
    scale.last_run = count[screen_width - 1];
    // A picture column with no whole screen column (a picture less than twice as wide as 320 can
    // have some) has its run past the line's end: such a picture is drawn in a line of its own.
    bool all_shown = true;
    for (const int n : count) {
        all_shown = all_shown && n > 0;
    }
    scale.line.assign(all_shown ? 0 : static_cast<size_t>(width + scale.run_limit), 0);
    scale.converted.assign(3 * screen_width, 0);
}

void scale_picture(PictureScale& scale, const uint32_t colours[256], const FrameBuffer& frame, uint8_t* out,
                   int pitch) {
    scale.converted_row[0] = scale.converted_row[1] = -1;
    const size_t row_bytes = static_cast<size_t>(scale.width) * 4;
    const uint8_t* previous = nullptr;  // the last row drawn, where it shows one picture row whole
    for (int r = 0; r < scale.height; ++r, out += pitch) {
        const PictureScale::Source s = scale.rows[static_cast<size_t>(r)];
        if (previous != nullptr && s.weight == 0 && scale.rows[static_cast<size_t>(r - 1)].first == s.first) {
            std::memcpy(out, previous, row_bytes);
            continue;
        }
        if (scale.line.empty()) {
            scale_across(scale, picture_row(scale, colours, frame, s), reinterpret_cast<uint32_t*>(out));
        } else {
            scale_across(scale, picture_row(scale, colours, frame, s), scale.line.data());
            std::memcpy(out, scale.line.data(), row_bytes);
        }
        previous = s.weight == 0 ? out : nullptr;
    }
}
