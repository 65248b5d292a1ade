// query_test.cpp -- the terminal's answers sorted from typed keys, the questions, and the cell's
// size from the best source there is.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/desktop/terminal/query.h"

namespace {

using Frame = std::vector<uint8_t>;

// ---- the answers ------------------------------------------------------------------------------

struct AnswersCase {
    const char* what;
    std::string bytes;
    std::string keys;  // what is left for the keyboard
    bool answered;
    bool kitty;
    bool sixel;
    int cell_width, cell_height, area_width, area_height, graphic_width, graphic_height;
};

const AnswersCase answers_cases[] = {
    {"kitty", "\x1B_Gi=31;OK\x1B\\\x1B[6;19;10t\x1B[4;570;1000t\x1B[?62;c", "", true, true, false,
     10, 19, 1000, 570, 0, 0},
    {"xterm vt340: keys typed before, between and after the answers",
     "a\x1B[?2;0;480;325Sb\x1B[?63;1;2;4;6;9;15;16;22;28c\x1B[A", "ab\x1B[A", true, false, true,
     0, 0, 0, 0, 480, 325},
    {"kitty graphics refused, an arrow key and Alt+x typed meanwhile",
     "\x1B_Gi=31;ENOTSUPPORTED:no\x1B\\\x1B[B\x1Bx\x1B[?62;22c", "\x1B[B\x1Bx", true, false, false,
     0, 0, 0, 0, 0, 0},
    {"another program's image answer and xterm's refusal of the graphic area are not ours",
     "\x1B_Gi=5;OK\x1B\\\x1B[?2;1;0S\x1B[?1;2c", "\x1B_Gi=5;OK\x1B\\", true, false, false,
     0, 0, 0, 0, 0, 0},
    {"no answer at all: typed keys, a lone Escape last", "q\x1B[15~\x1B", "q\x1B[15~\x1B", false,
     false, false, 0, 0, 0, 0, 0, 0},
    {"Alt+_ typed just before the answers", "\x1B_\x1B[6;19;10t\x1B[?62;4c", "\x1B_", true, false,
     true, 10, 19, 0, 0, 0, 0},
    // Sizes past the bounds (8192 pixels), or none: answers that record nothing.
    {"cells of 900000 pixels, and a VT340", "\x1B[6;900000;900000t\x1B[?63;1;2;4;6c", "", true, false,
     true, 0, 0, 0, 0, 0, 0},
    {"every size out of bounds or 0",
     "\x1B[6;0;10t\x1B[4;8193;800t\x1B[?2;0;999999;480S\x1B[?62;4c", "", true, false, true,
     0, 0, 0, 0, 0, 0},
    {"the largest sizes in bounds", "\x1B[6;8192;8192t\x1B[4;8192;8192t\x1B[?2;0;8192;8192S\x1B[?62c",
     "", true, false, false, 8192, 8192, 8192, 8192, 8192, 8192},
};

void expect_abilities(const AnswersCase& c, const TtyAbilities& a, const std::string& keys) {
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(a.answered, c.answered);
    EXPECT_EQ(a.kitty, c.kitty);
    EXPECT_EQ(a.sixel, c.sixel);
    EXPECT_EQ(a.cell_width, c.cell_width);
    EXPECT_EQ(a.cell_height, c.cell_height);
    EXPECT_EQ(a.area_width, c.area_width);
    EXPECT_EQ(a.area_height, c.area_height);
    EXPECT_EQ(a.graphic_width, c.graphic_width);
    EXPECT_EQ(a.graphic_height, c.graphic_height);
}

TEST(TtyAnswers, AnswersAreTakenAndEveryOtherByteIsAKeyWhateverTheReadsCutThemInto) {
    for (const AnswersCase& c : answers_cases) {
        SCOPED_TRACE(c.what);
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        for (size_t piece : {c.bytes.size(), size_t{1}, size_t{3}}) {
            SCOPED_TRACE(piece);
            TtyAnswers answers;
            std::string keys;
            for (size_t at = 0; at < c.bytes.size(); at += piece) {
                answers.feed(bytes + at, std::min(piece, c.bytes.size() - at), keys);
            }
            answers.finish(keys);
            expect_abilities(c, answers.abilities(), keys);
        }
    }
}

// While the picture shows, each frame's request is answered by the device attributes and the
// last by the operating status: each answer counted, the keys between kept in order, however
// the reads cut them; a sequence cut off is held until more comes.
TEST(TtyAnswers, RequestsAnswersAreCountedAmongTheKeys) {
    const std::string bytes = "a\x1B[?62;4c\x1B[A\x1B[?63;1;2;4;6cb\x1B[0n\x1B[1n\x1B[?62;4c";
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t piece : {bytes.size(), size_t{1}, size_t{4}}) {
        SCOPED_TRACE(piece);
        TtyAnswers answers;
        std::string keys;
        for (size_t at = 0; at < bytes.size(); at += piece) {
            answers.feed(data + at, std::min(piece, bytes.size() - at), keys);
        }
        EXPECT_FALSE(answers.holding());
        EXPECT_EQ(answers.device_answers(), 3);
        EXPECT_EQ(answers.status_answers(), 1);
        EXPECT_EQ(keys, "a\x1B[Ab\x1B[1n") << "the keys, and a status that is no answer of ours";
    }
    TtyAnswers cut;
    std::string keys;
    cut.feed(data + 1, 4, keys);  // ESC [ ? 6
    EXPECT_TRUE(cut.holding());
    EXPECT_EQ(keys, "");
}

