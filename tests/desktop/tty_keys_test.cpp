// tty_keys_test.cpp -- what bytes typed in a terminal become, and code page 437 as UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop/cp437.h"
#include "platform/desktop/tty_keys.h"

namespace {

std::vector<uint16_t> decode(const std::string& bytes) {
    TtyKeys keys;
    std::vector<uint16_t> words;
    tty_keys_feed(keys, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), words);
    tty_keys_flush(keys, words);
    return words;
}

TEST(TtyKeys, BytesAndSequences) {
    struct Case {
        const char* bytes;
        std::vector<uint16_t> words;
    };
    const Case cases[] = {
        {"x", {0x2D78}},
        {"ab", {0x1E61, 0x3062}},
        {"\r", {0x1C0D}},
        {"\x7f", {0x0E08}},
        {"\x1b", {0x011B}},
        {"\x1b\x1b", {0x011B, 0x011B}},
        {"\x1b[A", {0x4800}},
        {"\x1b[D\x1b[C", {0x4B00, 0x4D00}},
        {"\x1bOA", {0x4800}},          // cursor keys in application mode
        {"\x1b[1;5C", {0x4D00}},       // with a modifier: the key itself
        {"\x1b[H\x1b[F", {0x4700, 0x4F00}},
        {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
        {"\x1bOP\x1bOS", {0x3B00, 0x3E00}},
        {"\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~", {0x3F00, 0x4000, 0x4400, 0x8500, 0x8600}},
        {"\x1b[[A\x1b[[E", {0x3B00, 0x3F00}},  // the Linux console's F1 and F5
        {"\x1b[Z", {0x0F00}},
        {"\x1bx", {0x2D00}},          // Alt+X
        {"\x1b[200~", {}},            // no PC key sends this
        {"\x1b[M", {}},
        {"\xc3\xa9", {0x0082}},       // é, in code page 437 as 82h
        {"\xe2\x82\xac", {'?'}},      // the euro sign, which code page 437 lacks
        {"\xff", {'?'}},
        {"\x1b[", {0x011B, 0x1A5B}},  // cut off and nothing more came: the bytes as keys
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.bytes), c.words) << "bytes \"" << c.bytes + (c.bytes[0] == 0x1b) << "\"";
    }
}

TEST(TtyKeys, ASequenceSplitAcrossReadsIsHeld) {
    const std::string sequences[] = {"\x1b[24~", "\x1bOQ", "\xe2\x96\xa0"};
    for (const std::string& sequence : sequences) {
        for (size_t cut = 1; cut < sequence.size(); ++cut) {
            TtyKeys keys;
            std::vector<uint16_t> words;
            tty_keys_feed(keys, reinterpret_cast<const uint8_t*>(sequence.data()), cut, words);
            EXPECT_TRUE(words.empty()) << "cut at " << cut;
            tty_keys_feed(keys, reinterpret_cast<const uint8_t*>(sequence.data()) + cut, sequence.size() - cut,
                          words);
            EXPECT_EQ(words, decode(sequence)) << "cut at " << cut;
            EXPECT_EQ(words.size(), 1u);
        }
    }
}

TEST(Cp437, Utf8Form) {
    const uint8_t text[] = {254, ' ', 'K', 0x80, 0xB3, 0x01, 0xE1, 0x00};
    uint8_t out[sizeof text * 3];
    const size_t length = cp437_to_utf8(text, sizeof text, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length),
              "\u25a0 K\u00c7\u2502\u263a\u00df ");
    for (int b = 1; b < 256; ++b) {
        if (b != ' ') {
            EXPECT_EQ(unicode_to_cp437(cp437_unicode[b]), b) << "byte " << b;
        }
    }
}

}  // namespace
