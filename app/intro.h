// intro.h -- the program sequence: start-up, the frame loop, the keyboard drain and the closing text.
#pragma once

#include "gfx/fixed_text.h"

// The whole run after console_startup; ends the program with status 0 (or earlier, inside a
// platform service, on a fatal stop or a keyboard break).
[[noreturn]] void run_intro();

using ClosingLine = FixedText<80>;
inline constexpr int closing_line_count = 17;
extern const ClosingLine closing_text[closing_line_count];
