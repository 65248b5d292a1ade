# Icon.cmake -- the program's icon, one picture at every size: dist/first-frame.png (the first
# frame as intro-capture draws it), 4:3 in the middle of a square, scaled by ImageMagick averaging
# the pixels each icon pixel covers. The Linux icons, the Windows program's and the window's own.
find_program(INTRO_CONVERT convert)
set(INTRO_ICON_PICTURE ${CMAKE_SOURCE_DIR}/dist/first-frame.png)

# Appends to out the command that writes the icon of size x size pixels to file, named as
# ImageMagick names a format and a file (PNG32:path, RGBA:path); no time stamp inside.
function(intro_icon_command size file out)
  math(EXPR height "${size} * 3 / 4")
  set(${out} ${${out}}
      COMMAND ${INTRO_CONVERT} ${INTRO_ICON_PICTURE} -filter Box -resize ${size}x${height}! -background none
              -gravity center -extent ${size}x${size} -strip -define png:exclude-chunks=date,time ${file}
      PARENT_SCOPE)
endfunction()
