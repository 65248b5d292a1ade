// webp_test.cpp -- intro-capture's animated WebP, decoded by libwebp: the golden frames at the
// intro's pace, looping for ever.
#include <gtest/gtest.h>

#include <webp/demux.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/image_io.h"

namespace {

// Runs the capture tool once for each picture size and checks the animated WebP it writes against
// the golden GIF. The test builds a shell command, hands the file it leaves to decode, and
// compares what comes back: loop count, canvas size, then the end time and pixels of each frame.
// The golden frames hold palette indices and the decoded ones RGBA bytes, so the VGA palette
// brings the two together.
struct Decoded {
    WebPAnimInfo info{};
    std::vector<std::vector<uint8_t>> frames;  // RGBA canvases
    std::vector<int> end_ms;                   // when each frame gives way to the next
};

Decoded decode(const std::string& path) {
    Decoded decoded;
    std::ifstream in(path, std::ios::binary);
    // WebPData below only points at these bytes, so they must outlive the decoder.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        return decoded;
    }
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr) {
        return decoded;
    }
    WebPAnimDecoderGetInfo(decoder, &decoded.info);
    // Starting from a size_t keeps the product out of 32-bit arithmetic.
    const size_t canvas_bytes = size_t{4} * decoded.info.canvas_width * decoded.info.canvas_height;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) {
            break;
        }
        // The canvas belongs to the decoder, which reuses it for the next frame, so the pixels are
        // copied out.
        decoded.frames.emplace_back(canvas, canvas + canvas_bytes);
        decoded.end_ms.push_back(timestamp);
    }
    WebPAnimDecoderDelete(decoder);
    return decoded;
}

class CaptureWebp : public testing::TestWithParam<bool> {};

TEST_P(CaptureWebp, HoldsTheGoldenLoopAtTheIntrosPace) {
    const bool aspect = GetParam();
    const std::vector<IndexedImage> golden = read_gif(std::string(INTRO_GOLDEN_DIR) + "/frames.gif");
    ASSERT_EQ(golden.size(), 255u);

    // A folder for each size keeps the two cases from overwriting each other's loop.webp.
    const std::filesystem::path dir = std::filesystem::path(INTRO_TEST_WORK_DIR) / (aspect ? "aspect" : "plain");
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "loop.webp").string();
    const std::string command = std::string("'") + INTRO_CAPTURE + "' --webp '" + file + "'" + (aspect ? " --aspect" : "");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const Decoded decoded = decode(file);
    // A failed decode leaves info zeroed and passes this check too; the frame count below tells
    // the two apart.
    EXPECT_EQ(decoded.info.loop_count, 0u) << "0: for ever";
    EXPECT_EQ(decoded.info.frame_count, 255u);
    // Must stop here on a short decode: the loop indexes 255 entries.
    ASSERT_EQ(decoded.frames.size(), 255u);
    EXPECT_EQ(decoded.info.canvas_width, static_cast<uint32_t>(picture_width(aspect)));
    EXPECT_EQ(decoded.info.canvas_height, static_cast<uint32_t>(picture_height(aspect)));

    const std::vector<uint8_t> palette = vga_palette_rgb();
    // Times are measured from the start, so rounding cannot build up: ends at 14 and 29 ms fit
    // 14.27 and 28.54, while a steady 14 ms a frame would already miss at the second.
    for (size_t n = 0; n < 255; ++n) {
        // Frame n + 1 ends when frame n + 2 is due: (n + 1) x 1000 / 70.086 ms from the start.
        EXPECT_NEAR(decoded.end_ms[n], static_cast<double>(n + 1) * 1000.0 / 70.086, 0.5) << "frame " << n + 1;
        const IndexedImage expected = frame_image(golden[n].pixels.data(), aspect);
        const std::vector<uint8_t>& rgba = decoded.frames[n];
        ASSERT_EQ(rgba.size(), expected.pixels.size() * 4);
        size_t differing = 0;
        for (size_t i = 0; i < expected.pixels.size(); ++i) {
            // Three palette bytes an index: index 15 starts at byte 45.
            const uint8_t* colour = &palette[size_t{expected.pixels[i]} * 3];
            differing += rgba[i * 4] != colour[0] || rgba[i * 4 + 1] != colour[1] || rgba[i * 4 + 2] != colour[2] ||
                         rgba[i * 4 + 3] != 255;
        }
        EXPECT_EQ(differing, 0u) << "pixels of frame " << n + 1 << " not the golden frame's colours";
    }
    EXPECT_EQ(decoded.end_ms.back(), 3638) << "the loop lasts 255 / 70.086 s";
}

INSTANTIATE_TEST_SUITE_P(Sizes, CaptureWebp, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& size) { return size.param ? "Aspect" : "Plain"; });

}  // namespace
