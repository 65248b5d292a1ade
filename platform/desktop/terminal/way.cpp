// way.cpp -- the table of the ways of drawing the terminal picture, and the choice among them.
#include "platform/desktop/terminal/way.h"

#include <cstring>

#include "platform/desktop/terminal/blocks.h"
#include "platform/desktop/terminal/kitty.h"
#include "platform/desktop/terminal/sixel.h"

// Both searches below walk this from the front, so order is preference: a terminal offering kitty
// and sixel gets kitty.
const TtyWay* const tty_ways[] = {&tty_kitty_way, &tty_sixel_way, &tty_blocks_way};
const size_t tty_way_count = sizeof tty_ways / sizeof tty_ways[0];

const TtyWay* tty_forced_way(const char* forced) {
    if (forced == nullptr) {
        return nullptr;
    }
    for (const TtyWay* way : tty_ways) {
        // The match is exact and case-sensitive.
        if (std::strcmp(forced, way->name) == 0) {
            return way;
        }
    }
    return nullptr;
}

const TtyWay* tty_choose_way(const TtyAbilities& abilities, const char* forced) {
    // A forced way skips offered(), so it is used whatever the terminal answered.
    if (const TtyWay* way = tty_forced_way(forced)) {
        return way;
    }
    for (const TtyWay* way : tty_ways) {
        if (way->offered(abilities)) {
            return way;
        }
    }
    // Keeps the result non-null even when every offered() says no.
    return &tty_blocks_way;
}

bool tty_way_asks(const TtyWay& way) {
    // Reads the first characters, so a way that asks nothing needs empty strings, not null
    // pointers.
    return way.question[0] != '\0' || way.size_question[0] != '\0';
}
