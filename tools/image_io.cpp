// image_io.cpp -- PNG through libpng, GIF through giflib, WebP through libwebp, CRC-32 through zlib.
#include "tools/image_io.h"

#include <gif_lib.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/common/vga_palette.h"

// Turns 320x200 frames of palette indices into PNG, GIF and WebP files, reads GIF frames back and
// takes frame checksums. The PNG, GIF and WebP writers all take their colours from the one table
// built here, red, green and blue in turn. Each writer gets its descriptor from a PendingFile,
// closes it, and then calls finish(), which renames the temporary file into place. When a step
// fails before that, the PendingFile's destructor removes the temporary file. For the GIF and WebP
// writers the order is open, then add for each frame, then close.
std::vector<uint8_t> vga_palette_rgb() {
    std::vector<uint8_t> rgb(256 * 3);
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            rgb[static_cast<size_t>(i * 3 + c)] = dac_to_8bit(vga_default_palette[i][c]);
        }
    }
    return rgb;
}

// Maps each output pixel back to a source pixel by integer division, so no index is blended with
// another. With aspect, columns 0 and 1 both take source column 0. Output rows 0 to 2 take source
// row 0 and rows 3 and 4 take row 1; the repeats run 3, 2, 3, 2, 2, which is 12 rows for every 5.
// The last row, 479, gives 479 * 200 / 480 = 199, still inside the frame.
IndexedImage frame_image(const uint8_t* frame, bool aspect) {
    IndexedImage image;
    image.width = picture_width(aspect);
    image.height = picture_height(aspect);
    image.pixels.resize(static_cast<size_t>(image.width * image.height));
    for (int y = 0; y < image.height; ++y) {
        const int source_y = y * 200 / image.height;
        for (int x = 0; x < image.width; ++x) {
            const int source_x = x * 320 / image.width;
            image.pixels[static_cast<size_t>(y * image.width + x)] = frame[source_y * 320 + source_x];
        }
    }
    return image;
}

uint32_t frame_crc32(const uint8_t* frame) {
    // The inner call, with no buffer, yields zlib's starting value. 64000 is 320 * 200, one byte a
    // pixel: the sum covers the indices before any stretching, so neither the palette nor the
    // aspect changes it.
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), frame, 64000));
}

PendingFile::~PendingFile() {
    // An empty name means there is nothing to remove: the file was written in place, already
    // renamed, or never created.
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

// Picks one of two ways. An existing path that is no regular file is opened directly and
// temporary_ stays empty, which makes finish() and the destructor do nothing. Otherwise a new file
// is created beside the target, to be renamed over it later.
int PendingFile::open(const std::string& path) {
    path_ = path;
    place_ = path;
    temporary_.clear();
    bool replaces = false;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            return ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        }
        // Through a symbolic link, the file it names is the one replaced; and it keeps its modes.
        std::error_code error;
        const std::filesystem::path target = std::filesystem::canonical(path, error);
        if (!error) {
            place_ = target.string();
        }
        replaces = true;
    }
    // Shared by every PendingFile in the process, so two writers for the same path get different
    // names. With process 4711 and serial 1, out/a.gif is written as out/.a.gif.4711-1.tmp.
    static unsigned serial;
    const std::filesystem::path place(place_);
    for (;;) {
        // Appended piece by piece: g++ 12 at -O3 warns falsely of a "." + std::string.
        std::string name(1, '.');
        name += place.filename().string();
        name += '.';
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(++serial);
        name += ".tmp";
        // The same folder as the target, because rename cannot cross from one file system to
        // another.
        temporary_ = (place.parent_path() / name).string();
        // O_EXCL makes the call fail if the name exists, so a file left by something else is never
        // overwritten; the loop then tries the next serial. The mode 0666 is narrowed by the
        // umask, which is why a replaced file's modes are set again by fchmod.
        const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (replaces) {
                ::fchmod(fd, status.st_mode & 07777);
            }
            return fd;
        }
        if (errno != EEXIST) {
            const int error = errno;
            // Cleared because no file was created under this name, so the destructor has nothing
            // to unlink. errno is kept across the clearing for the caller's message.
            temporary_.clear();
            errno = error;
            return -1;
        }
    }
}

