# Run by CTest before the tests start (a test-include file): lists the cases of one test program
# and registers one CTest entry per suite, which runs that suite's cases in one process
# (--gtest_filter=Suite.*). A suite named in FONDO_SUITE_PER_CASE gets one entry per case instead.
# Input variables, set by the include file that cmake/Layers.cmake writes:
#   FONDO_SUITE_PROGRAM   the test program
#   FONDO_SUITE_PREFIX    the prefix of the entries' names (test_<layer>)
#   FONDO_SUITE_PER_CASE  the suites whose cases each run in a process of their own
#   FONDO_SUITE_ENV       the environment of every entry
if(NOT EXISTS "${FONDO_SUITE_PROGRAM}")
  add_test("${FONDO_SUITE_PREFIX}_NOT_BUILT" "${FONDO_SUITE_PREFIX}_NOT_BUILT")
  return()
endif()
execute_process(COMMAND "${FONDO_SUITE_PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FONDO_SUITE_PROGRAM} --gtest_list_tests failed (${status}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(per_case -1)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    # list(FIND) rather than IN_LIST: a script CTest includes runs under the oldest policies.
    list(FIND FONDO_SUITE_PER_CASE "${suite}" per_case)
    if(per_case EQUAL -1)
      set(entry "${FONDO_SUITE_PREFIX}.${suite}")
      add_test("${entry}" "${FONDO_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
      set_tests_properties("${entry}" PROPERTIES ENVIRONMENT "${FONDO_SUITE_ENV}" TIMEOUT 900)
    endif()
  elseif(line MATCHES "^  ([A-Za-z_][A-Za-z0-9_/]*)" AND NOT per_case EQUAL -1)
    set(entry "${FONDO_SUITE_PREFIX}.${suite}.${CMAKE_MATCH_1}")
    add_test("${entry}" "${FONDO_SUITE_PROGRAM}" "--gtest_filter=${suite}.${CMAKE_MATCH_1}")
    set_tests_properties("${entry}" PROPERTIES ENVIRONMENT "${FONDO_SUITE_ENV}" TIMEOUT 600)
  endif()
endforeach()
