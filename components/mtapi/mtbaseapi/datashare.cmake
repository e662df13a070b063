# The data share's generated parts (included by components/mtapi/CMakeLists.txt):
# the setters and notification handlers with their row tables, and the
# configuration entry functions, from tables/datashare.tsv and
# tables/entries.tsv through tools/gen/gen_api.py.

# ---- setters, notifications and change entry functions (stage share)
if(EXISTS ${MTAPI_GENERATOR})
  set(MTAPI_SHARE_OUT ${MTAPI_GEN_DIR}/imtdatashare_ops.inc ${MTAPI_GEN_DIR}/imtdatashare_rows.cpp
      ${MTAPI_GEN_DIR}/include/mtapi/mtapi_cfgset.h ${MTAPI_GEN_DIR}/mtapi_cfgset.cpp)
  add_custom_command(
    OUTPUT ${MTAPI_SHARE_OUT}
    COMMAND Python3::Interpreter ${MTAPI_GENERATOR} ${MTAPI_GEN_ARGS} --stage share
    DEPENDS ${MTAPI_GENERATOR_DEPENDS} ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_share.py
            ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_getters.py ${MTAPI_DIR}/tables/datashare.tsv
            ${MTAPI_DIR}/tables/entries.tsv
    COMMENT "Generating the data share's setters and notifications"
    VERBATIM)
  list(APPEND MTAPI_GEN_SOURCES ${MTAPI_GEN_DIR}/imtdatashare_rows.cpp ${MTAPI_GEN_DIR}/mtapi_cfgset.cpp)
  list(APPEND MTAPI_GEN_DEPENDS ${MTAPI_SHARE_OUT})
  # Large constexpr tables: kept out of the unity batches.
  set_source_files_properties(${MTAPI_GEN_DIR}/imtdatashare_rows.cpp ${MTAPI_GEN_DIR}/mtapi_cfgset.cpp
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()

# The stage refuses a bad row with its line; the real tables regenerate
# byte-identically.
if(EXISTS ${MTAPI_DIR}/test/share_gen_test.py AND EXISTS ${MTAPI_GENERATOR})
  add_test(NAME mtapi_gen_share COMMAND Python3::Interpreter ${MTAPI_DIR}/test/share_gen_test.py ${MTAPI_GENERATOR})
  set_tests_properties(mtapi_gen_share PROPERTIES LABELS mtapi TIMEOUT 120)
endif()

# The generic routines are the data share's only source that sees protobuf:
# kept out of the unity batches so that no other source does.
set_source_files_properties(${MTAPI_DIR}/mtbaseapi/source/imtdatashare.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# ---- getters (stage getters): shareB's block
# The local share's overrides of the getters and their row
# table, and the read entry functions with their public header
# mtapi/mtapi_cfgget.h.
if(EXISTS ${MTAPI_GENERATOR})
  set(MTAPI_GETTERS_OUT ${MTAPI_GEN_DIR}/mtlocdateshare_getters.inc
      ${MTAPI_GEN_DIR}/mtlocdateshare_rows.h ${MTAPI_GEN_DIR}/mtlocdateshare_rows.cpp
      ${MTAPI_GEN_DIR}/include/mtapi/mtapi_cfgget.h ${MTAPI_GEN_DIR}/mtapi_cfgget.cpp)
  file(GLOB MTAPI_GETTERS_TABLES CONFIGURE_DEPENDS ${MTAPI_DIR}/tables/*.tsv)
  add_custom_command(
    OUTPUT ${MTAPI_GETTERS_OUT}
    COMMAND Python3::Interpreter ${MTAPI_GENERATOR} ${MTAPI_GEN_ARGS} --stage getters
    DEPENDS ${MTAPI_GENERATOR_DEPENDS} ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_getters.py ${MTAPI_GETTERS_TABLES}
    COMMENT "Generating the data share's getters and read entry functions"
    VERBATIM)
  list(APPEND MTAPI_GEN_SOURCES ${MTAPI_GEN_DIR}/mtlocdateshare_rows.cpp ${MTAPI_GEN_DIR}/mtapi_cfgget.cpp)
  list(APPEND MTAPI_GEN_DEPENDS ${MTAPI_GETTERS_OUT})
  # Large constexpr tables and many one-line functions: kept out of the
  # unity batches.
  set_source_files_properties(${MTAPI_GEN_DIR}/mtlocdateshare_rows.cpp ${MTAPI_GEN_DIR}/mtapi_cfgget.cpp
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()
# The local share's generic routines are its only source that sees protobuf;
# its frame defines the factory's constructor, which the core's stubs hold a
# weak stand-in of (a unity batch with both would define it twice).
set_source_files_properties(${MTAPI_DIR}/mtbaseapi/source/mtlocdateshare_generic.cpp
                            ${MTAPI_DIR}/mtbaseapi/source/mtlocdateshare.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The getter tests reach CMtLocDataShare through the library's private
# headers (the targets are made after this fragment, hence deferred).
function(mtapi_getters_test_includes)
  if(TARGET mtapi_tests)
    target_include_directories(mtapi_tests PRIVATE ${MTAPI_DIR}/mtbaseapi/source ${MTAPI_GEN_DIR})
    add_dependencies(mtapi_tests mtapi)
  endif()
  # A program of public headers only gets the local share from the factory.
  add_executable(mtapi_share_get_link ${MTAPI_DIR}/test/share_get_link_main.cpp)
  target_link_libraries(mtapi_share_get_link PRIVATE mtapi)
  set_target_properties(mtapi_share_get_link PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME mtapi_share_get_link COMMAND mtapi_share_get_link)
  set_tests_properties(mtapi_share_get_link PROPERTIES LABELS mtapi TIMEOUT 60)
  if(TARGET mtapi_tests)
    add_dependencies(mtapi_tests mtapi_share_get_link)
  endif()
  # The read benchmark runs the API over a real data store and bus.
  if(TARGET mtapi_share_get_bench)
    target_link_libraries(mtapi_share_get_bench PRIVATE mtbustest mtdss mtdispatch zurtest mtabstractinstance mtlog)
    target_include_directories(mtapi_share_get_bench PRIVATE ${MTAPI_DIR}/mtbaseapi/source ${MTAPI_GEN_DIR})
  endif()
endfunction()
cmake_language(DEFER CALL mtapi_getters_test_includes)
# The getters' stage refuses a bad row, naming its line.
add_test(NAME mtapi_gen_getters_errors
         COMMAND Python3::Interpreter ${MTAPI_DIR}/test/share_get_gen_test.py
                 ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_getters.py)
set_tests_properties(mtapi_gen_getters_errors PROPERTIES LABELS mtapi TIMEOUT 60)
# ---- end of getters

# The tests reach the data share's interface and row tables from their
# sources: its private headers and the generated ones (the test program is
# made after this fragment, so this runs at the end of the directory).
function(mtapi_share_test_includes)
  if(TARGET mtapi_tests)
    target_include_directories(mtapi_tests PRIVATE ${MTAPI_DIR}/mtbaseapi/source ${MTAPI_GEN_DIR})
    target_link_libraries(mtapi_tests PRIVATE mtlogtest)  # the setters' and handlers' log lines
  endif()
  # The change benchmark runs the API over the bus.
  if(TARGET mtapi_share_set_bench)
    target_link_libraries(mtapi_share_set_bench PRIVATE mtbustest mtdispatch zurtest mtabstractinstance mtlog)
    target_include_directories(mtapi_share_set_bench PRIVATE ${MTAPI_DIR}/mtbaseapi/source ${MTAPI_GEN_DIR})
  endif()
endfunction()
cmake_language(DEFER CALL mtapi_share_test_includes)

# The notification handlers read a peer's records: a fuzz target over every
# bound name (fuzz/share_ntf_fuzz.cpp, replayed over its corpus by ctest).
if(EXISTS ${MTAPI_DIR}/fuzz/share_ntf_fuzz.cpp)
  mt_add_fuzzers(mtapi ${MTAPI_DIR}/fuzz LIBS mtapi mtmsg mtpbstruct mtdsc mtutils mtlog zur)
  foreach(fuzz mtapi_share_ntf_fuzz mtapi_share_ntf_replay)
    if(TARGET ${fuzz})
      target_include_directories(${fuzz} PRIVATE ${MTAPI_DIR}/mtbaseapi/source ${MTAPI_GEN_DIR} ${MTAPI_DIR}/testing/include)
      add_dependencies(${fuzz} mtapi)
    endif()
  endforeach()
endif()
