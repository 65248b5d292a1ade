// intro_capture.cpp -- runs the intro on the headless machine and writes what a person would see.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "gfx/frame.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tools/image_io.h"

namespace {

constexpr int loop_frames = 255;

// When frame n of the loop (from 0) is shown in an animation that keeps the VGA's 70.086 frames a
// second: the nearest millisecond, so that no error builds up and the loop lasts its 3.638 s.
int frame_start_ms(long n) {
    return static_cast<int>(std::lround(static_cast<double>(n) * 1000.0 / 70.086));
}

const char usage[] =
    "usage: intro-capture [--frames N] [--png DIR] [--gif FILE] [--webp FILE] [--crc] [--aspect]\n"
    "                     [--font FILE]\n"
    "  --frames N   capture frames 1 to N (default 255, the whole loop)\n"
    "  --png DIR    write DIR/frame-0001.png ...: indexed colour, the VGA default palette\n"
    "  --gif FILE   write the 255-frame loop as an animated GIF that loops for ever, at 50 frames\n"
    "               a second (a GIF's delays are whole hundredths of a second)\n"
    "  --webp FILE  write the 255-frame loop as a lossless animated WebP that loops for ever, at\n"
    "               the intro's 70.086 frames a second\n"
    "  --crc        print the CRC-32 of each frame: frame number, then the CRC in hex\n"
    "  --aspect     pictures at 640x480, as a 4:3 monitor shows the 320x200 mode\n"
    "  --font FILE  draw with this 4,096-byte 8x16 font instead of the console font\n"
    "  --version    print the version\n"
    "At least one of --png, --gif, --webp and --crc is needed. A value that begins with - is taken\n"
    "for an option: ./-x names a file -x.\n";

const char version[] = "intro-capture " INTRO_VERSION "\n";

int usage_error(const char* why) {
    std::fprintf(stderr, "intro-capture: %s\n%s", why, usage);
    return 2;
}

// An option's value: the next argument, unless there is none, it is empty or it is an option
// itself (a word that begins with "-"); then why not, naming the option.
bool take_value(int argc, char** argv, int& i, const char* what, std::string& value,
                std::string& why) {
    if (i + 1 >= argc || argv[i + 1][0] == '-' || argv[i + 1][0] == '\0') {
        why = std::string(argv[i]) + " needs " + what;
        if (i + 1 < argc && argv[i + 1][0] == '-') {
            why += ", not the option " + std::string(argv[i + 1]);
        }
        return false;
    }
    value = argv[++i];
    return true;
}

// A whole number from 1 to most, in decimal digits only: no sign, space or other form.
bool whole_number(const std::string& text, long most, long& number) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= most;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "intro-capture: %s\n", message.c_str());
    return 1;
}

std::string standard_output_error(int error) {
    return std::string("cannot write standard output: ") + std::strerror(error);
}

// Standard output's last flush and close, where a full disk shows at the latest.
std::string close_standard_output() {
    return std::fclose(stdout) == 0 ? std::string() : standard_output_error(errno);
}

// A standard stream that is closed would hand its number to the first file opened, and what is
// meant for the stream would go into that file; /dev/null holds the number instead. Tells
// whether standard output was there.
bool hold_standard_streams() {
    const bool output_open = ::fcntl(STDOUT_FILENO, F_GETFD) >= 0;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0) {
            ::open("/dev/null", O_RDWR);  // takes the lowest free number: this one
        }
    }
    return output_open;
}

// Reads the 4,096 bytes of a font file: empty on success, else why not. A folder, a named pipe
// or a device is refused before anything is read (opening does not wait for a pipe's writer).
std::string read_font(const std::string& path, Font8x16& font) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return "cannot read " + path + ": " + (errno == ENOENT ? "it does not exist" : std::strerror(errno));
    }
    constexpr long font_bytes = sizeof font.glyph_rows;
    std::string why;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        why = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        why = "it is a folder, not a font file";
    } else if (!S_ISREG(status.st_mode)) {
        why = "it is not a regular file";
    } else if (status.st_size != font_bytes) {
        why = "it is " + std::to_string(status.st_size) + " bytes, a font exactly " +
              std::to_string(font_bytes);
    } else {
        long got = 0;
        while (got < font_bytes && why.empty()) {
            const ssize_t n = ::read(fd, font.glyph_rows + got, static_cast<size_t>(font_bytes - got));
            if (n > 0) {
                got += n;
            } else if (n == 0) {
                why = "it ended after " + std::to_string(got) + " bytes";
            } else if (errno != EINTR) {
                why = std::strerror(errno);
            }
        }
    }
    ::close(fd);
    return why.empty() ? why : "cannot read " + path + " as a font: " + why;
}

}  // namespace

