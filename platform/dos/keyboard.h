// keyboard.h -- the keyboard break, for the services that act on it after their work.
#pragma once

// If the keyboard break flag is set: clears it and the BIOS's own mark of the break, discards the
// waiting keys, writes "^C" and a line end at the cursor and ends the program with status 255.
void break_check();
