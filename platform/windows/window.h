// window.h -- the program's window: the picture sharp and 4:3 between black bars, through the
// CPU's scale into a DIB section; borderless full screen on its monitor; its keys and closing.
#pragma once

#include <stddef.h>

#include "platform/windows/events.h"

struct FrameBuffer;

// Tells Windows that the program draws every window pixel itself, at each monitor's own scale
// (per-monitor v2 where Windows has it), so that nothing is stretched blurred. Before any window.
void window_dpi_awareness();

// Opens the window, black, at the largest multiple of 320x240 that leaves a tenth of its
// monitor's work area free; its keys, breaks, closing and holds go to events (kept until
// window_close). False, with the reason in why, when it cannot.
bool window_open(const WindowsEvents& events, char* why, size_t why_size);

// Shows the frame through the VGA default palette: only the picture's rectangle is sent.
void window_show(const FrameBuffer& frame);

// Handles the window's messages that came since the last call, handing their input to events.
void window_poll();

void window_close();
