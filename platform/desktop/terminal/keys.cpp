// keys.cpp -- decoding of terminal input: characters, escape sequences, UTF-8.
#include "platform/desktop/terminal/keys.h"

#include <cstring>

#include "platform/common/pc_keys.h"
#include "platform/desktop/terminal/charset.h"

namespace {

constexpr uint8_t esc = 0x1B;

uint16_t extended(uint8_t scan) {
    return static_cast<uint16_t>(scan << 8);
}

// The key of a CSI sequence's final byte and first parameter; 0 for none.
uint8_t csi_key(uint8_t final, int parameter) {
    switch (final) {
    case 'A': return 0x48;
    case 'B': return 0x50;
    case 'C': return 0x4D;
    case 'D': return 0x4B;
    case 'E': return 0x4C;  // keypad 5 without Num Lock
    case 'H': return 0x47;
    case 'F': return 0x4F;
    case 'Z': return 0x0F;  // Shift+Tab
    case 'P': return 0x3B;  // F1 to F4 with a modifier
    case 'Q': return 0x3C;
    case 'R': return 0x3D;
    case 'S': return 0x3E;
    case '~': break;
    default: return 0;
    }
    switch (parameter) {
    case 1: case 7: return 0x47;
    case 2: return 0x52;
    case 3: return 0x53;
    case 4: case 8: return 0x4F;
    case 5: return 0x49;
    case 6: return 0x51;
    case 11: case 12: case 13: case 14: case 15:
        return static_cast<uint8_t>(0x3B + parameter - 11);  // F1 to F5
    case 17: case 18: case 19: case 20: case 21:
        return static_cast<uint8_t>(0x40 + parameter - 17);  // F6 to F10
    case 23: return 0x85;
    case 24: return 0x86;
    default: return 0;
    }
}

// The key of an SS3 sequence (ESC O and one byte); 0 for none.
uint8_t ss3_key(uint8_t final) {
    switch (final) {
    case 'A': return 0x48;
    case 'B': return 0x50;
    case 'C': return 0x4D;
    case 'D': return 0x4B;
    case 'H': return 0x47;
    case 'F': return 0x4F;
    case 'P': return 0x3B;
    case 'Q': return 0x3C;
    case 'R': return 0x3D;
    case 'S': return 0x3E;
    default: return 0;
    }
}

// Decodes one key at bytes; returns the bytes it took, or 0 when the key has not fully arrived.
// A character beyond ASCII comes from a keyboard layout or compose key a PC lacks.
size_t decode_one(Cp437Charset* charset, const uint8_t* bytes, size_t count,
                  std::vector<uint16_t>& words) {
    const uint8_t first = bytes[0];
    if (first >= 0x80) {
        size_t used = 1;
        const uint8_t b = charset != nullptr ? charset->decode(bytes, count, used) : '?';
        if (used > 0) {
            words.push_back(b);
        }
        return used;
    }
    if (first != esc) {
        words.push_back(char_key_word(first));
        return 1;
    }
    if (count < 2) {
        return 0;
    }
    const uint8_t second = bytes[1];
    if (second == 'O') {
        if (count < 3) {
            return 0;
        }
        if (const uint8_t scan = ss3_key(bytes[2])) {
            words.push_back(extended(scan));
        } else if (bytes[2] == 'M') {
            words.push_back(char_key_word(0x0D));  // keypad Enter
        }
        return 3;
    }
    if (second == '[') {
        if (count >= 3 && bytes[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A to E
            if (count < 4) {
                return 0;
            }
            if (bytes[3] >= 'A' && bytes[3] <= 'E') {
                words.push_back(extended(static_cast<uint8_t>(0x3B + bytes[3] - 'A')));
            }
            return 4;
        }
        // Parameter bytes, intermediate bytes, then one final byte.
        int parameter = 0;
        bool first_parameter = true;
        for (size_t i = 2; i < count; ++i) {
            const uint8_t b = bytes[i];
            if (b >= '0' && b <= '9') {
                if (first_parameter && parameter < 1000) {
                    parameter = parameter * 10 + (b - '0');
                }
            } else if (b == ';') {
                first_parameter = false;
            } else if (b >= 0x40 && b <= 0x7E) {
                if (const uint8_t scan = csi_key(b, parameter)) {
                    words.push_back(extended(scan));
                }
                return i + 1;
            } else if (b < 0x20 || b > 0x3F) {
                return i;  // not a sequence after all: drop what came so far
            }
        }
        return 0;
    }
    if (second == esc) {
        words.push_back(char_key_word(esc));
        return 1;
    }
    const int alt = alt_key_word(second);
    if (alt == no_key) {
        words.push_back(char_key_word(esc));
        return 1;
    }
    words.push_back(static_cast<uint16_t>(alt));
    return 2;
}

}  // namespace

void tty_keys_feed(TtyKeys& keys, const uint8_t* bytes, size_t count, std::vector<uint16_t>& words) {
    uint8_t buffer[sizeof keys.held + 256];
    while (count > 0) {
        size_t room = sizeof buffer - keys.held_count;
        const size_t take = count < room ? count : room;
        std::memcpy(buffer, keys.held, keys.held_count);
        std::memcpy(buffer + keys.held_count, bytes, take);
        size_t length = keys.held_count + take;
        bytes += take;
        count -= take;
        size_t at = 0;
        while (at < length) {
            const size_t used = decode_one(keys.charset, buffer + at, length - at, words);
            if (used == 0) {
                break;
            }
            at += used;
        }
        keys.held_count = length - at;
        if (keys.held_count > sizeof keys.held) {  // no key is this long: take its bytes as typed
            for (size_t i = at; i < length; ++i) {
                words.push_back(char_key_word(buffer[i] < 0x80 ? buffer[i] : '?'));
            }
            keys.held_count = 0;
        }
        std::memcpy(keys.held, buffer + at, keys.held_count);
    }
}

void tty_keys_flush(TtyKeys& keys, std::vector<uint16_t>& words) {
    size_t at = 0;
    while (at < keys.held_count) {
        const uint8_t b = keys.held[at];
        if (b >= 0x80) {
            words.push_back('?');
            break;  // an unfinished UTF-8 character is one key
        }
        words.push_back(char_key_word(b));
        ++at;
    }
    keys.held_count = 0;
}
