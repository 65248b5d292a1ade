// charset_fuzz.cpp -- code page 437 text in the terminal's character set and typed characters
// back: every text byte gives something, a decoded character takes bytes that are there and gives
// the same character whatever follows it, and a character's own form comes back as its byte.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/desktop/terminal/charset.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Then the sets that hold a character back to combine it with an accent that may follow.
const char* const codesets[] = {"UTF-8",       "ISO-8859-1", "ANSI_X3.4-1968", "KOI8-R", "GB18030",
                                "no-such-set", "TCVN5712-1", "CP1255",         "CP1258"};
constexpr size_t codeset_count = sizeof codesets / sizeof codesets[0];

TtyCharset& charset_for(uint8_t choice) {
    static std::unique_ptr<TtyCharset> made[codeset_count];
    auto& charset = made[choice % codeset_count];
    if (!charset) {
        charset = std::make_unique<TtyCharset>(codesets[choice % codeset_count]);
    }
    return *charset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    TtyCharset& charset = charset_for(data[0]);
    const uint8_t* const bytes = data + 1;
    const size_t count = size - 1;
    const std::string shown = std::string(codesets[data[0] % codeset_count]) + ": " + fuzz_hex(bytes, count);

    // Each byte of text shows as something, and a character the set has comes back as its byte.
    for (size_t i = 0; i < count && i < 64; ++i) {
        std::string form;
        charset.encode(&bytes[i], 1, form);
        if (form.empty()) {
            fuzz_fail("a text byte gives nothing", shown + "\nbyte " + std::to_string(bytes[i]));
        }
        if (static_cast<uint8_t>(form[0]) >= 0x80 && bytes[i] != 0) {
            size_t used = 0;
            const uint8_t back = charset.decode(reinterpret_cast<const uint8_t*>(form.data()), form.size(), used);
            if (back != bytes[i] || used != form.size()) {
                fuzz_fail("a character's form does not come back as its byte",
                          shown + "\nbyte " + std::to_string(bytes[i]) + " back " + std::to_string(back));
            }
        }
    }
    std::string line;
    charset.encode(bytes, count, line);
    if (line.size() < count) {
        fuzz_fail("text gives fewer characters than bytes", shown);
    }

    // Typed bytes, as the keyboard reads them however the reads cut them: a character takes no
    // bytes past those there; one still arriving (used 0) is no longer than a character can be;
    // and once the bytes there decide a character, more bytes after it change nothing.
    for (size_t at = 0; at < count;) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        uint8_t decided = 0;
        size_t decided_used = 0;
        for (size_t there = 1; there <= count - at && there <= 12; ++there) {
            size_t used = 0;
            const uint8_t got = charset.decode(bytes + at, there, used);
            if (used > there) {
                fuzz_fail("a typed character takes bytes past those there", shown);
            }
            if (used == 0 && decided_used == 0 && there > 8) {
                fuzz_fail("a character still arriving after 8 bytes", shown);
            }
            if (decided_used != 0 && (got != decided || used != decided_used)) {
                fuzz_fail("a typed character depends on the bytes after it",
                          shown + "\nat " + std::to_string(at) + ", " + std::to_string(there) + " bytes");
            }
            if (used != 0 && decided_used == 0) {
                decided = got;
                decided_used = used;
            }
        }
        at += decided_used != 0 ? decided_used : count - at;
    }
    return 0;
}
