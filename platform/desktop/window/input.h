// input.h -- the window's events: key presses as PC key words, the break keys, closing.
#pragma once

// Hands the window's input since the last poll to the program.
void window_poll_input();
