# The base function set's subscription list (tables/subscribe.tsv), compiled
# in as data: stage "subscribe" of tools/gen/gen_api.py writes
# ${MTAPI_GEN_DIR}/mtbasefset_subscribe.inc.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(MTAPI_SUBSCRIBE_INC ${MTAPI_GEN_DIR}/mtbasefset_subscribe.inc)
set(MTAPI_SUBSCRIBE_STAGE ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_subscribe.py)
set(MTAPI_SUBSCRIBE_GENERATOR ${CMAKE_SOURCE_DIR}/tools/gen/gen_api.py)
add_custom_command(
  OUTPUT ${MTAPI_SUBSCRIBE_INC}
  COMMAND Python3::Interpreter ${MTAPI_SUBSCRIBE_GENERATOR}
          --proto-dir ${CMAKE_SOURCE_DIR}/components/mtpbstruct/proto --messages ${CMAKE_SOURCE_DIR}/tables/messages.tsv
          --tables ${MTAPI_DIR}/tables --out-dir ${MTAPI_GEN_DIR} --stage subscribe
  DEPENDS ${MTAPI_SUBSCRIBE_GENERATOR} ${MTAPI_SUBSCRIBE_STAGE} ${MTAPI_DIR}/tables/subscribe.tsv
          ${CMAKE_SOURCE_DIR}/tables/messages.tsv
  COMMENT "Generating the base session's subscription list"
  VERBATIM)
list(APPEND MTAPI_GEN_DEPENDS ${MTAPI_SUBSCRIBE_INC})

# The stage's refusals and its byte-identical regeneration.
add_test(NAME mtapi_gen_api_subscribe
         COMMAND Python3::Interpreter ${MTAPI_DIR}/test/gen_api_subscribe_test.py ${MTAPI_SUBSCRIBE_GENERATOR}
                 ${CMAKE_SOURCE_DIR})
set_tests_properties(mtapi_gen_api_subscribe PROPERTIES LABELS mtapi)
