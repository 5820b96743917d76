# What `cmake --install` puts where, and the Debian package made of it.
include(GNUInstallDirs)

set(TQ_PACKAGE_NAME tidalquill-help)
set(TQ_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TQ_PACKAGE_NAME})

set(tq_programs tqc tqview)
if(TARGET tqtool)
  list(APPEND tq_programs tqtool)
endif()
install(TARGETS ${tq_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)

# The library: the shared library in the run-time package, the header, the
# static library, the link and the pkg-config and CMake files in the
# development package.
set(TQ_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/TqHelp)
install(TARGETS tqhelp tqhelp_static EXPORT TqHelpTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT TqHelpTargets NAMESPACE TqHelp:: DESTINATION ${TQ_CMAKE_PACKAGE_DIR} COMPONENT development)
install(FILES ${PROJECT_BINARY_DIR}/tqhelp/TqHelpConfig.cmake ${PROJECT_BINARY_DIR}/tqhelp/TqHelpConfigVersion.cmake
  DESTINATION ${TQ_CMAKE_PACKAGE_DIR} COMPONENT development)
install(FILES ${PROJECT_BINARY_DIR}/tqhelp/tqhelp.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)

# Manual pages, compressed as Debian keeps them. gzip -n leaves out the
# time stamp, so that the same page always gives the same bytes.
find_program(TQ_GZIP gzip REQUIRED)
set(tq_man_pages)
foreach(page ${TQ_MAN_PAGES})
  set(source ${PROJECT_SOURCE_DIR}/doc/${page})
  set(packed ${PROJECT_BINARY_DIR}/doc/${page}.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
    COMMAND ${TQ_GZIP} -9 -n -c ${source} > ${packed}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${page}"
    VERBATIM)
  list(APPEND tq_man_pages ${packed})
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${tq_man_pages})

# Debian looks for the licence in the package's doc folder under this name.
install(FILES LICENSE DESTINATION ${TQ_DOC_DIR} RENAME copyright)
# The example: its help text, and the help source that the build makes from it.
install(FILES examples/tqview.tqt DESTINATION ${TQ_DOC_DIR}/examples)
if(DEFINED TQ_EXAMPLE_SOURCE_BUILT)
  install(FILES ${TQ_EXAMPLE_SOURCE_BUILT} DESTINATION ${TQ_DOC_DIR}/examples)
else()
  install(FILES examples/tqview.src DESTINATION ${TQ_DOC_DIR}/examples)
endif()

# The example hosts' sources, with the header of page numbers that they
# include.
install(FILES examples/host/pc_form.c examples/host/curses_form.c ${PROJECT_BINARY_DIR}/examples/host/tqview_help.h
  DESTINATION ${TQ_DOC_DIR}/examples/host COMPONENT development)

# The Debian package: `cpack -G DEB` in the build folder. Its Depends line
# comes from dpkg-shlibdeps (package dpkg-dev), which reads the libraries
# that the programs link.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(TQ_PACKAGE_MAINTAINER "TidalQuill Software" CACHE STRING
    "The Maintainer field of the Debian package, \"Name <address>\"")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TQ_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "TidalQuill Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "context-sensitive help for programs of the 80 x 25 text screen")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TQ_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The help compiler tqc turns a help source into a binary help file and a C\n\
header of page numbers; the help viewer tqview shows a help file in a framed,\n\
scrollable help window with links, page history and mouse support, in any\n\
terminal of at least 80 x 25; tqtool checks help sources, dumps, exports and\n\
decompiles help files, and converts help written in any UTF-8 editor.")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")
include(CPack)
