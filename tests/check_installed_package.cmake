# What the installed package holds for a user: the programs in bin/ and the
# dialog program's manual page in share/man/man1, which man shows without a
# warning.
# Usage: cmake -DBUILD=DIR -DWORK=DIR -P check_installed_package.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the install failed: ${err}")
endif()
set(failed "")
foreach(file bin/corvana-install bin/corvana-dialog share/man/man1/corvana-dialog.1)
  if(NOT EXISTS ${WORK}/${file})
    string(APPEND failed "the package has no ${file}\n")
  endif()
endforeach()
# man's own warnings where man is here, groff's strictest otherwise.
set(page ${WORK}/share/man/man1/corvana-dialog.1)
find_program(MAN man)
find_program(GROFF groff)
if(EXISTS ${page} AND MAN)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 ${MAN} --warnings -l ${page}
                  RESULT_VARIABLE status OUTPUT_VARIABLE shown ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "" OR NOT shown MATCHES "corvana-dialog")
    string(APPEND failed "man -l shows the page with status ${status} and:\n${warnings}\n")
  endif()
endif()
# man finds it by its name under the prefix, and its NAME line reads as
# whatis reads it.
if(EXISTS ${page} AND MAN)
  execute_process(COMMAND ${MAN} -M ${WORK}/share/man -w corvana-dialog
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT found STREQUAL page)
    string(APPEND failed "man -M ${WORK}/share/man finds no corvana-dialog page: \"${found}\"\n")
  endif()
endif()
find_program(LEXGROG lexgrog)
if(EXISTS ${page} AND LEXGROG)
  execute_process(COMMAND ${LEXGROG} ${page} RESULT_VARIABLE status OUTPUT_VARIABLE whatis)
  if(NOT status EQUAL 0 OR NOT whatis MATCHES "\"corvana-dialog - ")
    string(APPEND failed "lexgrog reads no NAME line of the page: ${whatis}\n")
  endif()
endif()
if(EXISTS ${page} AND GROFF)
  execute_process(COMMAND ${GROFF} -ww -man -Tutf8 -z ${page}
                  RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    string(APPEND failed "groff -ww warns of the page:\n${warnings}\n")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
message("the package holds the programs and a manual page man shows without warnings")
