// keys.cpp -- decoding of terminal input: characters, escape sequences, UTF-8.
#include "platform/desktop/terminal/keys.h"

#include <cstring>

#include "platform/common/pc_keys.h"
#include "platform/desktop/terminal/charset.h"

namespace {

constexpr uint8_t esc = 0x1B;
// The longest key's bytes: a sequence not ended within them is none.
constexpr size_t longest_key = sizeof TtyKeys::held;

// Bytes that go on a control sequence (parameters, intermediates), and that end one.
bool continues_sequence(uint8_t b) {
    return b >= 0x20 && b <= 0x3F;
}

bool ends_sequence(uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}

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

// Decodes one key at bytes; returns the bytes it took, or 0 when the key has not fully arrived,
// which is never once longest_key bytes are there: what it does depends on the key's own bytes
// alone, not on how many came after them. A character beyond ASCII comes from a keyboard layout
// or compose key a PC lacks.
size_t decode_one(TtyKeys& keys, const uint8_t* bytes, size_t count, std::vector<uint16_t>& words) {
    const uint8_t first = bytes[0];
    if (first >= 0x80) {
        size_t used = 1;
        const uint8_t b = keys.charset != nullptr ? keys.charset->decode(bytes, count, used) : '?';
        if (used == 0 && count >= longest_key) {
            words.push_back('?');  // no character of any set is this long
            return 1;
        }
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
        if (!ends_sequence(bytes[2])) {  // no SS3 sequence: Alt+O, and a key of its own next
            words.push_back(static_cast<uint16_t>(alt_key_word('O')));
            return 2;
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
            if (!ends_sequence(bytes[3])) {
                return 3;  // not a sequence after all: the next key starts at that byte
            }
            if (bytes[3] >= 'A' && bytes[3] <= 'E') {
                words.push_back(extended(static_cast<uint8_t>(0x3B + bytes[3] - 'A')));
            }
            return 4;
        }
        // Parameter bytes, intermediate bytes, then one final byte.
        int parameter = 0;
        bool first_parameter = true;
        const size_t end = count < longest_key ? count : longest_key;
        for (size_t i = 2; i < end; ++i) {
            const uint8_t b = bytes[i];
            if (b >= '0' && b <= '9') {
                if (first_parameter && parameter < 1000) {
                    parameter = parameter * 10 + (b - '0');
                }
            } else if (b == ';') {
                first_parameter = false;
            } else if (ends_sequence(b)) {
                if (b == 'P' && i == 2) {
                    keys.pause = true;  // the Linux console's Pause key, not F1
                } else if (const uint8_t scan = csi_key(b, parameter)) {
                    words.push_back(extended(scan));
                }
                return i + 1;
            } else if (!continues_sequence(b)) {
                return i;  // not a sequence after all: drop what came so far
            }
        }
        if (end == longest_key) {
            keys.skipping = true;  // too long for a key: passed over to its end
            return longest_key;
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
            if (keys.skipping) {
                const uint8_t b = buffer[at];
                if (continues_sequence(b) || ends_sequence(b)) {
                    keys.skipping = continues_sequence(b);
                    ++at;
                    continue;
                }
                keys.skipping = false;  // no part of it: the next key
            }
            const size_t used = decode_one(keys, buffer + at, length - at, words);
            if (used == 0) {
                break;
            }
            at += used;
        }
        // Fewer than longest_key bytes, which decode_one always decides.
        keys.held_count = length - at;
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
    keys.skipping = false;  // nothing more came: a sequence passed over has ended
}
