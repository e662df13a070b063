# The base function set's subscription list (tables/subscribe.tsv), compiled
# in as data: stage "subscribe" of tools/gen/gen_api.py writes
# ${MTAPI_GEN_DIR}/mtbasefset_subscribe.inc.
set(MTAPI_SUBSCRIBE_INC ${MTAPI_GEN_DIR}/mtbasefset_subscribe.inc)
set(MTAPI_SUBSCRIBE_STAGE ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_subscribe.py)
add_custom_command(
  OUTPUT ${MTAPI_SUBSCRIBE_INC}
  COMMAND Python3::Interpreter ${MTAPI_GENERATOR} ${MTAPI_GEN_ARGS} --stage subscribe
  DEPENDS ${MTAPI_GENERATOR_DEPENDS} ${MTAPI_SUBSCRIBE_STAGE} ${MTAPI_DIR}/tables/subscribe.tsv
  COMMENT "Generating the base session's subscription list"
  VERBATIM)
list(APPEND MTAPI_GEN_DEPENDS ${MTAPI_SUBSCRIBE_INC})

# The stage's refusals and its byte-identical regeneration.
add_test(NAME mtapi_gen_api_subscribe
         COMMAND Python3::Interpreter ${MTAPI_DIR}/test/gen_api_subscribe_test.py ${MTAPI_GENERATOR}
                 ${CMAKE_SOURCE_DIR})
set_tests_properties(mtapi_gen_api_subscribe PROPERTIES LABELS mtapi)
