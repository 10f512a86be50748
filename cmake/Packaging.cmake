# The manual page, the licence and changelog, and the Debian package.

set(VEMOLARINTA_MAINTAINER "vemolarinta developers <vemolarinta@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

# Debian ships manual pages and changelogs gzipped, without name or time stamp,
# so that the package is the same from one build to the next. The program
# depends on them, so that any build of it can be installed.
find_program(GZIP_EXECUTABLE gzip)
set(packaged_dir ${PROJECT_BINARY_DIR}/packaged)
function(install_gzipped source name destination)
  if(NOT GZIP_EXECUTABLE)
    install(FILES ${source} DESTINATION ${destination} RENAME ${name})
    return()
  endif()
  add_custom_command(
    OUTPUT ${packaged_dir}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaged_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${packaged_dir}/${name}
    COMMAND ${GZIP_EXECUTABLE} -9nf ${packaged_dir}/${name}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  add_custom_target(gzip_${name} DEPENDS ${packaged_dir}/${name}.gz)
  add_dependencies(vemolarinta gzip_${name})
  install(FILES ${packaged_dir}/${name}.gz DESTINATION ${destination})
endfunction()

# A program for the user to run, so section 1.
install_gzipped(${PROJECT_SOURCE_DIR}/doc/vemolarinta.1 vemolarinta.1 ${CMAKE_INSTALL_MANDIR}/man1)
install_gzipped(${PROJECT_SOURCE_DIR}/cmake/debian/changelog changelog ${CMAKE_INSTALL_DOCDIR})

# The licence in Debian's machine-readable form, its holder and text taken from
# LICENSE (one leading blank a line, " ." for an empty one); Debian wants the
# year of the notice as well.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "\nCopyright ([^\n]+)" _ "${license}")
set(copyright_holder ${CMAKE_MATCH_1})
string(REGEX REPLACE "^.*\n\n(Permission is hereby granted)" "\\1" license_text "${license}")
string(STRIP "${license_text}" license_text)
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text " ${license_text}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${packaged_dir}/copyright @ONLY)
install(FILES ${packaged_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A stripped install (the package's) also loses the compiler's notes, as
# Debian's dh_strip takes them out.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vemolarinta\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()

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
# Directories as Debian has them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_NAME vemolarinta)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VEMOLARINTA_MAINTAINER})
# A program that teaches.
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps names the runtime libraries the binary really links. zlib it
# cannot see: the program opens it only when it reads a console font. The bound
# is the one zlib1g's shlibs file gives.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "zlib1g (>= 1:1.2.3.3.dfsg-1)")
# On a virtual console whose font has no Cyrillic the program loads one of its fonts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS console-setup-linux)

include(CPack)
