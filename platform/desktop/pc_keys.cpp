// pc_keys.cpp -- US keyboard scan codes and the characters the PC BIOS gives for them.
#include "platform/desktop/pc_keys.h"

namespace {

// The keys that type characters: scan code, character alone, character with Shift.
struct CharKey {
    uint8_t scan;
    char normal;
    char shifted;
};

// Searched from both sides, by scan code and by character, so each scan code stands once and no
// character belongs to two keys. Letters must have their small form as normal: the Caps Lock test
// and the Ctrl+letter lookup both rely on it.
constexpr CharKey char_keys[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'}, {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'}, {0x39, ' ', ' '},
};

// Null for keys outside the table, such as Enter, the function keys and the cursor keys.
const CharKey* key_of_scan(uint8_t scan) {
    for (const CharKey& key : char_keys) {
        if (key.scan == scan) {
            return &key;
        }
    }
    return nullptr;
}

// Finds the key that types c, alone or with Shift. shifted is written only when a key is found.
// Space has the same character both ways and counts as unshifted. The casts keep bytes from 0x80
// up comparable where char is signed.
const CharKey* key_of_char(uint8_t c, bool& shifted) {
    for (const CharKey& key : char_keys) {
        if (static_cast<uint8_t>(key.normal) == c || static_cast<uint8_t>(key.shifted) == c) {
            shifted = static_cast<uint8_t>(key.normal) != c;
            return &key;
        }
    }
    return nullptr;
}

// Scan 0x1E with 'a' gives 0x1E61. The result lies in 0 to 0xFFFF, so as an int it can never equal
// no_key, which is -1.
constexpr uint16_t word(uint8_t scan, uint8_t character) {
    return static_cast<uint16_t>(scan << 8 | character);
}

// The scan code the BIOS gives for Alt with a key: its own for the digit row and function keys.
constexpr uint8_t alt_scan(uint8_t scan) {
    // The digit row, 1 to =, moves to 0x78 to 0x83: Alt+1 is 0x02 + 0x76 = 0x78.
    if (scan >= 0x02 && scan <= 0x0D) {
        return static_cast<uint8_t>(scan + 0x76);
    }
    // F1 to F10 move to 0x68 to 0x71.
    if (scan >= 0x3B && scan <= 0x44) {
        return static_cast<uint8_t>(scan + 0x2D);
    }
    // F11 and F12 lie apart from the other function keys and move to 0x8B and 0x8C.
    if (scan == 0x85 || scan == 0x86) {
        return static_cast<uint8_t>(scan + 0x06);
    }
    return scan;
}

// The scan code the BIOS gives for Shift or Ctrl with a function key, and for Ctrl with a
// cursor key: their own, as for Alt; 0 for a key that keeps its own.
constexpr uint8_t modified_scan(uint8_t scan, bool shift, bool ctrl) {
    // Ctrl wins when Shift is held too. F1 (0x3B) becomes 0x5E with Ctrl and 0x54 with Shift.
    if (scan >= 0x3B && scan <= 0x44) {
        return ctrl ? static_cast<uint8_t>(scan + 0x23) : shift ? static_cast<uint8_t>(scan + 0x19) : 0;
    }
    if (scan == 0x85 || scan == 0x86) {
        return ctrl ? static_cast<uint8_t>(scan + 0x04) : shift ? static_cast<uint8_t>(scan + 0x02) : 0;
    }
    // From here on only Ctrl matters: a cursor key with Shift alone keeps its own scan code.
    if (!ctrl) {
        return 0;
    }
    switch (scan) {
    case 0x47: return 0x77;  // Home
    case 0x49: return 0x84;  // Page Up
    case 0x4B: return 0x73;  // Left
    case 0x4D: return 0x74;  // Right
    case 0x4F: return 0x75;  // End
    case 0x51: return 0x76;  // Page Down
    default: return 0;
    }
}

// The control character of Ctrl with a key that is not a letter's; -1 for none.
constexpr int ctrl_character(uint8_t scan) {
    // None has to be -1 and not 0, because 0 is the real character of Ctrl+2.
    switch (scan) {
    case 0x03: return 0x00;  // Ctrl+2
    case 0x07: return 0x1E;  // Ctrl+6
    case 0x0C: return 0x1F;  // Ctrl+-
    case 0x1A: return 0x1B;  // Ctrl+[
    case 0x1B: return 0x1D;  // Ctrl+]
    case 0x2B: return 0x1C;  // Ctrl+backslash
    default: return -1;
    }
}

