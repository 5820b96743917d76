# What `cmake --install` puts where, and the Debian package made of it.
include(GNUInstallDirs)

# Three Debian packages, one a component: the programs, the shared library
# (named after its soname, as Debian names library packages) and what
# building against it needs.
set(TQ_PACKAGE_NAME tidalquill-help)
set(TQ_LIBRARY_PACKAGE_NAME libtqhelp1)
set(TQ_DEV_PACKAGE_NAME libtqhelp-dev)
set(TQ_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TQ_PACKAGE_NAME})
set(TQ_DEV_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TQ_DEV_PACKAGE_NAME})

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
  # Section 3, the library's calls, goes with the library's header.
  if(section STREQUAL "3")
    set(component development)
  else()
    set(component programs)
  endif()
  install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${tq_man_pages})

# Debian looks for the licence in each package's doc folder under this name.
install(FILES LICENSE DESTINATION ${TQ_DOC_DIR} RENAME copyright COMPONENT programs)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TQ_LIBRARY_PACKAGE_NAME} RENAME copyright
  COMPONENT library)
install(FILES LICENSE DESTINATION ${TQ_DEV_DOC_DIR} RENAME copyright COMPONENT development)
# The example: its help text, and the help source that the build makes from it.
install(FILES examples/tqview.tqt DESTINATION ${TQ_DOC_DIR}/examples COMPONENT programs)
if(DEFINED TQ_EXAMPLE_SOURCE_BUILT)
  install(FILES ${TQ_EXAMPLE_SOURCE_BUILT} DESTINATION ${TQ_DOC_DIR}/examples COMPONENT programs)
else()
  install(FILES examples/tqview.src DESTINATION ${TQ_DOC_DIR}/examples COMPONENT programs)
endif()

# The example hosts' sources, with the header of page numbers that they
# include.
install(FILES examples/host/pc_form.c examples/host/curses_form.c ${PROJECT_BINARY_DIR}/examples/host/tqview_help.h
  DESTINATION ${TQ_DEV_DOC_DIR}/examples COMPONENT development)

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
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TQ_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Each package's description starts with its own summary line; no common
# summary is set, since CPack would put it in front of all three.
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "context-sensitive help for programs of the 80 x 25 text screen\n\
The help compiler tqc turns a help source into a binary help file and a C\n\
header of page numbers; the help viewer tqview shows a help file in a framed,\n\
scrollable help window with links, page history and mouse support, in any\n\
terminal of at least 80 x 25; tqtool checks help sources, dumps, exports and\n\
decompiles help files, and converts help written in any UTF-8 editor.")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs library development)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${TQ_PACKAGE_NAME})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${TQ_LIBRARY_PACKAGE_NAME})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
    "TidalQuill Help's library: context help in a text-mode program\n\
libtqhelp shows a help file made by tqc in the help window of tqview, inside\n\
a program that draws the PC text screen or one on any terminal library such\n\
as curses, at the page that fits what its user is doing.")
# The shlibs file, and the ldconfig trigger, of a library package.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${TQ_DEV_PACKAGE_NAME})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${TQ_LIBRARY_PACKAGE_NAME} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "TidalQuill Help's library: header, static library and build files\n\
What building a program against libtqhelp needs: tqhelp.h, the static\n\
library, the link to the shared one, the pkg-config file tqhelp.pc, the CMake\n\
package TqHelp, the manual page tqhelp(3) and two example hosts in C.")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")
include(CPack)
