# EmbedWindowIcon.cmake -- run with cmake -P at build time: writes the window's icon, SIZE x SIZE
# pixels as ImageMagick's RGBA: output gives them (red, green, blue, alpha; rows from the top),
# as a C++ source defining window_icon_rgba and window_icon_size. -DRGBA=file -DSIZE=n -DOUT=file;
# SIZE 0 (no RGBA) for a build without the icon.
set(hex "")
if(SIZE GREATER 0)
  file(READ ${RGBA} hex HEX)
endif()
string(LENGTH "${hex}" digits)
math(EXPR expected "${SIZE} * ${SIZE} * 4 * 2")
if(NOT digits EQUAL expected)
  message(FATAL_ERROR "${RGBA}: ${digits} hex digits, not the ${expected} of ${SIZE}x${SIZE} RGBA pixels")
endif()
set(bytes "0x00,")
if(SIZE GREATER 0)
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
endif()
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// window_icon.cpp -- the window's icon, written at build time by cmake/EmbedWindowIcon.cmake.
#include \"platform/desktop/window/icon.h\"

const int window_icon_size = ${SIZE};
const unsigned char window_icon_rgba[] = {
${bytes}};
")
