# The remote data share's generated parts (included by
# components/mtapi/CMakeLists.txt), from tables/rmtcache.tsv through
# tools/gen/gen_api.py.

# ---- cache: the cached items, the update handlers and the getters (stage rmtcache)

# ---- requests: the requests of IMtRmtDataShare and their entry functions (stage rmtreq)
set(MTAPI_RMTREQ_OUT ${MTAPI_GEN_DIR}/imtrmtdatashare_requests.inc)
add_custom_command(
  OUTPUT ${MTAPI_RMTREQ_OUT}
  COMMAND Python3::Interpreter ${MTAPI_GENERATOR} ${MTAPI_GEN_ARGS} --stage rmtreq
  DEPENDS ${MTAPI_GENERATOR_DEPENDS} ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_rmtreq.py ${MTAPI_DIR}/tables/rmtcache.tsv
  COMMENT "Generating the remote data share's requests"
  VERBATIM)
list(APPEND MTAPI_GEN_DEPENDS ${MTAPI_RMTREQ_OUT})
# ---- end of requests
