# The API structs and their converters, generated from tables/structs.tsv by
# tools/gen/gen_api.py (stage convert): a family header per schema file
# (mtapi/apistruct_<file>.h: plain structs, converters declared over
# forward-declared records), one converter source per schema file that
# includes only that file's generated header, the umbrella
# mtapi/mtapi_structs.h and the type-erased converters
# (mtapi/apiconv_erased.h). Members the tables leave to hand-written code are
# converted in custom_*.cpp beside this file (declared in apiconv_custom.h).
file(GLOB MTAPI_TABLES CONFIGURE_DEPENDS ${MTAPI_DIR}/tables/*.tsv)

# Families whose converters compile as several sources (family=N): a large
# family's single source would be the longest compile of a two-core build.
set(MTAPI_CONV_SPLIT structrest=2)
string(REPLACE ";" "," MTAPI_CONV_SPLIT_ARG "${MTAPI_CONV_SPLIT}")

# One family per schema file that defines records.
set(MTAPI_CONV_HEADERS ${MTAPI_GEN_DIR}/include/mtapi/mtapi_structs.h ${MTAPI_GEN_DIR}/include/mtapi/apiconv_erased.h
    ${MTAPI_GEN_DIR}/include/mtapi/apiconv_pairs.h ${MTAPI_GEN_DIR}/apiconv_custom.h)
set(MTAPI_CONV_SOURCES ${MTAPI_GEN_DIR}/apiconv_erased.cpp)
foreach(proto ${MTAPI_SCHEMA_PROTOS})
  file(STRINGS ${proto} records REGEX "^message ")
  if(records)
    get_filename_component(family ${proto} NAME_WE)
    list(APPEND MTAPI_CONV_HEADERS ${MTAPI_GEN_DIR}/include/mtapi/apistruct_${family}.h)
    set(parts 1)
    foreach(split ${MTAPI_CONV_SPLIT})
      if(split MATCHES "^${family}=([0-9]+)$")
        set(parts ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(parts EQUAL 1)
      list(APPEND MTAPI_CONV_SOURCES ${MTAPI_GEN_DIR}/apiconv_${family}.cpp)
    else()
      foreach(k RANGE 1 ${parts})
        list(APPEND MTAPI_CONV_SOURCES ${MTAPI_GEN_DIR}/apiconv_${family}_${k}.cpp)
      endforeach()
    endif()
  endif()
endforeach()
add_custom_command(
  OUTPUT ${MTAPI_CONV_HEADERS} ${MTAPI_CONV_SOURCES}
  COMMAND Python3::Interpreter ${MTAPI_GENERATOR} ${MTAPI_GEN_ARGS} --stage convert
          --split=${MTAPI_CONV_SPLIT_ARG}
  DEPENDS ${MTAPI_GENERATOR_DEPENDS} ${MTAPI_DIR}/tables/structs.tsv
  COMMENT "Generating the API structs and converters"
  VERBATIM)
# Each converter source compiles on its own (in parallel, never merged into
# the library's unity sources), with line tables only: full debug
# information of the generated code costs a third more compile time.
set_source_files_properties(${MTAPI_CONV_SOURCES} PROPERTIES
  SKIP_UNITY_BUILD_INCLUSION ON
  COMPILE_OPTIONS "$<$<CONFIG:Debug,RelWithDebInfo>:-g1>")
list(APPEND MTAPI_GEN_SOURCES ${MTAPI_CONV_SOURCES})
list(APPEND MTAPI_GEN_DEPENDS ${MTAPI_CONV_HEADERS} ${MTAPI_CONV_SOURCES})

# The structs alone (plain headers, no converter) for the stack's desktop
# facade, which takes the terminal record as the client API declares it.
add_library(mtapi_structs INTERFACE)
target_include_directories(mtapi_structs INTERFACE ${MTAPI_GEN_DIR}/include)
add_custom_target(mtapi_structs_gen DEPENDS ${MTAPI_CONV_HEADERS})

# The generator refuses a bad table with its line.
if(EXISTS ${MTAPI_DIR}/test/gen_api_test.py)
  add_test(NAME mtapi_gen_api_errors
           COMMAND Python3::Interpreter ${MTAPI_DIR}/test/gen_api_test.py ${MTAPI_GENERATOR})
  set_tests_properties(mtapi_gen_api_errors PROPERTIES LABELS mtapi TIMEOUT 120)
endif()
