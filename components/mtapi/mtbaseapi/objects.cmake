# The feature objects' generated parts (included by components/mtapi/CMakeLists.txt):
# per object its declarations (gen_<class>.inc, included inside the
# interface class), the row tables with the one-line operations, handlers and
# RegMsgHandlers, and the objects' entry functions with their public header
# mtapi/mtapi_features.h, from tables/handlers.tsv, tables/commands.tsv and
# the "objects" blocks of tables/entries.tsv through tools/gen/gen_api.py.

set(MTAPI_OBJECT_CLASSES CMtServerLogin CMtserviceCtrl CMtAgent CMtCommon CMtNetwork CMtEntity CMtUser)
if(EXISTS ${MTAPI_GENERATOR})
  set(MTAPI_OBJECTS_OUT ${MTAPI_GEN_DIR}/mtapi_objects_rows.cpp ${MTAPI_GEN_DIR}/include/mtapi/mtapi_features.h
      ${MTAPI_GEN_DIR}/mtapi_features.cpp)
  foreach(cls ${MTAPI_OBJECT_CLASSES})
    list(APPEND MTAPI_OBJECTS_OUT ${MTAPI_GEN_DIR}/include/mtapi/gen_${cls}.inc)
  endforeach()
  add_custom_command(
    OUTPUT ${MTAPI_OBJECTS_OUT}
    COMMAND Python3::Interpreter ${MTAPI_GENERATOR} ${MTAPI_GEN_ARGS} --stage objects
    DEPENDS ${MTAPI_GENERATOR_DEPENDS} ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_objects.py
            ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_share.py ${MTAPI_DIR}/tables/handlers.tsv
            ${MTAPI_DIR}/tables/commands.tsv ${MTAPI_DIR}/tables/entries.tsv ${MTAPI_DIR}/tables/structs.tsv
    COMMENT "Generating the feature objects' message maps, commands and entry functions"
    VERBATIM)
  list(APPEND MTAPI_GEN_SOURCES ${MTAPI_GEN_DIR}/mtapi_objects_rows.cpp ${MTAPI_GEN_DIR}/mtapi_features.cpp)
  list(APPEND MTAPI_GEN_DEPENDS ${MTAPI_OBJECTS_OUT})
  # Constexpr row tables and one-line functions of every object: kept out of
  # the unity batches, as the data share's.
  set_source_files_properties(${MTAPI_GEN_DIR}/mtapi_objects_rows.cpp ${MTAPI_GEN_DIR}/mtapi_features.cpp
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()

# The stage refuses a bad row with its line and message; the real tables
# regenerate byte-identically, and the share stage's outputs stay as they are.
if(EXISTS ${MTAPI_DIR}/test/objects_gen_test.py AND EXISTS ${MTAPI_GENERATOR})
  add_test(NAME mtapi_gen_objects COMMAND Python3::Interpreter ${MTAPI_DIR}/test/objects_gen_test.py ${MTAPI_GENERATOR})
  set_tests_properties(mtapi_gen_objects PROPERTIES LABELS mtapi TIMEOUT 180)
endif()
