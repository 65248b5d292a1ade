# DebianBuildFlags.cmake -- the release build compiled and linked with Debian's flags, as a
# Debian package's build gets them: dpkg-buildflags with every hardening feature (the stack
# protector, _FORTIFY_SOURCE, format checks, full RELRO and BIND_NOW; PIE is the compiler's
# default), and on x86 the control-flow protection that later dpkg versions add by themselves
# (-fcf-protection). They stand where the environment's CFLAGS, CXXFLAGS and LDFLAGS would, so
# the build type's optimisation (-O3 in Release) still comes after them and holds.
# Only for Release builds of this machine's own programs: the DOS program and the web page have
# toolchains and flags of their own, and the sanitizer builds keep theirs. -DINTRO_DEBIAN_FLAGS=OFF
# leaves them out.
option(INTRO_DEBIAN_FLAGS "Release builds: compile and link with dpkg-buildflags' hardening flags" ON)
if(NOT INTRO_DEBIAN_FLAGS OR NOT CMAKE_BUILD_TYPE STREQUAL Release OR CMAKE_CROSSCOMPILING OR INTRO_SANITIZE)
  return()
endif()
find_program(INTRO_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT INTRO_DPKG_BUILDFLAGS)
  message(STATUS "No dpkg-buildflags (dpkg-dev): the release build has only CMake's flags")
  return()
endif()

# dpkg-buildflags maps the folder it runs in to "." in the debugging information and __FILE__.
function(intro_dpkg_buildflags name out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${INTRO_DPKG_BUILDFLAGS} --get ${name}
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()
intro_dpkg_buildflags(CPPFLAGS cppflags)
intro_dpkg_buildflags(CFLAGS cflags)
intro_dpkg_buildflags(CXXFLAGS cxxflags)
intro_dpkg_buildflags(LDFLAGS ldflags)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$" AND NOT cxxflags MATCHES "-fcf-protection")
  string(APPEND cflags " -fcf-protection")
  string(APPEND cxxflags " -fcf-protection")
endif()
string(PREPEND CMAKE_C_FLAGS "${cppflags} ${cflags} ")
string(PREPEND CMAKE_CXX_FLAGS "${cppflags} ${cxxflags} ")
string(PREPEND CMAKE_EXE_LINKER_FLAGS "${ldflags} ")
string(PREPEND CMAKE_SHARED_LINKER_FLAGS "${ldflags} ")
string(PREPEND CMAKE_MODULE_LINKER_FLAGS "${ldflags} ")
message(STATUS "Debian's build flags: ${cppflags} ${cxxflags}; linked with ${ldflags}")
