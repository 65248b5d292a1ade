// keys_fuzz.cpp -- typed bytes give the same keys however the reads cut them, in any of the
// terminal's character sets; and an arrow key's sequence after any bytes is still that arrow key.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/terminal/charset.h"
#include "platform/desktop/terminal/keys.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Then the sets that hold a character back to combine it with an accent that may follow.
const char* const codesets[] = {"UTF-8",   "ISO-8859-1", "ANSI_X3.4-1968", "KOI8-R",
                                "GB18030", "TCVN5712-1", "CP1255",         "CP1258"};
constexpr size_t codeset_count = sizeof codesets / sizeof codesets[0];

TtyCharset* charset_for(uint8_t choice) {
    static std::unique_ptr<TtyCharset> made[codeset_count];
    auto& charset = made[choice % codeset_count];
    if (!charset) {
        charset = std::make_unique<TtyCharset>(codesets[choice % codeset_count]);
    }
    return charset.get();
}

// The keys of bytes read in the pieces cut gives, the held bytes flushed once nothing more came.
template <typename Cut>
std::vector<uint16_t> keys_of(TtyCharset* charset, const uint8_t* bytes, Cut cut) {
    TtyKeys keys;
    keys.charset = charset;
    std::vector<uint16_t> words;
    cut([&](size_t at, size_t count) { tty_keys_feed(keys, bytes + at, count, words); });
    tty_keys_flush(keys, words);
    return words;
}

std::string words_text(const std::vector<uint16_t>& words) {
    std::string out;
    char word[8];
    for (uint16_t w : words) {
        std::snprintf(word, sizeof word, "%04x ", w);
        out += word;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    TtyCharset* const charset = charset_for(data[0]);
    const uint32_t seed = data[1];
    const uint8_t* const bytes = data + 2;
    const size_t count = size - 2;

    const auto whole = keys_of(charset, bytes, [&](auto read) { read(0, count); });
    const auto one_by_one = keys_of(charset, bytes, [&](auto read) {
        for (size_t i = 0; i < count; ++i) {
            read(i, 1);
        }
    });
    const auto pieces = keys_of(charset, bytes, [&](auto read) { fuzz_cut(seed, count, read); });
    const std::string shown = std::string(codesets[data[0] % codeset_count]) + ": " + fuzz_hex(bytes, count);
    if (one_by_one != whole) {
        fuzz_fail("the keys of one read and of one byte a read differ",
                  shown + "\nat once:     " + words_text(whole) + "\nbyte a read: " + words_text(one_by_one));
    }
    if (pieces != whole) {
        fuzz_fail("the keys of one read and of reads cut otherwise differ",
                  shown + "\nat once: " + words_text(whole) + "\ncut:     " + words_text(pieces));
    }

    // Whatever came before, an Up arrow's sequence is read as the Up arrow.
    std::vector<uint8_t> then_up(bytes, bytes + count);
    for (char c : std::string("\x1B[A")) {
        then_up.push_back(static_cast<uint8_t>(c));
    }
    const auto up = keys_of(charset, then_up.data(), [&](auto read) { read(0, then_up.size()); });
    if (up.empty() || up.back() != 0x4800) {
        fuzz_fail("an Up arrow after these bytes is not read as the Up arrow",
                  shown + "\nkeys: " + words_text(up));
    }
    return 0;
}
