# mt_add_suite_tests(<target> [PREFIX <prefix>] [PER_TEST <suites...>]
#                    [PROPERTIES <name> <value>...])
# One ctest test per gtest suite of the test program <target>: ctest test
# <Suite> runs `<target> --gtest_filter=<Suite>.*`, every test of the suite in
# one process. Starting a test process is most of what a short test costs
# (Qt's set-up alone is about 0.2 s), so a process per test case made the
# test run mostly process starts.
#
# The suites are listed when ctest runs (`--gtest_list_tests`), not when the
# program is built, and the list is kept beside the program: it is listed
# again only when the program is newer than the list. A typed or
# parameterised suite is one test per listed suite (Foo/0, Inst/Suite).
# A disabled test (DISABLED_) is a ctest test of its own marked DISABLED, as
# ctest shows it. A suite name that an earlier program of the tree already
# holds is named <prefix>.<Suite> instead, so that every name stays unique.
#
# PER_TEST names the suites whose tests need a process each (a process-wide
# once-only set-up under test): each of their tests is a ctest test
# <Suite>.<test> of its own. Prefer mending the test to naming it here.
#
# The PROPERTIES are set on every test (the suite's). A TIMEOUT among them is
# the suite's; the default is MT_SUITE_TIMEOUT. The names of the program's
# tests are <target>_TESTS for the test include files that come after it
# (labels of some suites, set by the folder).
set(MT_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/MtSuiteTestsRun.cmake)

function(mt_add_suite_tests target)
  cmake_parse_arguments(ARG "" "PREFIX" "PER_TEST;PROPERTIES" ${ARGN})
  if(NOT ARG_PREFIX)
    set(ARG_PREFIX ${target})
  endif()
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites)
  set(include_file ${base}_include.cmake)
  set(list_file ${base}_list.txt)
  # The values go by variables: the properties may hold any name.
  string(CONCAT content
    "set(mt_suite_exe [==[$<TARGET_FILE:${target}>]==])\n"
    "set(mt_suite_target [==[${target}]==])\n"
    "if(EXISTS \"\${mt_suite_exe}\")\n"
    "  include([==[${MT_SUITE_TESTS_SCRIPT}]==])\n"
    "  set(mt_suite_list [==[${list_file}]==])\n"
    "  set(mt_suite_prefix [==[${ARG_PREFIX}]==])\n"
    "  set(mt_suite_working_directory [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
    "  set(mt_suite_timeout [==[${MT_SUITE_TIMEOUT}]==])\n"
    "  set(mt_suite_per_test [==[${ARG_PER_TEST}]==])\n"
    "  set(mt_suite_properties [==[${ARG_PROPERTIES}]==])\n"
    "  mt_suite_tests_add()\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT ${include_file} CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
