# The remote data share's generated parts (included by
# components/mtapi/CMakeLists.txt), from tables/rmtcache.tsv through
# tools/gen/gen_api.py.

# ---- cache: the cached items, the update handlers and the getters (stage rmtcache)
set(MTAPI_RMTCACHE_OUT ${MTAPI_GEN_DIR}/mtrmtdatashare_cache.h ${MTAPI_GEN_DIR}/mtrmtdatashare_handlers.inc
    ${MTAPI_GEN_DIR}/mtrmtdatashare_getters.inc ${MTAPI_GEN_DIR}/mtrmtdatashare_rowids.inc
    ${MTAPI_GEN_DIR}/mtrmtdatashare_rows.cpp)
file(GLOB MTAPI_RMTCACHE_TABLES CONFIGURE_DEPENDS ${MTAPI_DIR}/tables/*.tsv)
add_custom_command(
  OUTPUT ${MTAPI_RMTCACHE_OUT}
  COMMAND Python3::Interpreter ${MTAPI_GENERATOR} ${MTAPI_GEN_ARGS} --stage rmtcache
  DEPENDS ${MTAPI_GENERATOR_DEPENDS} ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_rmtcache.py
          ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_getters.py ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_share.py
          ${MTAPI_RMTCACHE_TABLES}
  COMMENT "Generating the remote data share's cache, handlers and getters"
  VERBATIM)
list(APPEND MTAPI_GEN_SOURCES ${MTAPI_GEN_DIR}/mtrmtdatashare_rows.cpp)
list(APPEND MTAPI_GEN_DEPENDS ${MTAPI_RMTCACHE_OUT})
# A large constexpr table and some hundred one-line functions; the generic
# routine is the remote share's only source that sees protobuf: both kept
# out of the unity batches.
set_source_files_properties(${MTAPI_GEN_DIR}/mtrmtdatashare_rows.cpp
                            ${MTAPI_DIR}/mtbaseapi/source/mtrmtdatashare_generic.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The stage refuses a bad row with its line; the real tables regenerate
# byte-identically.
if(EXISTS ${MTAPI_DIR}/test/rmt_gen_test.py)
  add_test(NAME mtapi_gen_rmtcache COMMAND Python3::Interpreter ${MTAPI_DIR}/test/rmt_gen_test.py ${MTAPI_GENERATOR})
  set_tests_properties(mtapi_gen_rmtcache PROPERTIES LABELS mtapi TIMEOUT 120)
endif()
# The cache fuzz target reaches the library's private headers.
foreach(fuzz mtapi_rmt_cache_fuzz mtapi_rmt_cache_replay)
  if(TARGET ${fuzz})
    target_include_directories(${fuzz} PRIVATE ${MTAPI_DIR}/mtbaseapi/source ${MTAPI_GEN_DIR} ${MTAPI_DIR}/testing/include)
    add_dependencies(${fuzz} mtapi)
  endif()
endforeach()
# ---- end of cache

# ---- requests: the requests of IMtRmtDataShare and their entry functions (stage rmtreq)
# The request operations (declared in IMtRmtDataShare, defined over one row
# table and RmtReqPost), the entry functions ZrtMt_CFG...Req with their public
# header mtapi/mtapi_cfgreq.h and the table of every entry function.
set(MTAPI_RMTREQ_OUT ${MTAPI_GEN_DIR}/imtrmtdatashare_requests.inc ${MTAPI_GEN_DIR}/imtrmtdatashare_reqrows.cpp
    ${MTAPI_GEN_DIR}/include/mtapi/mtapi_cfgreq.h ${MTAPI_GEN_DIR}/mtapi_cfgreq.cpp)
add_custom_command(
  OUTPUT ${MTAPI_RMTREQ_OUT}
  COMMAND Python3::Interpreter ${MTAPI_GENERATOR} ${MTAPI_GEN_ARGS} --stage rmtreq
  DEPENDS ${MTAPI_GENERATOR_DEPENDS} ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_rmtreq.py ${MTAPI_DIR}/tables/rmtcache.tsv
  COMMENT "Generating the remote data share's requests"
  VERBATIM)
list(APPEND MTAPI_GEN_SOURCES ${MTAPI_GEN_DIR}/imtrmtdatashare_reqrows.cpp ${MTAPI_GEN_DIR}/mtapi_cfgreq.cpp)
list(APPEND MTAPI_GEN_DEPENDS ${MTAPI_RMTREQ_OUT})
# Many one-line functions, and the only request source that sees protobuf:
# kept out of the unity batches.
set_source_files_properties(${MTAPI_GEN_DIR}/imtrmtdatashare_reqrows.cpp ${MTAPI_GEN_DIR}/mtapi_cfgreq.cpp
                            ${MTAPI_DIR}/mtbaseapi/source/imtrmtdatashare.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The stage refuses a bad request row, naming its line.
add_test(NAME mtapi_gen_rmtreq
         COMMAND Python3::Interpreter ${MTAPI_DIR}/test/rmt_req_gen_test.py ${CMAKE_SOURCE_DIR}/tools/gen/gen_api.py
                 ${CMAKE_SOURCE_DIR})
set_tests_properties(mtapi_gen_rmtreq PROPERTIES LABELS mtapi TIMEOUT 120)
# The getter benchmark reaches the share through the library's private
# headers (the benchmark targets are made after this fragment).
function(mtapi_rmtreq_bench_includes)
  if(TARGET mtapi_rmt_getter_bench)
    target_include_directories(mtapi_rmt_getter_bench PRIVATE ${MTAPI_DIR}/mtbaseapi/source ${MTAPI_GEN_DIR})
    add_dependencies(mtapi_rmt_getter_bench mtapi_gen)
  endif()
endfunction()
cmake_language(DEFER CALL mtapi_rmtreq_bench_includes)
# ---- end of requests
