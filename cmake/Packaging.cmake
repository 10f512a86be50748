# The manual page and the Debian package.

set(VEMOLARINTA_MANPAGE ${PROJECT_SOURCE_DIR}/doc/vemolarinta.6)

# Debian ships manual pages gzipped, without name or time stamp, so that the
# package is the same from one build to the next.
find_program(GZIP_EXECUTABLE gzip)
if(GZIP_EXECUTABLE)
  set(manpage_dir ${PROJECT_BINARY_DIR}/man)
  add_custom_command(
    OUTPUT ${manpage_dir}/vemolarinta.6.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${manpage_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${VEMOLARINTA_MANPAGE} ${manpage_dir}/vemolarinta.6
    COMMAND ${GZIP_EXECUTABLE} -9nf ${manpage_dir}/vemolarinta.6
    DEPENDS ${VEMOLARINTA_MANPAGE}
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(manpage ALL DEPENDS ${manpage_dir}/vemolarinta.6.gz)
  install(FILES ${manpage_dir}/vemolarinta.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
else()
  install(FILES ${VEMOLARINTA_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()

set(VEMOLARINTA_MAINTAINER "vemolarinta developers <vemolarinta@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vemolarinta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VEMOLARINTA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "textbook RSA on small numbers, on an old DOS text screen")
set(CPACK_PACKAGE_DESCRIPTION
    "A small MS-DOS console program that teaches textbook RSA, brought back to\n"
    "Linux terminals as it ran on its 80x25, 16-colour screen. Give it two\n"
    "primes and it derives the modulus and the key numbers, then shows the\n"
    "cipher number of every key pressed. Needs a terminal of at least 80x25.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME vemolarinta)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VEMOLARINTA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps names the runtime libraries the binary really links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