// Window keys by their place: the PC scan code, and for the keypad the character with Num Lock.
struct PlaceKey {
    SDL_Scancode place;
    uint8_t scan;
    char keypad;  // 0 for keys off the keypad
};

// Looked up by place, never by scan code, since scan codes repeat: Home and keypad 7 are both
// 0x47, and both Enter keys are 0x1C. Keypad Enter has no keypad character here; key_character
// gives it the same 0x0D as the main one.
constexpr PlaceKey place_keys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, 0},      {SDL_SCANCODE_1, 0x02, 0},
    {SDL_SCANCODE_2, 0x03, 0},           {SDL_SCANCODE_3, 0x04, 0},
    {SDL_SCANCODE_4, 0x05, 0},           {SDL_SCANCODE_5, 0x06, 0},
    {SDL_SCANCODE_6, 0x07, 0},           {SDL_SCANCODE_7, 0x08, 0},
    {SDL_SCANCODE_8, 0x09, 0},           {SDL_SCANCODE_9, 0x0A, 0},
    {SDL_SCANCODE_0, 0x0B, 0},           {SDL_SCANCODE_MINUS, 0x0C, 0},
    {SDL_SCANCODE_EQUALS, 0x0D, 0},      {SDL_SCANCODE_BACKSPACE, 0x0E, 0},
    {SDL_SCANCODE_TAB, 0x0F, 0},         {SDL_SCANCODE_Q, 0x10, 0},
    {SDL_SCANCODE_W, 0x11, 0},           {SDL_SCANCODE_E, 0x12, 0},
    {SDL_SCANCODE_R, 0x13, 0},           {SDL_SCANCODE_T, 0x14, 0},
    {SDL_SCANCODE_Y, 0x15, 0},           {SDL_SCANCODE_U, 0x16, 0},
    {SDL_SCANCODE_I, 0x17, 0},           {SDL_SCANCODE_O, 0x18, 0},
    {SDL_SCANCODE_P, 0x19, 0},           {SDL_SCANCODE_LEFTBRACKET, 0x1A, 0},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, 0}, {SDL_SCANCODE_RETURN, 0x1C, 0},
    {SDL_SCANCODE_A, 0x1E, 0},           {SDL_SCANCODE_S, 0x1F, 0},
    {SDL_SCANCODE_D, 0x20, 0},           {SDL_SCANCODE_F, 0x21, 0},
    {SDL_SCANCODE_G, 0x22, 0},           {SDL_SCANCODE_H, 0x23, 0},
    {SDL_SCANCODE_J, 0x24, 0},           {SDL_SCANCODE_K, 0x25, 0},
    {SDL_SCANCODE_L, 0x26, 0},           {SDL_SCANCODE_SEMICOLON, 0x27, 0},
    {SDL_SCANCODE_APOSTROPHE, 0x28, 0},  {SDL_SCANCODE_GRAVE, 0x29, 0},
    {SDL_SCANCODE_BACKSLASH, 0x2B, 0},   {SDL_SCANCODE_Z, 0x2C, 0},
    {SDL_SCANCODE_X, 0x2D, 0},           {SDL_SCANCODE_C, 0x2E, 0},
    {SDL_SCANCODE_V, 0x2F, 0},           {SDL_SCANCODE_B, 0x30, 0},
    {SDL_SCANCODE_N, 0x31, 0},           {SDL_SCANCODE_M, 0x32, 0},
    {SDL_SCANCODE_COMMA, 0x33, 0},       {SDL_SCANCODE_PERIOD, 0x34, 0},
    {SDL_SCANCODE_SLASH, 0x35, 0},       {SDL_SCANCODE_KP_MULTIPLY, 0x37, '*'},
    {SDL_SCANCODE_SPACE, 0x39, 0},       {SDL_SCANCODE_F1, 0x3B, 0},
    {SDL_SCANCODE_F2, 0x3C, 0},          {SDL_SCANCODE_F3, 0x3D, 0},
    {SDL_SCANCODE_F4, 0x3E, 0},          {SDL_SCANCODE_F5, 0x3F, 0},
    {SDL_SCANCODE_F6, 0x40, 0},          {SDL_SCANCODE_F7, 0x41, 0},
    {SDL_SCANCODE_F8, 0x42, 0},          {SDL_SCANCODE_F9, 0x43, 0},
    {SDL_SCANCODE_F10, 0x44, 0},         {SDL_SCANCODE_KP_7, 0x47, '7'},
    {SDL_SCANCODE_KP_8, 0x48, '8'},      {SDL_SCANCODE_KP_9, 0x49, '9'},
    {SDL_SCANCODE_KP_MINUS, 0x4A, '-'},  {SDL_SCANCODE_KP_4, 0x4B, '4'},
    {SDL_SCANCODE_KP_5, 0x4C, '5'},      {SDL_SCANCODE_KP_6, 0x4D, '6'},
    {SDL_SCANCODE_KP_PLUS, 0x4E, '+'},   {SDL_SCANCODE_KP_1, 0x4F, '1'},
    {SDL_SCANCODE_KP_2, 0x50, '2'},      {SDL_SCANCODE_KP_3, 0x51, '3'},
    {SDL_SCANCODE_KP_0, 0x52, '0'},      {SDL_SCANCODE_KP_PERIOD, 0x53, '.'},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, 0}, {SDL_SCANCODE_F11, 0x85, 0},
    {SDL_SCANCODE_F12, 0x86, 0},         {SDL_SCANCODE_KP_DIVIDE, 0x35, '/'},
    {SDL_SCANCODE_KP_ENTER, 0x1C, 0},    {SDL_SCANCODE_HOME, 0x47, 0},
    {SDL_SCANCODE_UP, 0x48, 0},          {SDL_SCANCODE_PAGEUP, 0x49, 0},
    {SDL_SCANCODE_LEFT, 0x4B, 0},        {SDL_SCANCODE_RIGHT, 0x4D, 0},
    {SDL_SCANCODE_END, 0x4F, 0},         {SDL_SCANCODE_DOWN, 0x50, 0},
    {SDL_SCANCODE_PAGEDOWN, 0x51, 0},    {SDL_SCANCODE_INSERT, 0x52, 0},
    {SDL_SCANCODE_DELETE, 0x53, 0},
};

