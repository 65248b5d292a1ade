// closing_text.h -- the closing text the tests expect: tests/golden/closing-text.txt, one string a
// line, in code page 437 bytes.
#pragma once

#include <fstream>
#include <string>
#include <vector>

// Every line of the golden UTF-8 text (INTRO_GOLDEN_DIR, the folder of the golden files), its one
// character above 127, the small filled square, as byte 254. Empty when the file cannot be read.
inline std::vector<std::string> golden_closing_lines() {
    std::ifstream in(std::string(INTRO_GOLDEN_DIR) + "/closing-text.txt");
    std::vector<std::string> lines;
    const std::string square = "\u25A0";
    for (std::string line; std::getline(in, line);) {
        std::string bytes;
        for (size_t at = 0; at < line.size(); ++at) {
            if (line.compare(at, square.size(), square) == 0) {
                bytes += '\xFE';
                at += square.size() - 1;
            } else {
                bytes += line[at];
            }
        }
        lines.push_back(bytes);
    }
    return lines;
}