// The questions go out, and the wait ends with the device attributes, long before the timeout.
TEST(TtyAnswers, AskingEndsWithTheDeviceAttributesAndKeepsTheKeys) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const std::string answer = "k\x1B_Gi=31;OK\x1B\\\x1B[?62;4c";
    ASSERT_EQ(write(pair[1], answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    std::string keys;
    const TtyAbilities a = tty_ask(pair[0], pair[0], 60.0, keys);
    EXPECT_TRUE(a.answered);
    EXPECT_TRUE(a.kitty);
    EXPECT_TRUE(a.sixel);
    EXPECT_EQ(keys, "k");
    std::string asked(256, '\0');
    asked.resize(static_cast<size_t>(read(pair[1], asked.data(), asked.size())));
    EXPECT_EQ(asked, tty_query_bytes());
    EXPECT_EQ(asked.substr(asked.size() - 3), "\x1B[c") << "the device attributes are asked last";

    // A terminal that says nothing: the wait ends at the timeout, keys typed kept.
    ASSERT_EQ(write(pair[1], "z", 1), 1);
    keys.clear();
    EXPECT_FALSE(tty_ask(pair[0], pair[0], 0.05, keys).answered);
    EXPECT_EQ(keys, "z");
    close(pair[0]);
    close(pair[1]);
}

TEST(TtyWay, CellPixelsFromTheBestSourceThereIs) {
    TtyAbilities kitty;
    kitty.cell_width = 10;
    kitty.cell_height = 19;
    TtyAbilities xterm;
    xterm.graphic_width = 480;
    xterm.graphic_height = 325;
    TtyAbilities area;
    area.area_width = 800;
    area.area_height = 400;
    TtyAbilities large_cell = area;  // a cell that makes the text area larger than it said
    large_cell.cell_width = 40;
    large_cell.cell_height = 30;
    TtyAbilities tall_cell;  // 100x200 pixels: 8,000x5,000 on 80x25
    tall_cell.cell_width = 100;
    tall_cell.cell_height = 200;
    const struct {
        const TtyAbilities& abilities;
        int cols, rows;
        int pixel_width, pixel_height;  // the kernel's
        int width, height;
    } cases[] = {
        {kitty, 80, 25, 0, 0, 10, 19},
        {xterm, 80, 25, 484, 329, 6, 13},  // the kernel's size has xterm's border in it
        {xterm, 80, 25, 0, 0, 6, 13},
        {area, 80, 25, 0, 0, 10, 16},
        {TtyAbilities{}, 80, 25, 720, 450, 9, 18},
        {TtyAbilities{}, 80, 25, 0, 0, 8, 16},
        // Never a text area larger than the terminal, the kernel or the bounds say.
        {large_cell, 80, 25, 0, 0, 10, 16},
        {kitty, 80, 25, 484, 329, 6, 13},
        {tall_cell, 80, 25, 0, 0, 100, 200},
        {tall_cell, 100, 25, 0, 0, 8, 16},
        {TtyAbilities{}, 4096, 4096, 0, 0, 2, 2},
        {TtyAbilities{}, 2000, 100, 0, 0, 4, 16},
    };
    for (const auto& c : cases) {
        const TtyCell cell = tty_cell_pixels(c.abilities, c.cols, c.rows, c.pixel_width, c.pixel_height);
        EXPECT_EQ(cell.width, c.width) << c.cols << "x" << c.rows << " cells";
        EXPECT_EQ(cell.height, c.height) << c.cols << "x" << c.rows << " cells";
    }
}

}  // namespace
