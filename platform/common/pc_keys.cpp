// pc_keys.cpp -- US keyboard scan codes and the characters the PC BIOS gives for them.
#include "platform/common/pc_keys.h"

namespace {

// The keys that type characters: scan code, character alone, character with Shift.
struct CharKey {
    uint8_t scan;
    char normal;
    char shifted;
};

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

const CharKey* key_of_scan(uint8_t scan) {
    for (const CharKey& key : char_keys) {
        if (key.scan == scan) {
            return &key;
        }
    }
    return nullptr;
}

const CharKey* key_of_char(uint8_t c, bool& shifted) {
    for (const CharKey& key : char_keys) {
        if (static_cast<uint8_t>(key.normal) == c || static_cast<uint8_t>(key.shifted) == c) {
            shifted = static_cast<uint8_t>(key.normal) != c;
            return &key;
        }
    }
    return nullptr;
}

constexpr uint16_t word(uint8_t scan, uint8_t character) {
    return static_cast<uint16_t>(scan << 8 | character);
}

// The scan code the BIOS gives for Alt with a key: its own for the digit row and function keys.
constexpr uint8_t alt_scan(uint8_t scan) {
    if (scan >= 0x02 && scan <= 0x0D) {
        return static_cast<uint8_t>(scan + 0x76);
    }
    if (scan >= 0x3B && scan <= 0x44) {
        return static_cast<uint8_t>(scan + 0x2D);
    }
    if (scan == 0x85 || scan == 0x86) {
        return static_cast<uint8_t>(scan + 0x06);
    }
    return scan;
}

// The scan code the BIOS gives for Shift or Ctrl with a function key, and for Ctrl with a
// cursor key: their own, as for Alt; 0 for a key that keeps its own.
constexpr uint8_t modified_scan(uint8_t scan, bool shift, bool ctrl) {
    if (scan >= 0x3B && scan <= 0x44) {
        return ctrl ? static_cast<uint8_t>(scan + 0x23) : shift ? static_cast<uint8_t>(scan + 0x19) : 0;
    }
    if (scan == 0x85 || scan == 0x86) {
        return ctrl ? static_cast<uint8_t>(scan + 0x04) : shift ? static_cast<uint8_t>(scan + 0x02) : 0;
    }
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

// A key by its make code (set 1, what the keyboard sends; extended: after E0h): its BIOS scan
// code, and for the keypad the character with Num Lock. scan 0 for keys the BIOS gives nothing
// for alone: modifiers, locks, Print Screen, keys a PC keyboard lacks.
struct PcKey {
    uint8_t scan;
    char keypad;  // 0 for keys off the keypad
};

PcKey pc_key(uint8_t make, bool extended) {
    if (extended) {
        switch (make) {
        case 0x1C: return {0x1C, 0};    // keypad Enter
        case 0x35: return {0x35, '/'};  // keypad /
        case 0x47: case 0x48: case 0x49: case 0x4B: case 0x4D:
        case 0x4F: case 0x50: case 0x51: case 0x52: case 0x53:
            return {make, 0};  // the cursor block: Home, Up, Page Up ... Insert, Delete
        default: return {0, 0};
        }
    }
    static constexpr char keypad[] = "789-456+1230.";  // make codes 47h to 53h
    switch (make) {
    case 0x1D: case 0x2A: case 0x36: case 0x38: case 0x3A: case 0x45: case 0x46:
        return {0, 0};  // Ctrl, Shift, Alt, the locks
    case 0x37: return {0x37, '*'};
    case 0x57: return {0x85, 0};  // F11 and F12 have scan codes of their own in the BIOS
    case 0x58: return {0x86, 0};
    default: break;
    }
    if (make >= 0x47 && make <= 0x53) {
        return {make, keypad[make - 0x47]};
    }
    if ((make >= 0x01 && make <= 0x44) || make == 0x56) {
        return {make, 0};
    }
    return {0, 0};
}

// The character of a key with a character, or 0.
uint8_t key_character(uint8_t scan, char keypad, uint16_t modifiers) {
    const bool shift = (modifiers & pc_shift) != 0;
    if (keypad != 0) {
        // The operator keys type always; the digit keys with Num Lock on (Shift inverts it).
        const bool digit = (keypad >= '0' && keypad <= '9') || keypad == '.';
        const bool num_lock = (modifiers & pc_num_lock) != 0;
        return !digit || num_lock != shift ? static_cast<uint8_t>(keypad) : 0;
    }
    switch (scan) {
    case 0x01: return 0x1B;
    case 0x0E: return 0x08;
    case 0x0F: return 0x09;
    case 0x1C: return 0x0D;
    case 0x56: return shift ? '|' : '\\';  // the key beside left Shift on keyboards outside the US
    default: break;
    }
    const CharKey* key = key_of_scan(scan);
    if (key == nullptr) {
        return 0;
    }
    bool upper = shift;
    if (key->normal >= 'a' && key->normal <= 'z' && (modifiers & pc_caps_lock) != 0) {
        upper = !upper;
    }
    return static_cast<uint8_t>(upper ? key->shifted : key->normal);
}

}  // namespace

int pc_key_word(uint8_t make, bool extended, uint16_t modifiers) {
    const PcKey key = pc_key(make, extended);
    if (key.scan == 0) {
        return no_key;
    }
    uint8_t character = key_character(key.scan, key.keypad, modifiers);
    if ((modifiers & pc_alt) != 0) {
        return word(alt_scan(key.scan), 0);
    }
    const bool ctrl = (modifiers & pc_ctrl) != 0;
    if (const uint8_t scan = modified_scan(key.scan, (modifiers & pc_shift) != 0, ctrl)) {
        return word(scan, 0);
    }
    if (key.scan == 0x0F && (modifiers & pc_shift) != 0) {
        return word(key.scan, 0);  // Shift+Tab: back-tab, without a character
    }
    if (ctrl && key.keypad == 0 && ctrl_character(key.scan) >= 0) {
        return word(key.scan, static_cast<uint8_t>(ctrl_character(key.scan)));
    }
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
    if (c >= 0x01 && c <= 0x1A) {  // Ctrl with a letter
        bool shifted = false;
        return word(key_of_char(static_cast<uint8_t>('a' + c - 1), shifted)->scan, c);
    }
    bool shifted = false;
    const CharKey* key = c < 0x80 ? key_of_char(c, shifted) : nullptr;
    return word(key != nullptr ? key->scan : 0, c);
}

int alt_key_word(uint8_t c) {
    bool shifted = false;
    const CharKey* key = key_of_char(c, shifted);
    if (key == nullptr || key->scan == 0x39) {
        return no_key;
    }
    return word(alt_scan(key->scan), 0);
}
