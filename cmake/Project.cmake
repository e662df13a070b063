# Shared build helpers.

# mt_apply_sanitizer(<kind>): compile and link everything configured after
# the call with the sanitizer <kind> ("address", "thread" or "" for none).
# Directory-wide on purpose: every object, including the precompiled-header
# carriers, sees the same flags, and a finding of UndefinedBehaviorSanitizer
# stops the program as AddressSanitizer's do.
function(mt_apply_sanitizer kind)
  if(kind STREQUAL "")
    return()
  elseif(kind STREQUAL "address")
    set(flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  elseif(kind STREQUAL "thread")
    set(flags -fsanitize=thread -fno-omit-frame-pointer)
  else()
    message(FATAL_ERROR "MT_SANITIZE: unknown sanitizer '${kind}' (address, thread or empty)")
  endif()
  add_compile_options(${flags})
  add_link_options(${flags})
  # Sanitized tests run several times slower.
  set(MT_TEST_TIMEOUT 600 PARENT_SCOPE)
  message(STATUS "Sanitizer build: ${kind}")
endfunction()
set(MT_TEST_TIMEOUT 120)

# mt_add_tests(<prefix> <dir> LIBS <libs...>)
# One test executable per <dir>/*_test.cpp, named <prefix>_<file>, linked with
# gtest_main and <libs>, registered with ctest under the label <prefix>
# (ctest -L '^zur$' runs the platform's tests).
function(mt_add_tests prefix dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${dir}/*_fixture.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${src} ${helpers})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_include_directories(${target} PRIVATE ${dir})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${MT_TEST_TIMEOUT} LABELS ${prefix})
  endforeach()
endfunction()

# mt_add_benchmarks(<prefix> <dir> LIBS <libs...>)
# One Google Benchmark executable per <dir>/*_bench.cpp; never run by ctest.
function(mt_add_benchmarks prefix dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT BUILD_BENCHMARKS)
    return()
  endif()
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    return()
  endif()
  file(GLOB benches CONFIGURE_DEPENDS ${dir}/*_bench.cpp)
  foreach(src ${benches})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${prefix}_${name} ${src})
    target_link_libraries(${prefix}_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  endforeach()
endfunction()
