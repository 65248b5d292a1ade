// displays.cpp -- the displays the desktop program tries, best first.
#include "platform/desktop/display.h"
#include "platform/desktop/terminal/terminal.h"
#include "platform/desktop/window/window.h"

const Display* const displays[] = {&window_display, &window_kms_display, &tty_display};
const int display_count = sizeof displays / sizeof displays[0];
