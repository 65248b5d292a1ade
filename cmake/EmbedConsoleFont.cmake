# Finds an 8x16 console font with 256 glyphs (PSF version 1 or 2, plain or gzip) and writes its
# glyphs as a C++ source file defining console_font_8x16.

set(INTRO_CONSOLE_FONT "" CACHE FILEPATH
    "An 8x16 PSF font with 256 glyphs in code page 437 order (default: console-data's default8x16)")

set(_font "${INTRO_CONSOLE_FONT}")
if(NOT _font)
  find_file(_default_font NAMES default8x16.psf.gz default8x16.psfu.gz default8x16.psf default8x16.psfu
            PATHS /usr/share/consolefonts /usr/share/kbd/consolefonts NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH)  # a file of the build machine, also when cross-compiling
  if(NOT _default_font)
    message(FATAL_ERROR
      "No console font found: install Debian's console-data package (it provides "
      "/usr/share/consolefonts/default8x16.psf.gz), or name an 8x16 PSF font with 256 glyphs "
      "with -DINTRO_CONSOLE_FONT=/path/to/font.psf")
  endif()
  set(_font "${_default_font}")
  unset(_default_font CACHE)
endif()
if(NOT EXISTS "${_font}")
  message(FATAL_ERROR "INTRO_CONSOLE_FONT names ${_font}, which does not exist")
endif()

file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/generated")
set(_plain "${CMAKE_BINARY_DIR}/generated/console_font.psf")
if(_font MATCHES "\\.gz$")
  find_program(GZIP_PROGRAM gzip REQUIRED)
  execute_process(COMMAND "${GZIP_PROGRAM}" -dc "${_font}" OUTPUT_FILE "${_plain}"
                  RESULT_VARIABLE _gzip_result)
  if(NOT _gzip_result EQUAL 0)
    message(FATAL_ERROR "${_font} is not a readable gzip file")
  endif()
else()
  configure_file("${_font}" "${_plain}" COPYONLY)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_font}")

file(READ "${_plain}" _hex HEX)
string(LENGTH "${_hex}" _hex_length)
set(_glyph_hex_length 8192)  # 256 glyphs of 16 bytes, two hex digits a byte

function(_font_fail why)
  message(FATAL_ERROR "${_font} is not an 8x16 PSF font with 256 glyphs: ${why}")
endfunction()

# Reads a little-endian 32-bit number at byte offset.
function(_le32 offset out)
  math(EXPR _at "${offset} * 2")
  set(_value 0)
  foreach(_byte 3 2 1 0)
    math(EXPR _pos "${_at} + ${_byte} * 2")
    string(SUBSTRING "${_hex}" ${_pos} 2 _b)
    math(EXPR _value "(${_value} << 8) + 0x${_b}")
  endforeach()
  set(${out} ${_value} PARENT_SCOPE)
endfunction()

if(_hex_length LESS 8)
  _font_fail("too short")
endif()
string(SUBSTRING "${_hex}" 0 4 _magic1)
string(SUBSTRING "${_hex}" 0 8 _magic2)
if(_magic1 STREQUAL "3604")
  string(SUBSTRING "${_hex}" 4 2 _mode)
  string(SUBSTRING "${_hex}" 6 2 _charsize)
  math(EXPR _has512 "0x${_mode} & 1")
  if(_has512)
    _font_fail("it has 512 glyphs")
  endif()
  if(NOT _charsize STREQUAL "10")
    _font_fail("its glyphs are not 16 rows tall")
  endif()
  set(_glyph_offset 4)
elseif(_magic2 STREQUAL "72b54a86")
  if(_hex_length LESS 64)
    _font_fail("its header is cut short")
  endif()
  _le32(8 _header_size)
  _le32(16 _glyphs)
  _le32(20 _bytes_per_glyph)
  _le32(24 _height)
  _le32(28 _width)
  if(NOT _glyphs EQUAL 256)
    _font_fail("it has ${_glyphs} glyphs")
  endif()
  if(NOT _height EQUAL 16 OR NOT _width EQUAL 8 OR NOT _bytes_per_glyph EQUAL 16)
    _font_fail("its glyphs are ${_width}x${_height}")
  endif()
  set(_glyph_offset ${_header_size})
else()
  _font_fail("no PSF magic number")
endif()

math(EXPR _need "(${_glyph_offset} * 2) + ${_glyph_hex_length}")
if(_hex_length LESS _need)
  _font_fail("the file ends inside its glyphs")
endif()
math(EXPR _start "${_glyph_offset} * 2")
string(SUBSTRING "${_hex}" ${_start} ${_glyph_hex_length} _glyph_hex)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_glyph_hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " _bytes "${_bytes}")

set(INTRO_CONSOLE_FONT_SOURCE "${CMAKE_BINARY_DIR}/generated/console_font.cpp")
file(WRITE "${INTRO_CONSOLE_FONT_SOURCE}.new"
"// Generated at configure time from ${_font}; do not edit.\n"
"#include \"platform/common/console_font.h\"\n\n"
"const Font8x16 console_font_8x16 = {{\n    ${_bytes}\n}};\n")
file(COPY_FILE "${INTRO_CONSOLE_FONT_SOURCE}.new" "${INTRO_CONSOLE_FONT_SOURCE}" ONLY_IF_DIFFERENT)
message(STATUS "Console font: ${_font}")
