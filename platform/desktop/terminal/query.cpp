// query.cpp -- the terminal's answers about graphics and pixel sizes, sorted from typed keys.
#include "platform/desktop/terminal/query.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/desktop/clock.h"
#include "platform/desktop/terminal/kitty.h"
#include "platform/desktop/terminal/way.h"

namespace {

constexpr char esc = '\x1B';
// Longer than any answer awaited: a sequence past this is not one.
constexpr size_t longest_answer = 256;

// The numbers of a parameter string such as "6;19;10"; a missing one is 0.
std::vector<int> numbers(const std::string& parameters) {
    std::vector<int> got(1, 0);
    for (char c : parameters) {
        if (c == ';') {
            got.push_back(0);
        } else if (c >= '0' && c <= '9' && got.back() < 100000) {
            got.back() = got.back() * 10 + (c - '0');
        }
    }
    return got;
}

// A pixel size a terminal can have.
bool in_bounds(int pixels) {
    return pixels >= 1 && pixels <= tty_most_pixels;
}

}  // namespace

std::string tty_query_bytes() {
    std::string query;
    for (size_t i = 0; i < tty_way_count; ++i) {
        query += tty_ways[i]->question;
    }
    query += "\x1B[16t\x1B[14t";
    for (size_t i = 0; i < tty_way_count; ++i) {
        query += tty_ways[i]->size_question;
    }
    query += "\x1B[c";
    return query;
}

void TtyAnswers::feed(const uint8_t* bytes, size_t count, std::string& keys) {
    for (size_t i = 0; i < count; ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (held_.empty()) {
            if (c == esc) {
                held_ += c;
            } else {
                keys += c;
            }
            continue;
        }
        if (c == esc && (held_.size() < 3 || held_[1] == '[')) {
            keys += held_;  // a lone ESC, Alt and a key, or a cut-off sequence: keys
            held_.assign(1, esc);
            continue;
        }
        held_ += c;
        bool ended = false;
        bool not_answer = held_.size() > longest_answer;
        if (held_.size() == 2) {
            not_answer = c != '[' && c != '_';
        } else if (held_[1] == '[') {
            ended = c >= 0x40 && c <= 0x7E;
            not_answer = not_answer || c < 0x20 || c > 0x7E;
        } else if (held_.size() == 3) {
            not_answer = c != 'G';
        } else {
            ended = held_.size() >= 5 && held_[held_.size() - 2] == esc && c == '\\';
        }
        if (not_answer || (ended && !take(held_))) {
            keys += held_;
            held_.clear();
        } else if (ended) {
            held_.clear();
        }
    }
}

void TtyAnswers::finish(std::string& keys) {
    keys += held_;
    held_.clear();
}

bool TtyAnswers::take(const std::string& sequence) {
    if (sequence[1] == '_') {
        // ESC _ G keys ; message ESC backslash
        const size_t semicolon = sequence.find(';');
        if (semicolon == std::string::npos) {
            return false;
        }
        const std::string keys = sequence.substr(3, semicolon - 3);
        const std::string message = sequence.substr(semicolon + 1, sequence.size() - semicolon - 3);
        if (("," + keys + ",").find(std::string(",") + tty_kitty_query_id + ",") == std::string::npos) {
            return false;
        }
        abilities_.kitty = message == "OK";
        return true;
    }
    const char final = sequence.back();
    const bool private_marker = sequence.size() > 2 && sequence[2] == '?';
    const std::string parameters =
        sequence.substr(private_marker ? 3 : 2, sequence.size() - (private_marker ? 4 : 3));
    const std::vector<int> n = numbers(parameters);
    if (final == 'c' && private_marker) {
        abilities_.answered = true;
        ++device_answers_;
        for (size_t i = 1; i < n.size(); ++i) {
            abilities_.sixel = abilities_.sixel || n[i] == 4;
        }
        return true;
    }
    if (final == 'n' && !private_marker && parameters == "0") {
        ++status_answers_;
        return true;
    }
    // A size out of bounds is an answer all the same, and records nothing: as if none had come.
    if (final == 't' && !private_marker && n.size() == 3 && (n[0] == 4 || n[0] == 6)) {
        if (in_bounds(n[1]) && in_bounds(n[2])) {
            (n[0] == 6 ? abilities_.cell_height : abilities_.area_height) = n[1];
            (n[0] == 6 ? abilities_.cell_width : abilities_.area_width) = n[2];
        }
        return true;
    }
    if (final == 'S' && private_marker && n.size() >= 2 && n[0] >= 1 && n[0] <= 3) {
        if (n[0] == 2 && n[1] == 0 && n.size() == 4 && in_bounds(n[2]) && in_bounds(n[3])) {
            abilities_.graphic_width = n[2];
            abilities_.graphic_height = n[3];
        }
        return true;
    }
    return false;
}

