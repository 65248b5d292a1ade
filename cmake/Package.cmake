# The Debian package, made by CPack from the install rules (dist/CMakeLists.txt):
# `cpack -G DEB` in the build folder, or the package target.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvane-intro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zorvane Net intro maintainers <maintainers@users.noreply.c-seed-0665a1ed.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "1990s DOS advertisement intro of a bulletin-board network")
set(CPACK_PACKAGE_DESCRIPTION "\
A re-creation of the advertisement intro of the Zorvane Net, a network of
dial-up bulletin boards of the 1990s: twelve lines of banner text, drawn with
the VGA's 8x16 font, over a swaying tunnel of 27 dotted rings, in the 320x200
VGA mode with its 256 default colours. Any key ends it; a seventeen-line
advertisement is then written in the terminal.

The picture opens in a window (X11 or Wayland, full screen with Alt+Enter or
F11), or, where there is no display, is drawn in the terminal itself: with
kitty graphics or sixel images where the terminal shows them, else with
coloured half-block characters.

The package also holds the same intro as a web page and as a DOS program, and
intro-capture, which writes its frames as PNG pictures, an animated GIF or
an animated WebP at the intro's speed.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from the shared libraries the programs use, by dpkg-shlibdeps (dpkg-dev). DOSBox
# plays the DOS program the package holds, with the settings beside it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS dosbox)
# A program, not a library: a package of another architecture may depend on it.
set(CPACK_INTRO_DEBIAN_MULTIARCH foreign)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebianControl.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
