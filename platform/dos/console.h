// console.h -- the text console's state, for the video services that change the display's mode.
#pragma once

// After a text mode has been set: the console takes the new screen's shape, its cursor top left
// and the attribute found at start-up.
void console_mode_changed();
