// charset.h -- code page 437 text in a terminal's character set, and the characters typed there as
// code page 437, through iconv.
#pragma once

#include <iconv.h>
#include <locale.h>
#include <stddef.h>
#include <stdint.h>

#include <string>

class TtyCharset {
public:
    // codeset: the terminal's character set, as nl_langinfo(CODESET) names it (one iconv does
    // not know is taken as ASCII); rules: the locale whose transliterations iconv uses, the
    // thread's own when null.
    explicit TtyCharset(const char* codeset, locale_t rules = static_cast<locale_t>(nullptr));
    ~TtyCharset();
    TtyCharset(const TtyCharset&) = delete;
    TtyCharset& operator=(const TtyCharset&) = delete;

    // Appends the characters length bytes of text show in text memory (the control bytes as
    // their glyphs, byte 0 as a space) in the terminal's character set: a character the set
    // lacks as what iconv transliterates it to, "?" where it has nothing.
    void encode(const uint8_t* text, size_t length, std::string& out);

    // The character at bytes (count of them, the first not ASCII) as the code page 437 byte that
    // shows it, '?' when none does or the bytes are no character of the set; used is set to the
    // bytes it takes. 0, with used 0, when the character has not fully arrived.
    uint8_t decode(const uint8_t* bytes, size_t count, size_t& used);

private:
    locale_t rules_;
    iconv_t to_wide_ = reinterpret_cast<iconv_t>(-1);    // the terminal's set to wchar_t
    iconv_t from_wide_ = reinterpret_cast<iconv_t>(-1);  // wchar_t to the terminal's set
    iconv_t cp437_to_wide_ = reinterpret_cast<iconv_t>(-1);
    iconv_t wide_to_cp437_ = reinterpret_cast<iconv_t>(-1);
};