// The caller must have closed the descriptor first, so that buffered data and late write errors
// are dealt with before the rename. If the rename fails, the temporary file is removed and the old
// target stays as it was.
std::string PendingFile::finish() {
    if (temporary_.empty()) {
        return {};
    }
    if (std::rename(temporary_.c_str(), place_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return "cannot write " + path_ + ": " + std::strerror(error);
    }
    temporary_.clear();
    return {};
}

namespace {

// libpng's errors end the write here (by its longjmp) with what went wrong, rather than on
// standard error.
struct PngFailure {
    std::string what;
    // Kept here because the clean-up after the jump may change errno before the message is made.
    int write_errno = 0;
};

// libpng requires that an error handler does not return. This one saves errno before the string
// assignment can disturb it, then jumps back to the setjmp in write_png.
[[noreturn]] void png_failed(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    failure->write_errno = errno;
    failure->what = message;
    png_longjmp(png, 1);
}

}  // namespace

std::string write_png(const std::string& path, const IndexedImage& image) {
    PendingFile pending;
    const int fd = pending.open(path);
    FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        return "cannot write " + path + ": " + std::strerror(error);
    }
    PngFailure failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, png_failed, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Reached in two ways: at once when a libpng structure could not be made, or again by
    // png_failed's jump. The null test comes first because setjmp needs a valid png. ferror is
    // read before fclose, while the stream still exists, to tell a failed write from an encoding
    // error.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        const bool write_failed = std::ferror(file) != 0;
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return "cannot write " + path + ": " +
               (write_failed ? std::strerror(failure.write_errno)
                             : "PNG encoding failed" + (failure.what.empty() ? "" : " (" + failure.what + ")"));
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const std::vector<uint8_t> rgb = vga_palette_rgb();
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = png_color{rgb[static_cast<size_t>(i * 3)], rgb[static_cast<size_t>(i * 3 + 1)],
                               rgb[static_cast<size_t>(i * 3 + 2)]};
    }
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, &image.pixels[static_cast<size_t>(y * image.width)]);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // fclose flushes what stdio still holds, so a full disk may show only here; the rename waits
    // for its success.
    if (std::fclose(file) != 0) {
        return "cannot write " + path + ": " + std::strerror(errno);
    }
    return pending.finish();
}

namespace {

// write_errno: errno as the failed call left it, for the failures that are the file's own.
std::string gif_error(const std::string& path, int code, int write_errno) {
    // errno says something useful only when the file itself failed; for other codes, or an errno
    // of 0, giflib's own text is used.
    if ((code == E_GIF_ERR_WRITE_FAILED || code == E_GIF_ERR_DISK_IS_FULL || code == E_GIF_ERR_CLOSE_FAILED) &&
        write_errno != 0) {
        return "cannot write " + path + ": " + std::strerror(write_errno);
    }
    const char* text = GifErrorString(code);
    return "cannot write " + path + ": " + (text != nullptr ? text : "GIF encoding failed");
}

}  // namespace

// Runs when close() was not reached. giflib closes the descriptor here, and pending_, destroyed
// after this body, then unlinks the unfinished file.
GifWriter::~GifWriter() {
    if (file_ != nullptr) {
        int error = 0;
        EGifCloseFile(static_cast<GifFileType*>(file_), &error);
    }
}

