// key_buffer_test.cpp -- the BIOS keyboard buffer's codes for plain, extended and break keys.
#include <gtest/gtest.h>

#include "platform/common/key_buffer.h"

namespace {

TEST(KeyBuffer, PlainExtendedAndBreakWords) {
    KeyBuffer keys;
    EXPECT_FALSE(keys.waiting());
    keys.push(0x1E61);  // a
    keys.push(0x4800);  // up arrow: no character
    keys.push(0x0000);  // what Ctrl-Break leaves
    keys.push(0x01E0);  // a character code of 0xE0 is a character like any other
    const uint8_t expected[] = {0x61, 0x00, 0x48, 0x03, 0xE0};
    for (uint8_t code : expected) {
        ASSERT_TRUE(keys.waiting());
        EXPECT_EQ(keys.read(), code);
    }
    EXPECT_FALSE(keys.waiting());
}

TEST(KeyBuffer, PendingSecondCodeKeepsItWaiting) {
    KeyBuffer keys;
    keys.push(0x3B00);  // F1
    EXPECT_EQ(keys.read(), 0);
    EXPECT_EQ(keys.words(), 0);
    EXPECT_TRUE(keys.waiting());
    EXPECT_EQ(keys.read(), 0x3B);
    EXPECT_FALSE(keys.waiting());
}

TEST(KeyBuffer, HoldsFifteenWordsAndDropsMore) {
    KeyBuffer keys;
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(keys.push(static_cast<uint16_t>(0x1000 + 'a' + i)));
    }
    EXPECT_FALSE(keys.push(0x2C7A));
    EXPECT_EQ(keys.words(), 15);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(keys.read(), 'a' + i);
    }
    EXPECT_FALSE(keys.waiting());
    EXPECT_TRUE(keys.push(0x2C7A));  // room again once read
}

TEST(KeyBuffer, ClearForgetsWordsAndThePendingCode) {
    KeyBuffer keys;
    keys.push(0x4B00);
    keys.push(0x1E61);
    keys.read();
    keys.clear();
    EXPECT_FALSE(keys.waiting());
}

// The break leaves 0000h (read as 3) and its flag; the break check takes the flag once and
// discards whatever waits, the break's own word included.
TEST(KeyBuffer, BreakCheckTakesTheFlagOnceAndDiscardsTheKeys) {
    KeyBuffer keys;
    EXPECT_FALSE(keys.take_break());
    keys.push(0x1E61);
    ASSERT_TRUE(keys.push_break());
    keys.push(0x4800);
    EXPECT_EQ(keys.words(), 3);
    EXPECT_TRUE(keys.take_break());
    EXPECT_FALSE(keys.waiting());
    EXPECT_FALSE(keys.take_break());
    keys.push_break();
    EXPECT_EQ(keys.read(), 3);
    EXPECT_TRUE(keys.take_break());
}

}  // namespace
