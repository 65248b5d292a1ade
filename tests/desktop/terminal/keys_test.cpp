// keys_test.cpp -- what bytes typed in a terminal become, and code page 437 in the terminal's
// character set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/desktop/terminal/charset.h"
#include "platform/desktop/terminal/keys.h"

namespace {

std::vector<uint16_t> decode(const std::string& bytes, const char* codeset = "UTF-8") {
    TtyCharset charset(codeset);
    TtyKeys keys;
    keys.charset = &charset;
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
        {"\x1bO\x1b[A", {0x1800, 0x4800}},  // no SS3 sequence: Alt+O, then the Up arrow
        {"\x1bO\x7f", {0x1800, 0x0E08}},
        {"\x1b[[\x1b[A", {0x4800}},          // nor the Linux console's F1 to F5
        {"\x1b[1;2\x1b[B", {0x5000}},        // a sequence cut short by another
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.bytes), c.words) << "bytes \"" << c.bytes + (c.bytes[0] == 0x1b) << "\"";
    }
}

// The Linux console sends ESC [ P for Pause, and for Ctrl+Break too: no key, but marked, so that
// the console's shift state can tell the break; F1 with a modifier keeps its parameters.
TEST(TtyKeys, TheLinuxConsolesPauseIsNoKeyButMarked) {
    struct Case {
        const char* bytes;
        std::vector<uint16_t> words;
        bool pause;
    };
    const Case cases[] = {
        {"\x1b[P", {}, true},
        {"x\x1b[Py", {0x2D78, 0x1579}, true},
        {"\x1b[1;5P", {0x3B00}, false},
        {"\x1bOP", {0x3B00}, false},
    };
    for (const Case& c : cases) {
        TtyKeys keys;
        std::vector<uint16_t> words;
        tty_keys_feed(keys, reinterpret_cast<const uint8_t*>(c.bytes), std::strlen(c.bytes), words);
        EXPECT_EQ(words, c.words) << "bytes \"" << c.bytes + 1 << "\"";
        EXPECT_EQ(keys.pause, c.pause) << "bytes \"" << c.bytes + 1 << "\"";
    }
}

