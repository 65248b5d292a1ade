// input.cpp -- the window's events: key presses as PC key words, the break keys, closing.
#include "platform/desktop/window/input.h"

#include <SDL.h>

#include "platform/common/pc_keys.h"
#include "platform/desktop/window/keys.h"
#include "platform/desktop/window/vt.h"
#include "platform/desktop/window/window.h"

namespace {

// On a virtual console, the console's own keys, not the program's: Alt with a function key or
// with the left or right arrow shows another console (Ctrl+Alt+F1 among them), and Ctrl+Z stops
// the program through the console's terminal, which fg continues.
bool console_key(const SDL_Keysym& key) {
    const bool alt = (key.mod & KMOD_ALT) != 0;
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    return (alt && ((key.scancode >= SDL_SCANCODE_F1 && key.scancode <= SDL_SCANCODE_F12) ||
                    key.scancode == SDL_SCANCODE_LEFT || key.scancode == SDL_SCANCODE_RIGHT)) ||
           (ctrl && !alt && key.scancode == SDL_SCANCODE_Z);
}

void key_down(const DisplayEvents& events, const SDL_Keysym& key) {
    const bool alt = (key.mod & KMOD_ALT) != 0;
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    // SDL reads the keyboard whichever console is shown: what is typed on another is not ours.
    if (window_on_console() && (!window_vt_shown() || console_key(key))) {
        return;
    }
    if (key.scancode == SDL_SCANCODE_F11 ||
        (alt && (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER))) {
        window_toggle_fullscreen();  // the window's own control, not a key for the program
        return;
    }
    // Ctrl+Break, and Ctrl+C for the many keyboards without a Break key.
    if (ctrl && (key.scancode == SDL_SCANCODE_PAUSE || key.scancode == SDL_SCANCODE_C)) {
        events.keyboard_break();
        return;
    }
    const int word = window_key_word(key.scancode, key.mod);
    if (word != no_key) {
        events.key(static_cast<uint16_t>(word));
    }
}

}  // namespace

void window_poll_input(const DisplayEvents& events) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            events.closed();
        } else if (event.type == SDL_KEYDOWN) {
            key_down(events, event.key.keysym);
        } else if (event.type == SDL_WINDOWEVENT) {
            window_event(event.window.event);
        }
    }
}
