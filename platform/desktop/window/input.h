// input.h -- the window's events: key presses as PC key words, the break keys, closing.
#pragma once

#include "platform/desktop/display.h"

// Hands the window's input since the last poll to events.
void window_poll_input(const DisplayEvents& events);
