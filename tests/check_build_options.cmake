# The programs and the library configure without GoogleTest when the tests
# are off, and without Google Benchmark; asked for without their package, the
# tests and the benchmarks stop the configure, saying how to do without.
# Usage: cmake -DSOURCE=DIR -DWORK=DIR -DGENERATOR=NAME -P check_build_options.cmake
set(failed 0)
# configure(what expect_ok expected_text option...)
function(configure what expect_ok expected)
  file(REMOVE_RECURSE ${WORK})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G ${GENERATOR} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(ok FALSE)
  if(status EQUAL 0)
    set(ok TRUE)
  endif()
  if(NOT ok STREQUAL expect_ok OR NOT "${out}${err}" MATCHES "${expected}")
    message("${what}: configure ${status}, expected to succeed: ${expect_ok}\n${out}${err}")
    set(failed 1 PARENT_SCOPE)
  endif()
endfunction()

configure("no GoogleTest, tests off" TRUE "Generating done"
          -DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE -DCORVANA_TESTS=OFF)
configure("no GoogleTest, tests on" FALSE "-DCORVANA_TESTS=OFF builds"
          -DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE)
configure("no Google Benchmark" TRUE "Generating done"
          -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=TRUE -DCORVANA_TESTS=OFF)
configure("no Google Benchmark, benchmarks on" FALSE "-DCORVANA_BENCH=OFF builds"
          -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=TRUE -DCORVANA_TESTS=OFF -DCORVANA_BENCH=ON)
file(REMOVE_RECURSE ${WORK})
if(failed)
  message(FATAL_ERROR "a build option needs a package it should not")
endif()
message("the programs and the library configure without GoogleTest and Google Benchmark")
