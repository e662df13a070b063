# The build of one package of the client API (mtvideoconfapi, mtdiagnoseapi,
# mtimapi, mtmeetingmgrapi), called from the package's own CMakeLists.txt
# (included by components/mtapi/CMakeLists.txt: its generator variables are
# those set there).
#
# mt_api_package(<lib> <pkg> TITLE <words> CLASSES <classes...>
#                [LIBS <private libs...>] [BENCH <benchmarks...>])
# - the generator step: the objects' message maps, table-driven commands and
#   entry functions from ../tables/<pkg>/ (stage objects, --package <pkg>):
#   gen/mtapi_<pkg>_rows.cpp, gen/mtapi_<pkg>_entries.cpp,
#   gen/include/mtapi/mtapi_<pkg>_entries.h and gen/include/mtapi/gen_<class>.inc
#   per class, made by the target <lib>_gen ("Generating the <TITLE>
#   package's ...");
# - the static library <lib> of src/*.cpp on the package frame of ../common
#   (LIBS: private libraries beside the usual ones);
# - the test program <lib>_tests of test/ on the real API with the fake access
#   application (the fixtures of ../test);
# - the fuzz targets of fuzz/ (each <name>_fuzz.cpp replayed over
#   fuzz/corpus/<name> by ctest), after the generator steps;
# - BENCH: benchmark programs of components/mtapi/bench that run the
#   package's handlers on their own (they reach the package's sources).
function(mt_api_package lib pkg)
  cmake_parse_arguments(ARG "" "TITLE" "CLASSES;LIBS;BENCH" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/gen)

  file(GLOB tables CONFIGURE_DEPENDS ${MTAPI_DIR}/tables/${pkg}/*.tsv)
  set(sources_gen ${gen}/mtapi_${pkg}_rows.cpp ${gen}/mtapi_${pkg}_entries.cpp)
  set(out ${sources_gen} ${gen}/include/mtapi/mtapi_${pkg}_entries.h)
  foreach(cls ${ARG_CLASSES})
    list(APPEND out ${gen}/include/mtapi/gen_${cls}.inc)
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND Python3::Interpreter ${MTAPI_GENERATOR} --proto-dir ${CMAKE_SOURCE_DIR}/components/mtpbstruct/proto
            --messages ${CMAKE_SOURCE_DIR}/tables/messages.tsv --tables ${MTAPI_DIR}/tables --out-dir ${gen}
            --stage objects --package ${pkg}
    DEPENDS ${MTAPI_GENERATOR_DEPENDS} ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_objects.py
            ${CMAKE_SOURCE_DIR}/tools/gen/gen_api_share.py ${tables} ${MTAPI_DIR}/tables/structs.tsv
    COMMENT "Generating the ${ARG_TITLE} package's message maps, commands and entry functions"
    VERBATIM)
  add_custom_target(${lib}_gen DEPENDS ${out})

  file(GLOB sources CONFIGURE_DEPENDS ${dir}/src/*.cpp)
  add_library(${lib} STATIC ${sources} ${sources_gen})
  target_include_directories(${lib} PUBLIC ${dir}/include ${gen}/include
                             PRIVATE ${dir}/src ${MTAPI_DIR}/common ${MTAPI_DIR}/mtbaseapi/source ${MTAPI_DIR}/apiconvert
                                     ${MTAPI_GEN_DIR})
  target_link_libraries(${lib} PUBLIC mtapi PRIVATE mtmsg mtlog ${ARG_LIBS} mtutils mtpbstruct zur)
  add_dependencies(${lib} ${lib}_gen mtapi_gen)
  set_target_properties(${lib} PROPERTIES UNITY_BUILD ON MT_SCHEMA_PCH_SMALL ON)
  # The row tables and one-line entry functions stay out of the unity batches.
  set_source_files_properties(${sources_gen} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

  mt_add_tests(${lib} ${dir}/test
               LIBS ${lib} mtapi mtapitesting mtapitest mtbustest mtpbtest mtlogtest zurtest mtaccess
                    mtdispatch mtdss mtdsc mtabstractinstance mtmsg mtblock mtutils mtlog mtpbstruct zur)
  if(TARGET ${lib}_tests)
    target_sources(${lib}_tests PRIVATE ${MTAPI_DIR}/test/core_fixture.cpp ${MTAPI_DIR}/test/obj_fixture.cpp)
    target_include_directories(${lib}_tests PRIVATE ${dir}/src ${MTAPI_DIR}/test ${MTAPI_DIR}/common
                               ${MTAPI_DIR}/mtbaseapi/source ${MTAPI_GEN_DIR})
  endif()

  mt_add_fuzzers(${lib} ${dir}/fuzz LIBS ${lib} mtapi mtmsg mtpbstruct mtdsc mtutils mtlog zur
                 PRIVATE_DIRS ${MTAPI_DIR}/common ${MTAPI_DIR}/mtbaseapi/source ${MTAPI_GEN_DIR}
                              ${MTAPI_DIR}/testing/include)
  # The fuzz program (<lib>_<name>_fuzz) or the replay (<lib>_<name>_replay).
  file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/fuzz/*_fuzz.cpp)
  foreach(src ${fuzzers})
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "_replay" replay ${stem})
    foreach(fuzz ${lib}_${stem} ${lib}_${replay})
      if(TARGET ${fuzz})
        add_dependencies(${fuzz} ${lib}_gen mtapi_gen)
      endif()
    endforeach()
  endforeach()

  foreach(bench ${ARG_BENCH})
    if(TARGET ${bench})
      target_link_libraries(${bench} PRIVATE ${lib} mtutils)
      target_include_directories(${bench} PRIVATE ${dir}/src ${MTAPI_DIR}/common ${MTAPI_DIR}/mtbaseapi/source
                                 ${MTAPI_GEN_DIR})
    endif()
  endforeach()
endfunction()
