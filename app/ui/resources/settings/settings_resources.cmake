# The settings pages' resources, included by app/ui/CMakeLists.txt after the
# library target:
# - the privacy policy's HTML, a Qt resource of the library ("orbprivacy",
#   registered by the privacy page on first use);
# - the speaker test's sound "AudioTest_32.pcm" (raw 16-bit PCM, 32 kHz
#   mono), made at build time by a small generator into <build>/share/orb,
#   where the program finds it (<its folder>/../share/orb): no recorded
#   asset in the sources.
qt6_add_resources(ORBUI_PRIVACY_SOURCES ${CMAKE_CURRENT_LIST_DIR}/orbprivacy.qrc)
target_sources(orbui PRIVATE ${ORBUI_PRIVACY_SOURCES})
set_source_files_properties(${ORBUI_PRIVACY_SOURCES} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
                            SKIP_PRECOMPILE_HEADERS ON SKIP_AUTOMOC ON)

add_executable(orbui_gen_audiotest ${CMAKE_CURRENT_LIST_DIR}/gen_audiotest.cpp)
set_target_properties(orbui_gen_audiotest PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set(ORBUI_AUDIOTEST_DIR ${CMAKE_BINARY_DIR}/share/orb)
set(ORBUI_AUDIOTEST_PCM ${ORBUI_AUDIOTEST_DIR}/AudioTest_32.pcm)
add_custom_command(OUTPUT ${ORBUI_AUDIOTEST_PCM}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${ORBUI_AUDIOTEST_DIR}
                   COMMAND orbui_gen_audiotest ${ORBUI_AUDIOTEST_PCM}
                   DEPENDS orbui_gen_audiotest
                   COMMENT "Making the speaker test's sound AudioTest_32.pcm" VERBATIM)
add_custom_target(orbui_audiotest ALL DEPENDS ${ORBUI_AUDIOTEST_PCM})
add_dependencies(orbui orbui_audiotest)
