if(CMAKE_CROSSCOMPILING)
  set(MIVU_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest, to build for the target")
  block()
    set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
    set(CMAKE_CXX_FLAGS_RELEASE -w)
    set(INSTALL_GTEST OFF CACHE BOOL "")
    add_subdirectory(${MIVU_GOOGLETEST_SOURCES} googletest EXCLUDE_FROM_ALL SYSTEM)
  endblock()
else()
  find_package(GTest REQUIRED)
endif()

if(WIN32)
  add_library(test_message_boxes OBJECT ${PROJECT_SOURCE_DIR}/tests/support/message_boxes.cpp)
  target_link_libraries(test_message_boxes PRIVATE mivu_platform)
  add_test(NAME start_wine COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start)
  add_test(NAME stop_wine COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop)
  set_tests_properties(start_wine PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(stop_wine PROPERTIES FIXTURES_CLEANUP wine)
endif()

# mivu_test(<name> [OLD_PROCESSORS] SOURCES <file>... USES <target>...)
#
# The program <name>_test, which is one test to CTest. With OLD_PROCESSORS the 32-bit presets run
# it twice more: on an emulated processor with only MMX and on one with only SSE. MIVU_TEST_PATH
# then names the path that the library has to choose.
function(mivu_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OLD_PROCESSORS" "" "SOURCES;USES")
  add_executable(${name}_test ${arg_SOURCES})
  target_link_libraries(${name}_test PRIVATE ${arg_USES} test_support GTest::gmock_main)
  add_test(NAME ${name} COMMAND ${name}_test --gtest_brief=1)
  set(tests ${name})

  if(arg_OLD_PROCESSORS AND CMAKE_CROSSCOMPILING AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(models pentium2 pentium3)
    set(paths mmx sse)
    foreach(model path IN ZIP_LISTS models paths)
      add_test(NAME ${name}_${model} COMMAND ${name}_test --gtest_brief=1)
      set_tests_properties(${name}_${model} PROPERTIES
        ENVIRONMENT "QEMU_CPU=${model};MIVU_TEST_PATH=${path}")
      list(APPEND tests ${name}_${model})
    endforeach()
  endif()

  if(WIN32)
    target_link_libraries(${name}_test PRIVATE test_message_boxes)
    set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED wine)
  endif()
endfunction()