TtyAbilities tty_ask(int out, int in, double timeout_seconds, std::string& keys) {
    TtyAnswers answers;
    const std::string query = tty_query_bytes();
    size_t sent = 0;
    while (sent < query.size()) {
        const ssize_t wrote = write(out, query.data() + sent, query.size() - sent);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return {};
        }
        sent += static_cast<size_t>(wrote);
    }
    const double give_up = clock_seconds() + timeout_seconds;
    while (!answers.abilities().answered) {
        const double left = give_up - clock_seconds();
        if (left <= 0) {
            break;
        }
        pollfd ready{in, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left * 1000) + 1);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            continue;  // the time is checked above
        }
        uint8_t bytes[512];
        const ssize_t got = read(in, bytes, sizeof bytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;  // taken meanwhile (a stop flushes what was typed): polled again
        }
        if (got <= 0) {
            break;  // the terminal has gone, or reads fail: no more answers
        }
        answers.feed(bytes, static_cast<size_t>(got), keys);
    }
    answers.finish(keys);
    return answers.abilities();
}

// The kernel's pixel size may include a border (xterm's): whole-cell division takes a border
// narrower than a cell away. xterm's graphic area is the text area only up to its largest image.
// A cell is taken from a source only where the text area it makes lies within what the terminal
// and the kernel report of it, and within the bounds: a cell that would make the picture larger
// than the terminal counts as none.
TtyCell tty_cell_pixels(const TtyAbilities& a, int cols, int rows, int pixel_width,
                        int pixel_height) {
    cols = std::clamp(cols, 1, tty_most_cells);
    rows = std::clamp(rows, 1, tty_most_cells);
    // A reported size counts where it gives each cell a pixel at least, within the bounds.
    const auto reported = [&](int width, int height) {
        return width >= cols && height >= rows && in_bounds(width) && in_bounds(height);
    };
    long long most_width = tty_most_pixels;
    long long most_height = tty_most_pixels;
    for (const auto& [width, height] :
         {std::pair{pixel_width, pixel_height}, std::pair{a.area_width, a.area_height}}) {
        if (reported(width, height)) {
            most_width = std::min<long long>(most_width, width);
            most_height = std::min<long long>(most_height, height);
        }
    }
    const auto fits = [&](int width, int height) {
        return width >= 1 && height >= 1 && static_cast<long long>(cols) * width <= most_width &&
               static_cast<long long>(rows) * height <= most_height;
    };
    if (fits(a.cell_width, a.cell_height)) {
        return {a.cell_width, a.cell_height};
    }
    const int sizes[3][2] = {{pixel_width, pixel_height},
                             {a.area_width, a.area_height},
                             {a.graphic_width, a.graphic_height}};
    for (const auto& size : sizes) {
        if (reported(size[0], size[1]) && fits(size[0] / cols, size[1] / rows)) {
            return {size[0] / cols, size[1] / rows};
        }
    }
    return {static_cast<int>(std::min<long long>(8, most_width / cols)),
            static_cast<int>(std::min<long long>(16, most_height / rows))};
}
