// golden_test.cpp -- every frame of the loop against its committed CRC-32.
//
// The golden files are written only by the update-golden build target, after the new pictures
// have been looked at. On a mismatch this test writes the frame as composed, the frame as
// expected (from the golden GIF) and a difference picture into the build tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/headless/headless.h"
#include "tools/image_io.h"

namespace {

// Reads pairs of a decimal frame number and a hexadecimal CRC until an extraction fails. A missing
// file therefore gives an empty map instead of an error, and a repeated frame number keeps its
// last CRC.
std::map<int, uint32_t> read_golden_crcs() {
    std::map<int, uint32_t> crcs;
    std::ifstream in(std::string(INTRO_GOLDEN_DIR) + "/frames.crc32");
    int frame = 0;
    std::string hex;
    while (in >> frame >> hex) {
        crcs[frame] = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
    }
    return crcs;
}

// Frame numbers start at 1, so frame 1 is golden[0]. The writes are checked with EXPECT, so one
// picture that cannot be written does not keep the others from being tried.
void write_mismatch(int frame, const std::vector<uint8_t>& actual, const std::vector<IndexedImage>& golden) {
    const std::filesystem::path dir = INTRO_MISMATCH_DIR;
    std::filesystem::create_directories(dir);
    char stem[32];
    std::snprintf(stem, sizeof stem, "frame-%04d", frame);
    const IndexedImage composed = frame_image(actual.data(), false);
    EXPECT_EQ(write_png((dir / (std::string(stem) + "-actual.png")).string(), composed), "");
    // With no golden picture for this frame, only the composed one is written. If the GIF gave no
    // images, this already holds for frame 1, as 1 > 0.
    if (frame > static_cast<int>(golden.size())) {
        return;
    }
    const IndexedImage& expected = golden[static_cast<size_t>(frame - 1)];
    EXPECT_EQ(write_png((dir / (std::string(stem) + "-expected.png")).string(), expected), "");
    // White where the two differ, the composed frame dimmed to index 8 elsewhere.
    IndexedImage difference = composed;
    for (size_t i = 0; i < difference.pixels.size(); ++i) {
        // Equal pixels of index 0 stay 0, so the dimmed shapes still show: 25 against 25 gives 8,
        // 0 against 0 gives 0, and 25 against 0 gives 15.
        difference.pixels[i] = composed.pixels[i] != expected.pixels[i] ? 15 : (composed.pixels[i] ? 8 : 0);
    }
    EXPECT_EQ(write_png((dir / (std::string(stem) + "-difference.png")).string(), difference), "");
}

TEST(Golden, EveryFrameOfTheLoopMatches) {
    const std::map<int, uint32_t> golden = read_golden_crcs();
    ASSERT_EQ(golden.size(), 255u) << "tests/golden/frames.crc32 is missing or incomplete";

    std::vector<std::vector<uint8_t>> frames;
    headless::Script script;
    // The key comes one frame after the 255-frame loop, so that the first frame of the second
    // round is captured too.
    script.steps = std::vector<headless::Step>{{headless::When::after_frame, 256, headless::Event::key, headless::key_space}};
    script.on_frame = [&](uint64_t, const FrameBuffer& screen) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&screen);
        // Each frame is copied out, because the comparisons run only after the whole program has
        // ended.
        frames.emplace_back(bytes, bytes + 64000);
    };
    ASSERT_EQ(headless::run(script).status, 0);
    ASSERT_EQ(frames.size(), 256u);

    std::vector<IndexedImage> golden_frames;
    int mismatches = 0;
    for (int frame = 1; frame <= 255; ++frame) {
        const uint32_t crc = frame_crc32(frames[static_cast<size_t>(frame - 1)].data());
        if (crc != golden.at(frame)) {
            // The GIF is read only once a CRC has failed, so a passing run never decodes it.
            if (golden_frames.empty()) {
                golden_frames = read_gif(std::string(INTRO_GOLDEN_DIR) + "/frames.gif");
            }
            // Pictures stop after five mismatches, but every mismatching frame is still reported
            // below.
            if (++mismatches <= 5) {
                write_mismatch(frame, frames[static_cast<size_t>(frame - 1)], golden_frames);
            }
            ADD_FAILURE() << "frame " << frame << ": CRC " << std::hex << crc << ", golden " << golden.at(frame)
                          << "; pictures in " << INTRO_MISMATCH_DIR;
        }
    }
    // Frame 256 has no golden CRC of its own; it is held against frame 1 byte for byte.
    EXPECT_EQ(frames[255], frames[0]) << "frame 256 differs from frame 1";
}

// Ties the two golden files together: the picture written as expected on a mismatch must be the
// one its CRC was taken from.
TEST(Golden, GifHoldsTheSameFrames) {
    const std::map<int, uint32_t> golden = read_golden_crcs();
    const std::vector<IndexedImage> frames = read_gif(std::string(INTRO_GOLDEN_DIR) + "/frames.gif");
    ASSERT_EQ(frames.size(), 255u);
    for (int frame = 1; frame <= 255; ++frame) {
        const IndexedImage& image = frames[static_cast<size_t>(frame - 1)];
        ASSERT_EQ(image.width, 320);
        ASSERT_EQ(image.height, 200);
        EXPECT_EQ(frame_crc32(image.pixels.data()), golden.at(frame)) << frame;
    }
}

}  // namespace