TEST(TtyKeys, ASequenceSplitAcrossReadsIsHeld) {
    const std::string sequences[] = {"\x1b[24~", "\x1bOQ", "\xe2\x96\xa0"};
    for (const std::string& sequence : sequences) {
        for (size_t cut = 1; cut < sequence.size(); ++cut) {
            TtyCharset charset("UTF-8");
            TtyKeys keys;
            keys.charset = &charset;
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

// No key is longer than 32 bytes: a longer sequence is no key, and what follows it is, in one
// read or cut anywhere (it was one Up arrow at once and 43 keys byte by byte).
TEST(TtyKeys, ASequenceTooLongForAKeyIsNoneHoweverTheReadsCutIt) {
    const struct {
        std::string bytes;
        std::vector<uint16_t> words;
    } cases[] = {
        {"\x1b[" + std::string(40, '1') + "Ax", {0x2D78}},
        {"\x1b[" + std::string(29, '1') + "A", {0x4800}},     // 32 bytes: the longest key
        {"\x1b[" + std::string(30, '1') + "Ax", {0x2D78}},    // 33 bytes
        {"\x1b[" + std::string(40, '1') + "\x80x", {'?', 0x2D78}},  // ended by no final byte
        {"\x1b[" + std::string(40, '1') + "\x1b[A", {0x4800}},
        {"\x1b[" + std::string(300, '1') + "~\x1bOP", {0x3B00}},  // longer than a read's buffer
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode(c.bytes), c.words) << c.bytes.size() << " bytes";
        for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
            TtyCharset charset("UTF-8");
            TtyKeys keys;
            keys.charset = &charset;
            std::vector<uint16_t> words;
            const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
            tty_keys_feed(keys, bytes, cut, words);
            tty_keys_feed(keys, bytes + cut, c.bytes.size() - cut, words);
            tty_keys_flush(keys, words);
            EXPECT_EQ(words, c.words) << c.bytes.size() << " bytes cut at " << cut;
        }
        TtyCharset charset("UTF-8");
        TtyKeys keys;
        keys.charset = &charset;
        std::vector<uint16_t> words;
        for (char b : c.bytes) {
            tty_keys_feed(keys, reinterpret_cast<const uint8_t*>(&b), 1, words);
        }
        tty_keys_flush(keys, words);
        EXPECT_EQ(words, c.words) << c.bytes.size() << " bytes, byte by byte";
    }
}

// The characters typed in a terminal of another character set, and bytes that are none of it.
TEST(TtyKeys, CharactersOfTheTerminalsSet) {
    struct Case {
        const char* codeset;
        const char* bytes;
        std::vector<uint16_t> words;
    };
    const Case cases[] = {
        {"ISO-8859-1", "\xe9", {0x0082}},           // é
        {"ISO-8859-1", "\xb5\xff", {0x00E6, 0x0098}},  // µ, ÿ
        {"ISO-8859-1", "\xa4x", {'?', 0x2D78}},      // ¤, which code page 437 lacks
        {"ISO-8859-15", "\xa4", {'?'}},              // the euro sign there
        {"KOI8-R", "\x80\xc1", {0x00C4, '?'}},        // a box-drawing line, Cyrillic a
        {"ANSI_X3.4-1968", "\xe9x", {'?', 0x2D78}},   // the C locale's ASCII: no such character
        {"UTF-8", "\xe2\x98\xba", {0x0001}},          // the smiling face of byte 1
        {"UTF-8", "\xc3x", {'?', 0x2D78}},            // a character cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.bytes, c.codeset), c.words) << c.codeset << " \"" << c.bytes << "\"";
    }
}

// Sets that hold a character back to combine it with an accent that may follow: each typed key
// the same, and none lost, in one read or byte by byte (b5 61 gave one key in one read).
TEST(TtyKeys, StatefulSetsGiveTheSameKeysHoweverTheReadsCutThem) {
    const std::string typed[] = {"\xb5\x61", "\xb5\xb5" "x", "a\xe0\xf2", "\xc3\xec" "b\xd2"};
    for (const char* codeset : {"TCVN5712-1", "CP1255", "CP1258"}) {
        for (const std::string& bytes : typed) {
            const std::vector<uint16_t> whole = decode(bytes, codeset);
            EXPECT_EQ(whole.size(), bytes.size()) << codeset << " \"" << bytes << "\"";
            TtyCharset charset(codeset);
            TtyKeys keys;
            keys.charset = &charset;
            std::vector<uint16_t> one_by_one;
            for (char b : bytes) {
                tty_keys_feed(keys, reinterpret_cast<const uint8_t*>(&b), 1, one_by_one);
            }
            tty_keys_flush(keys, one_by_one);
            EXPECT_EQ(one_by_one, whole) << codeset << " \"" << bytes << "\"";
        }
    }
}

// Each line byte as the terminal's character set has it: transliterated where it lacks the
// character, "?" where nothing stands in.
TEST(Cp437, LinesInTheTerminalsSet) {
    const uint8_t text[] = {254, ' ', 'K', 0x80, 0xB3, 0x01, 0xE1, 0x00, 0xE6};
    const struct {
        const char* codeset;
        std::string line;
    } cases[] = {
        {"UTF-8", "\u25a0 K\u00c7\u2502\u263a\u00df \u00b5"},
        {"ISO-8859-1", "? K\xc7|?\xdf \xb5"},
        {"ANSI_X3.4-1968", "? K?|?ss u"},
        {"no-such-set", "? K?|?ss u"},  // taken as ASCII
    };
    for (const auto& c : cases) {
        TtyCharset charset(c.codeset);
        std::string line;
        charset.encode(text, sizeof text, line);
        EXPECT_EQ(line, c.line) << c.codeset;
    }
}

// Every byte whose character a set has comes back from it as that byte: the control bytes'
// glyphs and code page 437's upper half, in UTF-8 and in Latin-1 (where it has them).
TEST(Cp437, TypedCharactersComeBackAsTheirBytes) {
    for (const auto& [codeset, all] : {std::pair{"UTF-8", 160}, std::pair{"ISO-8859-1", 50}}) {
        TtyCharset charset(codeset);
        int found = 0;
        for (int b = 1; b < 256; ++b) {
            const uint8_t byte = static_cast<uint8_t>(b);
            std::string form;
            charset.encode(&byte, 1, form);
            if (static_cast<uint8_t>(form[0]) < 0x80) {
                continue;  // ASCII, or not in the set: "?" or a transliteration
            }
            size_t used = 0;
            EXPECT_EQ(charset.decode(reinterpret_cast<const uint8_t*>(form.data()), form.size(), used), b)
                << codeset << " byte " << b;
            EXPECT_EQ(used, form.size()) << codeset << " byte " << b;
            ++found;
        }
        EXPECT_GE(found, all) << codeset;
    }
}

}  // namespace