std::string GifWriter::open(const std::string& path, int width, int height) {
    path_ = path;
    // Opened here rather than by giflib, which would make the file readable by its owner alone.
    const int fd = pending_.open(path);
    if (fd < 0) {
        return "cannot write " + path + ": " + std::strerror(errno);
    }
    int error = 0;
    GifFileType* gif = EGifOpenFileHandle(fd, &error);
    if (gif == nullptr) {
        ::close(fd);
        return gif_error(path, error, 0);
    }
    // From here the destructor closes the file, so the error returns below need no clean-up of
    // their own.
    file_ = gif;
    const std::vector<uint8_t> rgb = vga_palette_rgb();
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = GifColorType{rgb[static_cast<size_t>(i * 3)], rgb[static_cast<size_t>(i * 3 + 1)],
                                  rgb[static_cast<size_t>(i * 3 + 2)]};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    // Must come before the screen descriptor, which writes the header: the extensions used here
    // belong to GIF89a.
    EGifSetGifVersion(gif, true);
    const int put = EGifPutScreenDesc(gif, width, height, 8, 0, map);
    // Saved before the map is freed, since freeing may change errno.
    const int put_errno = errno;
    GifFreeMapObject(map);
    if (put != GIF_OK) {
        return gif_error(path, gif->Error, put_errno);
    }
    // NETSCAPE2.0 application extension: loop for ever.
    const unsigned char netscape[] = "NETSCAPE2.0";
    // Sub-block 1, then the repeat count as two bytes, low byte first; 0 means without end.
    const unsigned char loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif, 11, netscape) != GIF_OK ||
        EGifPutExtensionBlock(gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK) {
        return gif_error(path, gif->Error, errno);
    }
    return {};
}

// Needs a successful open(). The frame is placed at 0,0 and uses the global colour map, as it is
// given none of its own. With no transparent colour, a full-size frame covers the one before it
// completely.
std::string GifWriter::add(const IndexedImage& image, int delay_centiseconds) {
    auto* gif = static_cast<GifFileType*>(file_);
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delay_centiseconds;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK ||
        EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) != GIF_OK) {
        return gif_error(path_, gif->Error, errno);
    }
    std::vector<GifPixelType> row(static_cast<size_t>(image.width));
    for (int y = 0; y < image.height; ++y) {
        // EGifPutLine takes a writable line, and the image is const, so each row goes through a
        // copy.
        std::memcpy(row.data(), &image.pixels[static_cast<size_t>(y * image.width)], row.size());
        if (EGifPutLine(gif, row.data(), image.width) != GIF_OK) {
            return gif_error(path_, gif->Error, errno);
        }
    }
    return {};
}

std::string GifWriter::close() {
    auto* gif = static_cast<GifFileType*>(file_);
    // Cleared before closing, so that the destructor does not close the same handle again, even
    // when this close fails.
    file_ = nullptr;
    int error = 0;
    if (EGifCloseFile(gif, &error) != GIF_OK) {
        return gif_error(path_, error, errno);
    }
    return pending_.finish();
}

