# What `cmake --install` puts where, and the Debian package made of it.
include(GNUInstallDirs)

set(TQ_PACKAGE_NAME tidalquill-help)
set(TQ_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TQ_PACKAGE_NAME})

set(tq_programs tqc tqview)
if(TARGET tqtool)
  list(APPEND tq_programs tqtool)
endif()
install(TARGETS ${tq_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages, compressed as Debian keeps them. gzip -n leaves out the
# time stamp, so that the same page always gives the same bytes.
find_program(TQ_GZIP gzip REQUIRED)
set(tq_man_pages)
foreach(page tqc.1 tqview.1 tqtool.1 tqhelp.5)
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
foreach(example tqview.tqt tqview.src)
  if(EXISTS ${PROJECT_SOURCE_DIR}/examples/${example})
    install(FILES examples/${example} DESTINATION ${TQ_DOC_DIR}/examples)
  endif()
endforeach()
