// image_io.h -- indexed-colour pictures of frames: PNG, animated GIF and WebP files, and CRC-32s.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture of palette indices, row-major, with the 256-colour palette it is shown with.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The VGA default palette in 8-bit channels, 256 RGB triples.
std::vector<uint8_t> vga_palette_rgb();

// A 320x200 frame as a picture, or stretched to 640x480 as a 4:3 monitor shows it: every pixel
// two columns wide and, on average, 2.4 rows tall (nearest neighbour, so indices stay exact).
IndexedImage frame_image(const uint8_t* frame, bool aspect);
constexpr int picture_width(bool aspect) { return aspect ? 640 : 320; }
constexpr int picture_height(bool aspect) { return aspect ? 480 : 200; }

uint32_t frame_crc32(const uint8_t* frame);

// A file in the making: written under a temporary name beside its place and renamed there once
// complete, so that a failed or unfinished write leaves nothing that looks like a result. A path
// that names a device or a pipe (/dev/stdout) is written in place.
class PendingFile {
public:
    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();  // an unfinished file is removed

    // A descriptor to write the file through, which the caller closes; -1 with errno set.
    int open(const std::string& path);
    // Once the file is written and closed: puts it in place. Empty on success, else a message.
    std::string finish();

private:
    std::string path_;       // as given, for messages
    std::string place_;      // where the file ends up
    std::string temporary_;  // what is written meanwhile; empty when written in place or done
};

// Each returns an empty string on success, else a message naming the path.
std::string write_png(const std::string& path, const IndexedImage& image);

class GifWriter {
public:
    ~GifWriter();
    std::string open(const std::string& path, int width, int height);  // loops for ever
    std::string add(const IndexedImage& image, int delay_centiseconds);
    std::string close();  // completes the file; without it, no file is left

private:
    void* file_ = nullptr;
    std::string path_;
    PendingFile pending_;
};

// An animated WebP, lossless, that loops for ever: each frame shown from the millisecond given
// until the next one's, the last until the end given to close().
class WebpWriter {
public:
    WebpWriter() = default;
    WebpWriter(const WebpWriter&) = delete;
    WebpWriter& operator=(const WebpWriter&) = delete;
    ~WebpWriter();
    std::string open(const std::string& path, int width, int height);
    std::string add(const IndexedImage& image, int start_ms);
    std::string close(int end_ms);  // encodes and writes the file; without it, no file is left

private:
    void* encoder_ = nullptr;  // libwebp's WebPAnimEncoder
    uint32_t colours_[256] = {};  // the palette as libwebp's ARGB
    int fd_ = -1;
    std::string path_;
    PendingFile pending_;
};

// The frames of a GIF file; empty when it cannot be read.
std::vector<IndexedImage> read_gif(const std::string& path);