// The character of a key with a character, or 0.
uint8_t key_character(SDL_Scancode place, uint8_t scan, char keypad, uint16_t modifiers) {
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    if (keypad != 0) {
        // The operator keys type always; the digit keys with Num Lock on (Shift inverts it).
        const bool digit = (keypad >= '0' && keypad <= '9') || keypad == '.';
        const bool num_lock = (modifiers & KMOD_NUM) != 0;
        // Num Lock and Shift cancel out: keypad 7 types '7' with either one alone, and with both
        // or neither gives 0, leaving it a cursor key.
        return !digit || num_lock != shift ? static_cast<uint8_t>(keypad) : 0;
    }
    // These keys are not in char_keys, so their characters are settled by place before the table
    // is asked.
    switch (place) {
    case SDL_SCANCODE_ESCAPE: return 0x1B;
    case SDL_SCANCODE_BACKSPACE: return 0x08;
    case SDL_SCANCODE_TAB: return 0x09;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 0x0D;
    case SDL_SCANCODE_NONUSBACKSLASH: return shift ? '|' : '\\';
    default: break;
    }
    const CharKey* key = key_of_scan(scan);
    if (key == nullptr) {
        return 0;
    }
    bool upper = shift;
    // Caps Lock turns Shift round for letters only: with both, 'a' stays small, while '1' with
    // Caps Lock alone is still '1'.
    if (key->normal >= 'a' && key->normal <= 'z' && (modifiers & KMOD_CAPS) != 0) {
        upper = !upper;
    }
    return static_cast<uint8_t>(upper ? key->shifted : key->normal);
}

}  // namespace

