// closing_text.cpp -- the advertisement written on the text console after the animation.
#include "app/intro.h"
#include "gfx/settings.h"

// Holds the sign-off that write_closing_text sends to the console from first entry to last,
// constant-initialised so no start-up code fills it. A line added here needs closing_line_count
// raised too, or the array won't compile. The space after \xFE ends the hex escape, which would
// otherwise swallow the C.
constinit const ClosingLine closing_text[closing_line_count] = {
    join_text<80>("\xFE Coded by Kez"),
    join_text<80>(""),
    join_text<80>("Join RERIDE now, it's free and cewl!"),
    join_text<80>("Dial ", board_phone_1, " or ", board_phone_2, " and be a node..."),
    join_text<80>(""),
    join_text<80>("RERIDE distributes CHEATS/PATCHES/MUSIC/DEMOS & DOORS"),
    join_text<80>("       is (currently) distributing:"),
    join_text<80>("         - All releases of Zorvane"),
    join_text<80>("         - All releases of Quenthaus"),
    join_text<80>("         (your group can be here too)"),
    join_text<80>(""),
    join_text<80>("RERIde WHQ is \"Pyxwell\""),
    join_text<80>("              scyzo Mordrake"),
    join_text<80>("       HQ2 is \"Nimbrel\""),
    join_text<80>("              scyzo Talvos"),
    join_text<80>(""),
    join_text<80>("Cya l8er m8(s)"),
};
