// way_test.cpp -- the table of ways: the choice among them, forced or the best the terminal
// shows, and what each asks the terminal.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/desktop/terminal/blocks.h"
#include "platform/desktop/terminal/kitty.h"
#include "platform/desktop/terminal/query.h"
#include "platform/desktop/terminal/sixel.h"
#include "platform/desktop/terminal/way.h"

namespace {

TEST(TtyWay, TheBestWayTheTerminalShowsUnlessOneIsForced) {
    TtyAbilities none;
    TtyAbilities sixel;
    sixel.sixel = true;
    TtyAbilities both = sixel;
    both.kitty = true;
    const struct {
        const TtyAbilities& abilities;
        const char* forced;
        const TtyWay* way;
    } cases[] = {
        {none, nullptr, &tty_blocks_way}, {sixel, nullptr, &tty_sixel_way},
        {both, nullptr, &tty_kitty_way},  {both, "blocks", &tty_blocks_way},
        {both, "sixel", &tty_sixel_way},  {none, "kitty", &tty_kitty_way},
        {both, "", &tty_kitty_way},       {sixel, "Kitty", &tty_sixel_way},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tty_choose_way(c.abilities, c.forced), c.way)
            << (c.forced ? c.forced : "(unset)");
    }
}

// Each way is forced by its own name; the last is offered by every terminal, and fits in each.
TEST(TtyWay, EachWayIsForcedByItsNameAndTheLastEveryTerminalShows) {
    std::set<std::string> names;
    for (size_t i = 0; i < tty_way_count; ++i) {
        const TtyWay* way = tty_ways[i];
        EXPECT_TRUE(names.insert(way->name).second) << way->name << " twice";
        EXPECT_EQ(tty_forced_way(way->name), way);
    }
    EXPECT_EQ(tty_forced_way(nullptr), nullptr);
    const TtyWay& last = *tty_ways[tty_way_count - 1];
    EXPECT_TRUE(last.offered(TtyAbilities{}));
    EXPECT_TRUE(last.always_fits);
    EXPECT_FALSE(tty_way_asks(last)) << "forced, the half blocks are drawn without asking";
}

// The questions, in the order the terminal is sent them: the ways' own, the sizes, the sixel
// graphic area, the device attributes last.
TEST(TtyWay, TheQuestionsAreTheWaysOwnAroundTheSizes) {
    EXPECT_EQ(tty_query_bytes(),
              "\x1B_Gi=31,a=q,s=1,v=1,t=d,f=24;AAAA\x1B\\\x1B[16t\x1B[14t\x1B[?2;1;0S\x1B[c");
    EXPECT_TRUE(tty_way_asks(tty_kitty_way));
    EXPECT_TRUE(tty_way_asks(tty_sixel_way));
}

}  // namespace
