# WindowsPackage.cmake -- what the Windows zip holds, and the zip CPack makes of it:
# zorvane-intro-1.0-win64.zip (`cpack -G ZIP` in the build folder, or the package target), one
# folder of that name with the program, a README for Windows users, the licence and the notice
# of the font inside the program. The texts with Windows' line ends.
set(windows_texts ${CMAKE_BINARY_DIR}/windows-texts)
configure_file(${CMAKE_SOURCE_DIR}/platform/windows/README.txt ${windows_texts}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_SOURCE_DIR}/platform/windows/COPYRIGHT.txt ${windows_texts}/COPYRIGHT.txt @ONLY NEWLINE_STYLE CRLF)
# The GNU General Public License, version 2, as every Debian system has it (base-files).
set(INTRO_GPL2_TEXT /usr/share/common-licenses/GPL-2 CACHE FILEPATH "The text of the GNU GPL, version 2")
if(NOT EXISTS ${INTRO_GPL2_TEXT})
  message(FATAL_ERROR "No licence text at ${INTRO_GPL2_TEXT}: name the GPL-2 text with -DINTRO_GPL2_TEXT=...")
endif()
configure_file(${INTRO_GPL2_TEXT} ${windows_texts}/COPYING.txt @ONLY NEWLINE_STYLE CRLF)

install(TARGETS zorvane-intro RUNTIME DESTINATION .)
install(FILES ${windows_texts}/README.txt ${windows_texts}/COPYRIGHT.txt ${windows_texts}/COPYING.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zorvane-intro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zorvane-intro-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
