# mivu_component(<name> SOURCES <file>... [USES <component>...])
#
# One folder of src/ as the static library mivu_<name>. A file whose name ends in mmx.cpp, sse.cpp
# or sse2.cpp is compiled for that instruction set, and no other file is.
function(mivu_component name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
  list(TRANSFORM arg_USES PREPEND mivu_)
  add_library(mivu_${name} STATIC ${arg_SOURCES})
  set_property(GLOBAL APPEND PROPERTY MIVU_COMPONENTS mivu_${name})
  target_include_directories(mivu_${name} PUBLIC ${PROJECT_SOURCE_DIR}/include
                                                 ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(mivu_${name} PUBLIC ${arg_USES})
  foreach(source IN LISTS arg_SOURCES)
    if(source MATCHES "(mmx|sse|sse2)\\.cpp$")
      set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS -m${CMAKE_MATCH_1})
    endif()
  endforeach()
endfunction()
