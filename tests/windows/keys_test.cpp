// keys_test.cpp -- the Windows program's key words: a key's place with its layout's character;
// the break among a window's keys.
#include "platform/windows/keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What a window hears, in order: a key down (make code, extended, modifiers), a character
// (cp437, -1 for one code page 437 lacks), a key the program takes, or the end of a pump.
struct Heard {
    enum Kind { down, character, taken, end } kind;
    uint8_t make = 0;
    bool extended = false;
    uint16_t modifiers = 0;
    int cp437 = 0;
};

Heard key(uint8_t make, bool extended = false, uint16_t modifiers = 0) {
    return Heard{Heard::down, make, extended, modifiers, 0};
}
Heard chr(int cp437) {
    return Heard{Heard::character, 0, false, 0, cp437};
}
constexpr Heard taken{Heard::taken};
constexpr Heard end{Heard::end};

std::vector<int> words_of(const std::vector<Heard>& heard) {
    KeyJoin join;
    std::vector<int> words;
    auto give = [&words](int word) {
        if (word != no_key) {
            words.push_back(word);
        }
    };
    for (const Heard& h : heard) {
        int flushed = no_key;
        switch (h.kind) {
        case Heard::down:
            give(join.key_down(h.make, h.extended, h.modifiers, flushed));
            give(flushed);
            break;
        case Heard::character: give(join.character(h.cp437)); break;
        case Heard::taken: join.key_taken(); break;
        case Heard::end: give(join.flush()); break;
        }
    }
    return words;
}

struct JoinCase {
    const char* what;
    std::vector<Heard> heard;
    std::vector<int> words;
};

class KeyJoinTest : public testing::TestWithParam<JoinCase> {};

TEST_P(KeyJoinTest, GivesTheWords) {
    EXPECT_EQ(words_of(GetParam().heard), GetParam().words) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyJoinTest,
    testing::Values(
        JoinCase{"US a: its place and character", {key(0x1E), chr('a'), end}, {0x1E61}},
        JoinCase{"the A place of a French layout types q", {key(0x10), chr('a'), end}, {0x1061}},
        JoinCase{"Escape waits for its character 1Bh", {key(0x01), chr(0x1B), end}, {0x011B}},
        JoinCase{"a German sharp s (E1h in code page 437) at the minus place", {key(0x0C), chr(0xE1)}, {0x0CE1}},
        JoinCase{"the right arrow at once, nothing waits", {key(0x4D, true), end}, {0x4D00}},
        JoinCase{"Alt+X at once; its WM_SYSCHAR is no key", {key(0x2D, false, pc_alt), chr('x'), end}, {0x2D00}},
        JoinCase{"a character no key went down for (an input method)", {chr('a'), end}, {0x1E61}},
        JoinCase{"a character of no code page 437 keeps the US one", {key(0x1E), chr(-1)}, {0x1E61}},
        JoinCase{"a dead key gives its US word at the pump's end", {key(0x28), end, key(0x12), chr(0x82)},
                 {0x2827, 0x1282}},
        JoinCase{"a second key down before the first's character", {key(0x1E), key(0x30), chr('b')},
                 {0x1E61, 0x3062}},
        JoinCase{"a key the program took: its character is no key", {taken, chr(0x03), end}, {}},
        JoinCase{"Shift alone gives nothing, and its character belongs to nothing",
                 {key(0x2A, false, pc_shift), end}, {}},
        JoinCase{"Ctrl+2: the BIOS's 0300h at once", {key(0x03, false, pc_ctrl), chr(0), end}, {0x0300}}));

struct TypedCase {
    uint8_t make;
    bool extended;
    uint16_t modifiers;
    int character;
    int word;
};

TEST(TypedKeyWord, ConsoleRecordsCarryPlaceAndCharacter) {
    const TypedCase cases[] = {
        {0x10, false, 0, 'a', 0x1061},          // French A place
        {0x48, true, 0, -1, 0x4800},            // up arrow, no character
        {0x48, true, 0, 0, 0x4800},             // a record's character 0 is none
        {0x1C, false, 0, 0x0D, 0x1C0D},         // Enter
        {0x1C, true, 0, 0x0D, 0x1C0D},          // keypad Enter: as Enter, for the BIOS's function 00h
        {0x2A, false, pc_shift, -1, no_key},    // Shift alone
        {0x1E, false, pc_alt, 'a', 0x1E00},     // Alt+A: the BIOS gives no character
        {0x76, false, 0, 'z', 0x2C7A},          // a place a PC keyboard lacks that types z
    };
    for (const TypedCase& c : cases) {
        EXPECT_EQ(typed_key_word(c.make, c.extended, c.modifiers, c.character), c.word)
            << std::hex << "make " << int{c.make} << " character " << c.character;
    }
}

TEST(WindowBreakKey, CtrlWithTheKeyThatTypesCAndCtrlBreak) {
    const struct {
        const char* what;
        unsigned virtual_key;  // as the layout reports the key (its make code does not count)
        uint16_t modifiers;
        bool brk;
    } cases[] = {
        {"Ctrl+C on QWERTY (make 2Eh)", vk_c, pc_ctrl, true},
        {"Ctrl+C on Dvorak (the key at make 17h types C)", vk_c, pc_ctrl, true},
        {"Ctrl+C on AZERTY, with Shift and Caps Lock", vk_c, pc_ctrl | pc_shift | pc_caps_lock, true},
        {"Ctrl+J on Dvorak (at QWERTY's C place, make 2Eh)", 'J', pc_ctrl, false},
        {"AltGr+C (Windows reports Ctrl+Alt): a character, as on Polish", vk_c, pc_ctrl | pc_alt, false},
        {"Ctrl+Alt+C: the same as AltGr+C to Windows", vk_c, pc_ctrl | pc_alt | pc_shift, false},
        {"C alone", vk_c, 0, false},
        {"Alt+C", vk_c, pc_alt, false},
        {"Ctrl+Break (VK_CANCEL)", vk_cancel, pc_ctrl, true},
        {"Ctrl+Break with AltGr held", vk_cancel, pc_ctrl | pc_alt, true},
        {"Ctrl+Pause as some drivers report it", vk_pause, pc_ctrl, true},
        {"Pause alone is no break", vk_pause, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(window_break_key(c.virtual_key, c.modifiers), c.brk) << c.what;
    }
}

}  // namespace