// Deleting a null encoder is allowed, so this also serves a writer whose open() failed. The
// descriptor is closed before pending_ removes the unfinished file.
WebpWriter::~WebpWriter() {
    WebPAnimEncoderDelete(static_cast<WebPAnimEncoder*>(encoder_));
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string WebpWriter::open(const std::string& path, int width, int height) {
    path_ = path;
    // The file is opened now, so that a place that cannot be written is told before the frames
    // are encoded; it is written only once the animation is whole.
    fd_ = pending_.open(path);
    if (fd_ < 0) {
        return "cannot write " + path + ": " + std::strerror(errno);
    }
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) {
        return "cannot write " + path + ": this libwebp is not the one built against";
    }
    const std::vector<uint8_t> rgb = vga_palette_rgb();
    for (size_t i = 0; i < 256; ++i) {
        // Alpha, red, green, blue from the high byte down: 170, 85, 0 becomes 0xffaa5500.
        colours_[i] = 0xff000000u | static_cast<uint32_t>(rgb[i * 3]) << 16 |
                      static_cast<uint32_t>(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    }
    options.anim_params.loop_count = 0;  // for ever
    options.anim_params.bgcolor = 0xff000000;  // opaque black, as the screen around the picture
    encoder_ = WebPAnimEncoderNew(width, height, &options);
    return encoder_ != nullptr ? std::string() : "cannot write " + path + ": out of memory";
}

// Start times must not go backwards from one call to the next. A frame's length is the gap to the
// next start: starts of 0, 14 and 29 show the first frame for 14 ms and the second for 15.
std::string WebpWriter::add(const IndexedImage& image, int start_ms) {
    // Lossless at libwebp's middle effort: its greatest (9) takes some fifty times as long for a
    // file no smaller.
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, 5) || !WebPPictureInit(&picture)) {
        return "cannot write " + path_ + ": this libwebp is not the one built against";
    }
    // Set before the allocation, which then makes the ARGB buffer rather than YUV planes.
    picture.use_argb = 1;
    picture.width = image.width;
    picture.height = image.height;
    if (!WebPPictureAlloc(&picture)) {
        return "cannot write " + path_ + ": out of memory";
    }
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = &image.pixels[static_cast<size_t>(y * image.width)];
        // The stride counts pixels, not bytes, and may be larger than the width.
        uint32_t* out = picture.argb + static_cast<ptrdiff_t>(y) * picture.argb_stride;
        for (int x = 0; x < image.width; ++x) {
            out[x] = colours_[row[x]];
        }
    }
    auto* encoder = static_cast<WebPAnimEncoder*>(encoder_);
    // The result is kept so that the picture is freed on success and failure alike.
    const bool added = WebPAnimEncoderAdd(encoder, &picture, start_ms, &config) != 0;
    WebPPictureFree(&picture);
    return added ? std::string() : "cannot write " + path_ + ": " + WebPAnimEncoderGetError(encoder);
}

std::string WebpWriter::close(int end_ms) {
    auto* encoder = static_cast<WebPAnimEncoder*>(encoder_);
    WebPData data;
    WebPDataInit(&data);
    std::string why;
    // The null frame adds no picture; its time ends the last frame. Assembling then builds the
    // whole file in memory.
    if (!WebPAnimEncoderAdd(encoder, nullptr, end_ms, nullptr) || !WebPAnimEncoderAssemble(encoder, &data)) {
        why = WebPAnimEncoderGetError(encoder);
    }
    for (size_t done = 0; why.empty() && done < data.size;) {
        // write may take only part of the data, so the loop goes on from done; a call interrupted
        // by a signal is repeated.
        const ssize_t n = ::write(fd_, data.bytes + done, data.size - done);
        if (n >= 0) {
            done += static_cast<size_t>(n);
        } else if (errno != EINTR) {
            why = std::strerror(errno);
        }
    }
    WebPDataClear(&data);
    // A close error is reported only if nothing failed earlier, so the first cause is the one
    // told.
    if (::close(fd_) != 0 && why.empty()) {
        why = std::strerror(errno);
    }
    // Keeps the destructor from closing this number again, when it may already belong to another
    // file.
    fd_ = -1;
    return why.empty() ? pending_.finish() : "cannot write " + path_ + ": " + why;
}

// Gives each stored image with its own size and raw indices; its position and colour map are not
// carried over, and frames are not laid over one another. If reading fails part way, no frames are
// returned.
std::vector<IndexedImage> read_gif(const std::string& path) {
    std::vector<IndexedImage> frames;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        return frames;
    }
    if (DGifSlurp(gif) == GIF_OK) {
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& saved = gif->SavedImages[i];
            IndexedImage image;
            image.width = saved.ImageDesc.Width;
            image.height = saved.ImageDesc.Height;
            // Copied out, because closing the GIF frees giflib's raster.
            image.pixels.assign(saved.RasterBits,
                                saved.RasterBits + static_cast<size_t>(image.width * image.height));
            frames.push_back(std::move(image));
        }
    }
    DGifCloseFile(gif, &error);
    return frames;
}
