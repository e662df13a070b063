# The base function set's subscription list (tables/subscribe.tsv), compiled
# in as data: stage "subscribe" of tools/gen/gen_api.py writes
# ${MTAPI_GEN_DIR}/mtbasefset_subscribe.inc. Until the common generator is
# there, the stage runs on its own (the same output).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(MTAPI_SUBSCRIBE_INC ${MTAPI_GEN_DIR}/mtbasefset_subscribe.inc)
set(MTAPI_SUBSCRIBE_STAGE ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_subscribe.py)
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/gen/gen_api.py)
  set(MTAPI_SUBSCRIBE_CMD ${CMAKE_SOURCE_DIR}/tools/gen/gen_api.py
      --proto-dir ${CMAKE_SOURCE_DIR}/components/mtpbstruct/proto --messages ${CMAKE_SOURCE_DIR}/tables/messages.tsv)
  set(MTAPI_SUBSCRIBE_DEPS ${CMAKE_SOURCE_DIR}/tools/gen/gen_api.py ${CMAKE_SOURCE_DIR}/tables/messages.tsv)
else()
  set(MTAPI_SUBSCRIBE_CMD ${MTAPI_SUBSCRIBE_STAGE})
  set(MTAPI_SUBSCRIBE_DEPS "")
endif()
add_custom_command(
  OUTPUT ${MTAPI_SUBSCRIBE_INC}
  COMMAND Python3::Interpreter ${MTAPI_SUBSCRIBE_CMD} --tables ${MTAPI_DIR}/tables --out-dir ${MTAPI_GEN_DIR}
          --stage subscribe
  DEPENDS ${MTAPI_SUBSCRIBE_STAGE} ${MTAPI_DIR}/tables/subscribe.tsv ${MTAPI_SUBSCRIBE_DEPS}
  COMMENT "Generating the base session's subscription list"
  VERBATIM)
list(APPEND MTAPI_GEN_DEPENDS ${MTAPI_SUBSCRIBE_INC})