// Finds the key by its place, then tries the modifiers in a fixed order: Alt, then the scan codes
// that Shift or Ctrl replace, then Shift+Tab, then the Ctrl characters. The first that applies
// decides the word; a key that none of them changes keeps its own scan code and character.
int sdl_key_word(SDL_Scancode place, uint16_t modifiers) {
    for (const PlaceKey& key : place_keys) {
        if (key.place != place) {
            continue;
        }
        uint8_t character = key_character(place, key.scan, key.keypad, modifiers);
        // Alt comes first, so it overrides Ctrl and Shift, and the character is dropped: Alt+A is
        // 0x1E00 and Alt+1 is 0x7800.
        if ((modifiers & KMOD_ALT) != 0) {
            return word(alt_scan(key.scan), 0);
        }
        const bool ctrl = (modifiers & KMOD_CTRL) != 0;
        // A result of 0 means the key keeps its own scan code and falls through to the steps
        // below. Ctrl+F1 returns 0x5E00 here. Keypad keys share the cursor scan codes, so Ctrl
        // with keypad 7 gives 0x7700 even with Num Lock on.
        if (const uint8_t scan = modified_scan(key.scan, (modifiers & KMOD_SHIFT) != 0, ctrl)) {
            return word(scan, 0);
        }
        if (place == SDL_SCANCODE_TAB && (modifiers & KMOD_SHIFT) != 0) {
            return word(key.scan, 0);  // Shift+Tab: back-tab, without a character
        }
        // The test is >= 0 so that Ctrl+2, whose character is 0, is taken here as 0x0300 and does
        // not go on as '2'.
        if (ctrl && key.keypad == 0 && ctrl_character(key.scan) >= 0) {
            return word(key.scan, static_cast<uint8_t>(ctrl_character(key.scan)));
        }
        // Setting bit 0x20 folds capitals into small letters, so Shift and Caps Lock make no
        // difference: 'c' and 'C' both become 3, and Ctrl+C is 0x2E03. Enter and Backspace have
        // Ctrl characters of their own; other characters pass unchanged.
        if (ctrl && character != 0) {
            if ((character | 0x20) >= 'a' && (character | 0x20) <= 'z') {
                character = static_cast<uint8_t>((character | 0x20) - 'a' + 1);
            } else if (character == 0x0D) {
                character = 0x0A;
            } else if (character == 0x08) {
                character = 0x7F;
            }
        }
        return word(key.scan, character);
    }
    return no_key;  // modifiers, locks, Pause, Print Screen, keys a PC keyboard lacks
}

// Works back from the byte to a key that would type it. The switch must come before the
// Ctrl+letter range, which also covers 0x08, 0x09, 0x0A and 0x0D: as bytes, Ctrl+H, Ctrl+I, Ctrl+J
// and Ctrl+M cannot be told from those keys, and the keys win.
uint16_t char_key_word(uint8_t c) {
    switch (c) {
    case 0x00: return word(0x03, 0x00);  // Ctrl+2
    case 0x08:
    case 0x7F: return word(0x0E, 0x08);  // Backspace, whichever byte the terminal sends for it
    case 0x09: return word(0x0F, 0x09);
    case 0x0A: return word(0x1C, 0x0A);  // Ctrl+Enter
    case 0x0D: return word(0x1C, 0x0D);
    case 0x1B: return word(0x01, 0x1B);
    case 0x1C: return word(0x2B, 0x1C);  // Ctrl+backslash
    case 0x1D: return word(0x1B, 0x1D);  // Ctrl+]
    case 0x1E: return word(0x07, 0x1E);  // Ctrl+6
    case 0x1F: return word(0x0C, 0x1F);  // Ctrl+-
    default: break;
    }
    // Byte 3 leads to 'c' and the word 0x2E03, the same as sdl_key_word gives for Ctrl+C. The
    // lookup cannot return null, because char_keys holds every letter from a to z.
    if (c >= 0x01 && c <= 0x1A) {  // Ctrl with a letter
        bool shifted = false;
        return word(key_of_char(static_cast<uint8_t>('a' + c - 1), shifted)->scan, c);
    }
    // shifted is needed only for the call: c already tells the two characters of a key apart, so
    // 'A' gives 0x1E41 and 'a' gives 0x1E61.
    bool shifted = false;
    const CharKey* key = c < 0x80 ? key_of_char(c, shifted) : nullptr;
    return word(key != nullptr ? key->scan : 0, c);
}

// Shift is ignored, since Alt gives one word for both characters of a key: '1' and '!' both give
// 0x7800. Control characters are in no table entry and give no_key.
int alt_key_word(uint8_t c) {
    bool shifted = false;
    const CharKey* key = key_of_char(c, shifted);
    // 0x39 is the space bar, which gives no_key here although the table has it.
    if (key == nullptr || key->scan == 0x39) {
        return no_key;
    }
    return word(alt_scan(key->scan), 0);
}
