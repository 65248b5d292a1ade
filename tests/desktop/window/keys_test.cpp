// keys_test.cpp -- the words of window keys and of typed characters, as a PC BIOS gives them.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/common/pc_keys.h"
#include "platform/desktop/window/keys.h"

namespace {

// Checks the two routes by which a keyboard word is made: from an SDL scancode with its modifiers,
// and from a single typed byte, with a third function for Alt and a character. A word carries the
// scan code in its high byte and the character in its low byte, so 0x1E61 is key 1Eh with 'a'.
// Both tests walk a table of inputs and expected words, and the tables agree where the routes
// meet, as for 'a', Enter and Space.
TEST(PcKeys, WindowKeys) {
    struct Case {
        SDL_Scancode key;
        uint16_t modifiers;
        int word;
    };
    // Caps Lock and Shift cancel out on letters, so both together give 'a' (61h) again. Num Lock
    // and Shift do the same on the keypad: KP_8 is '8' (4838h) with Num Lock alone, but the
    // arrow's word 4800h with both or neither. Modifiers and lock keys pressed by themselves give
    // no_key.
    const Case cases[] = {
        {SDL_SCANCODE_A, KMOD_NONE, 0x1E61},
        {SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E41},
        {SDL_SCANCODE_A, KMOD_CAPS, 0x1E41},
        {SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 0x1E61},
        {SDL_SCANCODE_1, KMOD_CAPS, 0x0231},  // Caps Lock leaves the digits alone
        {SDL_SCANCODE_1, KMOD_LSHIFT, 0x0221},
        {SDL_SCANCODE_A, KMOD_LCTRL, 0x1E01},
        {SDL_SCANCODE_A, KMOD_LALT, 0x1E00},
        {SDL_SCANCODE_1, KMOD_LALT, 0x7800},
        {SDL_SCANCODE_F1, KMOD_LALT, 0x6800},
        {SDL_SCANCODE_RETURN, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_RETURN, KMOD_RCTRL, 0x1C0A},
        {SDL_SCANCODE_KP_ENTER, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x011B},
        {SDL_SCANCODE_BACKSPACE, KMOD_NONE, 0x0E08},
        {SDL_SCANCODE_TAB, KMOD_NONE, 0x0F09},
        {SDL_SCANCODE_SPACE, KMOD_NONE, 0x3920},
        {SDL_SCANCODE_UP, KMOD_NONE, 0x4800},
        {SDL_SCANCODE_LEFT, KMOD_LSHIFT, 0x4B00},
        {SDL_SCANCODE_F1, KMOD_NONE, 0x3B00},
        {SDL_SCANCODE_F10, KMOD_NONE, 0x4400},
        {SDL_SCANCODE_F12, KMOD_NONE, 0x8600},
        {SDL_SCANCODE_F1, KMOD_LSHIFT, 0x5400},
        {SDL_SCANCODE_F10, KMOD_RCTRL, 0x6700},
        {SDL_SCANCODE_F11, KMOD_LSHIFT, 0x8700},
        {SDL_SCANCODE_F12, KMOD_LCTRL, 0x8A00},
        {SDL_SCANCODE_F12, KMOD_LALT, 0x8C00},
        {SDL_SCANCODE_LEFT, KMOD_LCTRL, 0x7300},
        {SDL_SCANCODE_PAGEUP, KMOD_LCTRL, 0x8400},
        {SDL_SCANCODE_KP_7, KMOD_NUM | KMOD_LCTRL, 0x7700},
        {SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F00},
        {SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, 0x1A1B},
        {SDL_SCANCODE_BACKSLASH, KMOD_LCTRL, 0x2B1C},
        {SDL_SCANCODE_6, KMOD_LCTRL | KMOD_LSHIFT, 0x071E},
        {SDL_SCANCODE_2, KMOD_LCTRL, 0x0300},
        {SDL_SCANCODE_DELETE, KMOD_NONE, 0x5300},
        {SDL_SCANCODE_KP_8, KMOD_NUM, 0x4838},
        {SDL_SCANCODE_KP_8, KMOD_NONE, 0x4800},
        {SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, 0x4800},
        {SDL_SCANCODE_KP_PLUS, KMOD_NONE, 0x4E2B},
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, no_key},
        {SDL_SCANCODE_RCTRL, KMOD_RCTRL, no_key},
        {SDL_SCANCODE_LALT, KMOD_LALT, no_key},
        {SDL_SCANCODE_LGUI, KMOD_LGUI, no_key},
        {SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, no_key},
        {SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NUM, no_key},
        {SDL_SCANCODE_PAUSE, KMOD_NONE, no_key},
        {SDL_SCANCODE_AUDIOPLAY, KMOD_NONE, no_key},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window_key_word(c.key, c.modifiers), c.word)
            << SDL_GetScancodeName(c.key) << " with modifiers " << std::hex << c.modifiers;
    }
}

TEST(PcKeys, TypedCharacters) {
    struct Case {
        uint8_t c;
        uint16_t word;
    };
    // Several bytes can share a word: 7Fh and 08h both give Backspace, 0E08h. '\r' and '\n' stay
    // apart, as Enter and Ctrl+Enter do in the table above. Byte 0 gives 0300h, the word of
    // Ctrl+2.
    const Case cases[] = {
        {'a', 0x1E61}, {'A', 0x1E41}, {'!', 0x0221}, {' ', 0x3920}, {'~', 0x297E}, {'"', 0x2822},
        {'\r', 0x1C0D}, {'\n', 0x1C0A}, {'\t', 0x0F09}, {0x7F, 0x0E08}, {0x08, 0x0E08},
        {0x1B, 0x011B}, {0x01, 0x1E01}, {0x1A, 0x2C1A}, {0x00, 0x0300}, {0x1C, 0x2B1C},
        {0x82, 0x0082},  // a code page 437 letter no US key types
    };
    for (const Case& c : cases) {
        EXPECT_EQ(char_key_word(c.c), c.word) << "byte " << int{c.c};
    }
    // The case of the letter makes no difference with Alt, and the low byte is 0.
    EXPECT_EQ(alt_key_word('x'), 0x2D00);
    EXPECT_EQ(alt_key_word('X'), 0x2D00);
    EXPECT_EQ(alt_key_word('3'), 0x7A00);
    // A character without an Alt word must give no_key, not its plain word.
    EXPECT_EQ(alt_key_word(' '), no_key);
    EXPECT_EQ(alt_key_word(0x82), no_key);
}

}  // namespace
