# WebToolchain.cmake -- Debian's emscripten, and what its compiler needs from Node at build time.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# When emcc links, it runs JavaScript tools of its own under Node, and they load Debian's
# JavaScript packages (acorn) from /usr/share/nodejs, where a Node other than Debian's own does not
# look. Every link gets that folder through a launcher kept in the cache, so a folder configured
# once builds with a plain `cmake --build`, whatever the environment of the shell.
find_path(INTRO_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "Where emscripten's tools find the JavaScript packages they load")
if(INTRO_NODE_MODULES)
  foreach(_language C CXX)
    set(CMAKE_${_language}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${INTRO_NODE_MODULES}
        CACHE STRING "Runs emcc's links with the JavaScript packages its tools load")
  endforeach()
endif()
