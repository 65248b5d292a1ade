// charset.cpp -- code page 437 and the terminal's character set, both ways through glibc's iconv.
#include "platform/desktop/terminal/charset.h"

#include <cerrno>
#include <cwchar>

namespace {

// Converts text between code page 437 and the terminal's character set one character at a time,
// with wchar_t as the step between. The constructor opens four iconv descriptors that last as long
// as the object; encoding goes through two of them and decoding through the other two. The control
// bytes bypass iconv in both directions and use a glyph table instead. A descriptor carries shift
// state, so each conversion resets it first, and one object must not convert in two threads at
// once.
const iconv_t none = reinterpret_cast<iconv_t>(-1);

// What text memory shows for the bytes iconv's IBM437 takes as control characters: 00h to 1Fh,
// then 7Fh.
const wchar_t control_glyphs[33] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x2302,
};

wchar_t glyph_of_control(uint8_t b) {
    return b < 0x20 ? control_glyphs[b] : control_glyphs[32];
}

// One character through cd; false when cd has no form of it.
bool convert(iconv_t cd, const char* in, size_t in_size, char* out, size_t& out_size) {
    // out_size comes in as the room at out and leaves as the bytes written, closing shift
    // included.
    char* in_at = const_cast<char*>(in);  // iconv's own signature: it does not write the input
    char* out_at = out;
    size_t out_left = out_size;
    // Clears shift state that an earlier, perhaps failed, conversion left in cd.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t done = iconv(cd, &in_at, &in_size, &out_at, &out_left);
    size_t end_left = out_left;
    if (done != static_cast<size_t>(-1)) {
        iconv(cd, nullptr, nullptr, &out_at, &end_left);  // the set's closing shift, if any
    }
    out_size -= end_left;
    return done != static_cast<size_t>(-1) && in_size == 0;
}

}  // namespace

TtyCharset::TtyCharset(const char* codeset, locale_t rules) : rules_(rules) {
    to_wide_ = iconv_open("WCHAR_T", codeset);
    std::string translit = std::string(codeset) + "//TRANSLIT";
    from_wide_ = iconv_open(translit.c_str(), "WCHAR_T");
    if (to_wide_ == none || from_wide_ == none) {
        if (to_wide_ != none) {
            iconv_close(to_wide_);
        }
        if (from_wide_ != none) {
            iconv_close(from_wide_);
        }
        to_wide_ = iconv_open("WCHAR_T", "ASCII");
        from_wide_ = iconv_open("ASCII//TRANSLIT", "WCHAR_T");
    }
    cp437_to_wide_ = iconv_open("WCHAR_T", "IBM437");
    wide_to_cp437_ = iconv_open("IBM437", "WCHAR_T");
}

TtyCharset::~TtyCharset() {
    for (iconv_t cd : {to_wide_, from_wide_, cp437_to_wide_, wide_to_cp437_}) {
        if (cd != none) {
            iconv_close(cd);
        }
    }
}

void TtyCharset::encode(const uint8_t* text, size_t length, std::string& out) {
    const locale_t own = rules_ != nullptr ? uselocale(rules_) : static_cast<locale_t>(nullptr);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = text[i];
        wchar_t wide = glyph_of_control(b);
        if (b >= 0x20 && b != 0x7F) {
            size_t size = sizeof wide;
            if (cp437_to_wide_ == none ||
                !convert(cp437_to_wide_, reinterpret_cast<const char*>(&b), 1,
                         reinterpret_cast<char*>(&wide), size)) {
                wide = b < 0x80 ? b : L'?';
            }
        }
        char bytes[32];
        size_t size = sizeof bytes;
        if (from_wide_ != none &&
            convert(from_wide_, reinterpret_cast<const char*>(&wide), sizeof wide, bytes, size)) {
            out.append(bytes, size);
        } else {
            out += wide < 0x80 ? static_cast<char>(wide) : '?';
        }
    }
    if (own != nullptr) {
        uselocale(own);
    }
}

uint8_t TtyCharset::decode(const uint8_t* bytes, size_t count, size_t& used) {
    used = 1;
    if (to_wide_ == none) {
        return '?';
    }
    // The shortest run of bytes that is a character on its own. A set that holds a character
    // back to combine it with an accent that may follow (TCVN5712-1, CP1255, CP1258) gives it
    // up once told that nothing follows: the character is then the same however the bytes were
    // cut into reads, and no byte after it is taken into the held state.
    wchar_t wide = 0;
    for (size_t length = 1;; ++length) {
        if (length > count) {
            used = 0;  // not fully arrived
            return 0;
        }
        char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
        size_t in_left = length;
        wchar_t out_chars[4] = {};
        char* out = reinterpret_cast<char*>(out_chars);
        size_t out_left = sizeof out_chars;
        iconv(to_wide_, nullptr, nullptr, nullptr, nullptr);
        const size_t done = iconv(to_wide_, &in, &in_left, &out, &out_left);
        if (done == static_cast<size_t>(-1) && errno == EINVAL) {
            continue;  // a character of more bytes
        }
        if (done == static_cast<size_t>(-1) || in_left != 0) {
            return '?';
        }
        iconv(to_wide_, nullptr, nullptr, &out, &out_left);  // what the set held back
        if (out_left < sizeof out_chars) {
            used = length;
            wide = out_chars[0];
            break;
        }
        // Only a change of the set's state so far: the character follows.
    }
    for (int b = 0; b < 33; ++b) {
        if (b > 0 && control_glyphs[b] == wide) {
            return static_cast<uint8_t>(b < 32 ? b : 0x7F);
        }
    }
    uint8_t b = 0;
    size_t size = 1;
    if (wide_to_cp437_ != none && wide >= 0x80 &&
        convert(wide_to_cp437_, reinterpret_cast<const char*>(&wide), sizeof wide,
                reinterpret_cast<char*>(&b), size) && size == 1) {
        return b;
    }
    return '?';
}