int main(int argc, char** argv) {
    const bool output_open = hold_standard_streams();
    long frames = loop_frames;
    std::string png_dir;
    std::string gif_path;
    std::string webp_path;
    std::string font_path;
    bool crc = false;
    bool aspect = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string why;
        if (arg == "--frames") {
            std::string value;
            if (!take_value(argc, argv, i, "a number N", value, why)) {
                return usage_error(why.c_str());
            }
            if (!whole_number(value, 1000000, frames)) {
                return usage_error("--frames takes a whole number from 1 to 1000000");
            }
        } else if (arg == "--png" || arg == "--gif" || arg == "--webp" || arg == "--font") {
            std::string& value = arg == "--png"    ? png_dir
                                 : arg == "--gif"  ? gif_path
                                 : arg == "--webp" ? webp_path
                                                   : font_path;
            if (!take_value(argc, argv, i, arg == "--png" ? "a folder DIR" : "a file FILE", value, why)) {
                return usage_error(why.c_str());
            }
        } else if (arg == "--crc") {
            crc = true;
        } else if (arg == "--aspect") {
            aspect = true;
        } else if (arg == "--help" || arg == "-h" || arg == "--version") {
            if (!output_open) {
                return fail(standard_output_error(EBADF));
            }
            const std::string error = std::fputs(arg == "--version" ? version : usage, stdout) < 0
                                          ? standard_output_error(errno)
                                          : close_standard_output();
            return error.empty() ? 0 : fail(error);
        } else {
            return usage_error(("unknown or incomplete argument: " + arg).c_str());
        }
    }
    if (png_dir.empty() && gif_path.empty() && webp_path.empty() && !crc) {
        return usage_error("nothing to write");
    }
    if (crc && !output_open) {
        return fail(standard_output_error(EBADF));
    }

    Font8x16 font{};
    headless::Script script;
    if (!font_path.empty()) {
        if (std::string error = read_font(font_path, font); !error.empty()) {
            return fail(error);
        }
        script.font = &font;
    }
    if (!png_dir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(png_dir, error);
        if (error || !std::filesystem::is_directory(png_dir)) {
            return fail("cannot write " + png_dir + ": not a directory that can be made");
        }
    }
    GifWriter gif;
    if (!gif_path.empty()) {
        if (std::string error = gif.open(gif_path, picture_width(aspect), picture_height(aspect)); !error.empty()) {
            return fail(error);
        }
    }
    WebpWriter webp;
    if (!webp_path.empty()) {
        if (std::string error = webp.open(webp_path, picture_width(aspect), picture_height(aspect)); !error.empty()) {
            return fail(error);
        }
    }
    // A GIF or a WebP holds the whole loop, so the run lasts at least that long; PNGs and CRCs
    // stop at N.
    const bool loop = !gif_path.empty() || !webp_path.empty();
    const long run_frames = loop ? std::max<long>(frames, loop_frames) : frames;

    std::string first_error;
    script.steps.push_back({headless::When::after_frame, static_cast<uint32_t>(run_frames),
                            headless::Event::key, headless::key_enter});
    script.on_frame = [&](uint64_t frame, const FrameBuffer& screen) {
        if (!first_error.empty()) {
            return;
        }
        if (crc && frame <= static_cast<uint64_t>(frames) &&
            std::printf("%04llu %08x\n", static_cast<unsigned long long>(frame),
                        frame_crc32(screen.pixels)) < 0) {
            first_error = standard_output_error(errno);
            return;
        }
        const bool in_png = !png_dir.empty() && frame <= static_cast<uint64_t>(frames);
        const bool in_gif = !gif_path.empty() && frame <= loop_frames;
        const bool in_webp = !webp_path.empty() && frame <= loop_frames;
        if (!in_png && !in_gif && !in_webp) {
            return;
        }
        const IndexedImage image = frame_image(screen.pixels, aspect);
        if (in_png) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%04llu.png", static_cast<unsigned long long>(frame));
            first_error = write_png((std::filesystem::path(png_dir) / name).string(), image);
        }
        if (in_gif && first_error.empty()) {
            first_error = gif.add(image, 2);
        }
        if (in_webp && first_error.empty()) {
            first_error = webp.add(image, frame_start_ms(static_cast<long>(frame) - 1));
        }
    };
    const headless::Outcome outcome = headless::run(script);
    // Standard output first: after a failure there, the GIF and the WebP are not put in place
    // either.
    if (first_error.empty() && crc) {
        first_error = close_standard_output();
    }
    if (first_error.empty() && !gif_path.empty()) {
        first_error = gif.close();
    }
    if (first_error.empty() && !webp_path.empty()) {
        first_error = webp.close(frame_start_ms(loop_frames));
    }
    if (!first_error.empty()) {
        return fail(first_error);
    }
    if (outcome.status != 0) {
        return fail("the intro ended with status " + std::to_string(outcome.status));
    }
    return 0;
}
