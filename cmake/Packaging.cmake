# Installation and the Debian package of unfurl (Linux and other non-Windows builds):
#   cmake --install BUILD [--prefix /usr]       the program, its manual page, bash completion, docs
#   cd BUILD && cpack -G DEB                     unfurl_<version>_<arch>.deb
# The Windows releases are made by packaging/windows with NSIS, not here.
#
# Also run as a script at build time to compress the manual page:
#   cmake -DIN=unfurl.1 -DOUT=unfurl.1.gz -DGZIP=/usr/bin/gzip -P Packaging.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  # -n: no name or time stamp in the header, so the same page always gives the same bytes.
  execute_process(COMMAND "${GZIP}" -9 -n -c "${IN}" OUTPUT_FILE "${OUT}.tmp" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(REMOVE "${OUT}.tmp")
    message(FATAL_ERROR "gzip of ${IN} failed: ${rc}")
  endif()
  file(RENAME "${OUT}.tmp" "${OUT}")
  return()
endif()

if(WIN32)
  return()
endif()

include(GNUInstallDirs)

set(VT_LINUX_PKG_DIR ${CMAKE_SOURCE_DIR}/packaging/linux)
# Directories made by the installation (and in the package) are rwxr-xr-x whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS unfurl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page with the project's version in its footer, gzipped as man expects it in a
# package; uncompressed when there is no gzip.
set(VT_MANPAGE ${CMAKE_BINARY_DIR}/packaging/unfurl.1)
configure_file(${VT_LINUX_PKG_DIR}/unfurl.1 ${VT_MANPAGE} @ONLY)
find_program(VT_GZIP gzip)
if(VT_GZIP)
  add_custom_command(OUTPUT ${VT_MANPAGE}.gz
    COMMAND ${CMAKE_COMMAND} -DIN=${VT_MANPAGE} -DOUT=${VT_MANPAGE}.gz
            -DGZIP=${VT_GZIP} -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${VT_MANPAGE} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Compressing the manual page unfurl.1"
    VERBATIM)
  add_custom_target(unfurl_manpage ALL DEPENDS ${VT_MANPAGE}.gz)
  set(VT_MANPAGE ${VT_MANPAGE}.gz)
endif()
install(FILES ${VT_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${VT_LINUX_PKG_DIR}/unfurl.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME unfurl)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${VT_LINUX_PKG_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/unfurl)

# The Debian package. Its contents are the install rules above, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME unfurl)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vantrel)
set(CPACK_PACKAGE_CONTACT Vantrel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader of IBM mainframe XMIT (TSO TRANSMIT) files")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_NAME unfurl)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER Vantrel)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description; CPack puts the summary above it and indents its lines as the control
# file wants them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "unfurl looks inside the files that TSO/E TRANSMIT writes: a sequential data set
or an IEBCOPY-unloaded PDS or PDSE. It shows the data set's attributes, lists the
members with their ISPF statistics or load-module attributes, shows a member as
text or as a hex dump, dumps the file's records, and extracts every member into a
folder, translating EBCDIC text with any of 25 built-in code pages.")
find_program(VT_DPKG dpkg)
if(VT_DPKG)
  execute_process(COMMAND ${VT_DPKG} --print-architecture
                  OUTPUT_VARIABLE VT_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT VT_DEB_ARCH)
  set(VT_DEB_ARCH amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VT_DEB_ARCH})
set(CPACK_DEBIAN_FILE_NAME unfurl_${PROJECT_VERSION}_${VT_DEB_ARCH}.deb)
include(CPack)
