# Shared build helpers.

# AddressSanitizer and UndefinedBehaviorSanitizer, a finding of either
# stopping the program: the sanitizer build "address" and the fuzz build.
set(MT_ASAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

# mt_apply_sanitizer(<kind>): compile and link everything configured after
# the call with the sanitizer <kind> ("address", "thread" or "" for none).
# Directory-wide on purpose: every object, including the precompiled-header
# carriers, sees the same flags, and a finding of UndefinedBehaviorSanitizer
# stops the program as AddressSanitizer's do.
function(mt_apply_sanitizer kind)
  if(kind STREQUAL "")
    return()
  elseif(kind STREQUAL "address")
    set(flags ${MT_ASAN_FLAGS})
  elseif(kind STREQUAL "thread")
    set(flags -fsanitize=thread -fno-omit-frame-pointer)
  else()
    message(FATAL_ERROR "MT_SANITIZE: unknown sanitizer '${kind}' (address, thread or empty)")
  endif()
  add_compile_options(${flags})
  add_link_options(${flags})
  # Sanitized tests run several times slower.
  set(MT_TEST_TIMEOUT 600 PARENT_SCOPE)
  set(MT_SUITE_TIMEOUT 900 PARENT_SCOPE)
  message(STATUS "Sanitizer build: ${kind}")
endfunction()
set(MT_TEST_TIMEOUT 120)
# A suite's tests run in one process: the suite's timeout (ctest test).
set(MT_SUITE_TIMEOUT 300)
include(${CMAKE_CURRENT_LIST_DIR}/MtSuiteTests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/MtMoc.cmake)

# mt_add_tests(<prefix> <dir> LIBS <libs...> [NO_UNITY <files...>]
#              [PER_TEST <suites...>] [PROPERTIES <name> <value>...])
# One test executable <prefix>_tests of every <dir>/*_test.cpp and the
# folder's shared helpers (*_fixture.cpp), linked with gtest_main and <libs>.
# The test files compile in one unity batch per program (unless
# MT_UNITY_BUILD is off): one test object costs mostly its headers (gtest,
# gmock, often the whole schema's precompiled header, about 2.7 s just to
# load), so a batch costs little more than one file, and the test objects,
# the largest part of a clean build, cost less than half of what they did.
# One batch rather than batches of 16: each further batch of a program loads
# the same headers again, and the largest program's batch (about 25 s) is
# still shorter than the schema's precompiled header it waits for. A file whose file-local names (anonymous
# namespace, static) clash with another file's of the program is named under
# NO_UNITY (file names relative to <dir>) and compiles alone.
# Every gtest suite is its own ctest test, its tests run in one process of
# their own (--gtest_filter=<Suite>.*, see MtSuiteTests.cmake; the suites
# named under PER_TEST have a process per test), with the label <prefix>
# (ctest -L '^zur$' runs the platform's tests) and the extra test PROPERTIES
# given. A test file's own gtest environment is registered with
# zurtest::AddFileEnvironment, so that it runs only for that file's tests.
#
# Test objects are compiled without optimisation and keep line tables only
# (-O0 -g1: a backtrace still names file and line). What a test exercises is
# the libraries, built as the program is; the test's own code is gtest
# glue, whose optimised, fully described templates were most of a test
# object's compile time. Every test program reuses a precompiled header with
# gtest and gmock built with these flags: mt_test_pch, or, for a program that
# links mtpbstruct, the schema's test carrier (mtpbstruct_pch_test), which
# holds gtest and gmock as well.
set(MT_TEST_COMPILE_OPTIONS -O0 $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
set(MT_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h> <atomic> <chrono> <functional> <map> <memory> <mutex>
    <string> <thread> <vector>)

# mt_add_test_pch(): the carrier of the test programs' precompiled header
# (call once, at the top level, before the folders).
function(mt_add_test_pch)
  set(src ${CMAKE_BINARY_DIR}/mt_test_pch.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// Carrier of the test programs' precompiled header.\n")
  add_library(mt_test_pch OBJECT EXCLUDE_FROM_ALL ${src})
  target_link_libraries(mt_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
  target_precompile_headers(mt_test_pch PRIVATE ${MT_TEST_PCH_HEADERS})
  set_target_properties(mt_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(mt_test_pch PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE} ${MT_TEST_COMPILE_OPTIONS})
endfunction()

# The test properties of the media tests (PROPERTIES ${MT_MEDIA_LOCK}): they
# encode and decode real video and take turns with each other (the lock;
# other tests run beside them). Their turns are one lane that is most of a
# test run on 2 cores, so they are started first (a cost above every other
# test's, which ctest uses while it has no times of its own): left to their
# test numbers, they came last and ran one by one with the other core idle.
set(MT_MEDIA_LOCK RESOURCE_LOCK media COST 1000)

function(mt_add_tests prefix dir)
  cmake_parse_arguments(ARG "" "" "LIBS;PROPERTIES;NO_UNITY;PER_TEST" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${dir}/*_fixture.cpp)
  if(NOT tests)
    return()
  endif()
  set(target ${prefix}_tests)
  add_executable(${target} ${tests} ${helpers})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${target} PRIVATE ${dir})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_options(${target} PRIVATE ${MT_TEST_COMPILE_OPTIONS})
  set_target_properties(${target} PROPERTIES MT_TEST ON UNITY_BUILD ${MT_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 0)
  foreach(file ${ARG_NO_UNITY})
    set_source_files_properties(${dir}/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  mt_add_suite_tests(${target} PREFIX ${prefix} PER_TEST ${ARG_PER_TEST} PROPERTIES LABELS ${prefix}
                     ${ARG_PROPERTIES})
  if(MT_FUZZ)
    # The fuzz build is for its fuzz programs (and the libraries and programs
    # they share); its test programs are built only when asked for by name.
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# mt_add_bench_aim(): mt_bench_aim, the checks of a benchmark program's
# verdict (zurtest/bench_aim.h: a ratio against its aim, a failed case, the
# exit code), for programs that time by hand; with Google Benchmark also
# mt_bench_main, the main of every benchmark program, which checks the aims
# the program declares and exits 1 on a miss or a failed case.
function(mt_add_bench_aim)
  if(NOT TARGET mt_bench_aim)
    add_library(mt_bench_aim STATIC ${CMAKE_SOURCE_DIR}/zur/testing/bench/bench_aim.cpp)
    target_include_directories(mt_bench_aim PUBLIC ${CMAKE_SOURCE_DIR}/zur/testing/include)
  endif()
  find_package(benchmark QUIET)
  if(benchmark_FOUND AND NOT TARGET mt_bench_main)
    add_library(mt_bench_main STATIC ${CMAKE_SOURCE_DIR}/zur/testing/bench/bench_main.cpp)
    target_link_libraries(mt_bench_main PUBLIC mt_bench_aim benchmark::benchmark)
  endif()
endfunction()

# mt_add_benchmarks(<prefix> <dir> LIBS <libs...> [PRIVATE_DIRS <dirs...>])
# One Google Benchmark executable per <dir>/*_bench.cpp; never run by ctest.
# Each links mt_bench_main: it exits 1 when a case fails or a declared aim is
# missed (zurtest/bench_aim.h).
function(mt_add_benchmarks prefix dir)
  cmake_parse_arguments(ARG "" "" "LIBS;PRIVATE_DIRS" ${ARGN})
  if(NOT BUILD_BENCHMARKS)
    return()
  endif()
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    return()
  endif()
  mt_add_bench_aim()
  file(GLOB benches CONFIGURE_DEPENDS ${dir}/*_bench.cpp)
  # A benchmark reaches its library's private headers (the folder's src/,
  # beside <dir>, and the PRIVATE_DIRS of a folder whose sources sit
  # elsewhere), as the library's tests do.
  get_filename_component(parent ${dir} DIRECTORY)
  foreach(src ${benches})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${prefix}_${name} ${src})
    target_link_libraries(${prefix}_${name} PRIVATE ${ARG_LIBS} mt_bench_main Threads::Threads)
    if(EXISTS ${parent}/src)
      target_include_directories(${prefix}_${name} PRIVATE ${parent}/src)
    endif()
    if(ARG_PRIVATE_DIRS)
      target_include_directories(${prefix}_${name} PRIVATE ${ARG_PRIVATE_DIRS})
    endif()
  endforeach()
endfunction()

# mt_add_fuzzers(<prefix> <dir> LIBS <libs...> [PRIVATE_DIRS <dirs...>])
# One fuzz target per <dir>/<name>_fuzz.cpp, a source that defines
# LLVMFuzzerTestOneInput (and, if it needs the platform up once,
# LLVMFuzzerInitialize) and calls what a peer's bytes reach. Its seed corpus is
# <dir>/corpus/<name>/ (committed: valid messages, and every input that once
# found a fault, named after it). The source states the stack of the task
# that parses its input in the program (MT_FUZZ_TASK_STACK,
# zurtest/task_stack.h); the replay runs every input on a thread of that
# size. A target reaches its library's private
# headers (the folder's src/, beside <dir>, and PRIVATE_DIRS), as the
# library's tests do.
# - The fuzz build (MT_FUZZ, clang): the libFuzzer program
#   fuzz/<prefix>_<name>_fuzz, which tools/fuzz.sh runs. -fsanitize=fuzzer
#   only here, at link time: as a compile flag it would differ from the
#   precompiled headers' (every object has fuzzer-no-link).
# - Every other build: <prefix>_<name>_replay, the same source with a main
#   that feeds it every file of the corpus, and the ctest test
#   fuzz.<prefix>_<name> (label fuzz) that runs it over the corpus.
function(mt_add_fuzzers prefix dir)
  cmake_parse_arguments(ARG "" "" "LIBS;PRIVATE_DIRS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_fuzz.cpp)
  get_filename_component(folder ${dir} DIRECTORY)
  set(private ${ARG_PRIVATE_DIRS})
  if(IS_DIRECTORY ${folder}/src)
    list(APPEND private ${folder}/src)
  endif()
  foreach(src ${sources})
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${stem})
    set(corpus ${dir}/corpus/${name})
    if(NOT IS_DIRECTORY ${corpus})
      message(FATAL_ERROR "fuzz target ${prefix}_${name}: no seed corpus ${corpus}")
    endif()
    if(MT_FUZZ)
      set(target ${prefix}_${name}_fuzz)
      add_executable(${target} ${src})
      target_include_directories(${target} PRIVATE ${private})
      target_link_libraries(${target} PRIVATE ${ARG_LIBS} zurtest)
      target_link_options(${target} PRIVATE -fsanitize=fuzzer)
      set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
      set_property(GLOBAL APPEND PROPERTY MT_FUZZ_TARGETS "${prefix}_${name} ${corpus}")
    else()
      set(target ${prefix}_${name}_replay)
      add_executable(${target} ${src})
      target_include_directories(${target} PRIVATE ${private})
      # gtest only for the test programs' precompiled header (same flags and
      # definitions as theirs); the replay uses none of it.
      target_link_libraries(${target} PRIVATE ${ARG_LIBS} zurtest mt_fuzz_replay GTest::gtest)
      target_compile_options(${target} PRIVATE ${MT_TEST_COMPILE_OPTIONS})
      set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests MT_TEST ON)
      add_test(NAME fuzz.${prefix}_${name} COMMAND ${target} ${corpus})
      set_tests_properties(fuzz.${prefix}_${name} PROPERTIES LABELS fuzz TIMEOUT ${MT_TEST_TIMEOUT})
    endif()
  endforeach()
endfunction()

# mt_add_fuzz_support(): the replay main of the normal build (call once, at
# the top level, before the folders), and in the fuzz build the compile and
# link flags of every object.
function(mt_add_fuzz_support)
  if(MT_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "MT_FUZZ needs clang (tools/fuzz.sh configures clang-14)")
    endif()
    if(NOT MT_SANITIZE STREQUAL "")
      message(FATAL_ERROR "MT_FUZZ brings its own sanitizers: leave MT_SANITIZE empty")
    endif()
    add_compile_options(${MT_ASAN_FLAGS} -fsanitize=fuzzer-no-link)
    add_link_options(${MT_ASAN_FLAGS})
    message(STATUS "Fuzz build: libFuzzer targets under ${CMAKE_BINARY_DIR}/fuzz")
  else()
    add_library(mt_fuzz_replay STATIC ${CMAKE_SOURCE_DIR}/zur/testing/fuzz_replay_main.cpp)
    target_compile_options(mt_fuzz_replay PRIVATE ${MT_TEST_COMPILE_OPTIONS})
    target_link_libraries(mt_fuzz_replay PRIVATE zurtest)
  endif()
endfunction()

# mt_write_fuzz_list(): at the end of the fuzz build's configure run, the list
# of its targets with their seed corpora (fuzzers.txt, read by tools/fuzz.sh).
function(mt_write_fuzz_list)
  if(NOT MT_FUZZ)
    return()
  endif()
  get_property(entries GLOBAL PROPERTY MT_FUZZ_TARGETS)
  list(JOIN entries "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "${text}\n")
endfunction()
