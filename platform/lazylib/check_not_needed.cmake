# cmake -DPROGRAM=<file> -DREADELF=<readelf> -DSONAMES=<a,b,...> -P check_not_needed.cmake
# Fails when the program still needs one of the delay-loaded libraries at
# its load (lazylib_link_stubs()).
execute_process(COMMAND ${READELF} -dW ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lazylib: cannot read the dynamic section of ${PROGRAM}")
endif()
string(REPLACE "," ";" sonames "${SONAMES}")
foreach(soname ${sonames})
  string(REGEX MATCH "\\(NEEDED\\)[^\n]*\\[${soname}\\]" found "${dynamic}")
  if(found)
    message(FATAL_ERROR "lazylib: ${PROGRAM} still needs ${soname} at its load: it uses a symbol of it that "
                        "is not a function (no stub stands for data), or another of its libraries needs it")
  endif()
endforeach()
