// runtime_error.h -- the one line a fatal stop writes to standard output.
#pragma once

#include <stdint.h>

// "Runtime error NNN at SSSS:OOOO." and CR LF, NNN the code's low byte in three decimal digits,
// the location in upper-case hexadecimal. Returns the number of bytes put into line (33).
inline constexpr int runtime_error_line_bytes = 33;
int format_runtime_error(char (&line)[runtime_error_line_bytes], uint16_t code, uint16_t segment,
                         uint16_t offset);
