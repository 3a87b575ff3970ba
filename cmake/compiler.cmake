set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers)
add_compile_definitions(_FILE_OFFSET_BITS=64)

if(WIN32)
  set(MIVU_SYSTEM win32)
  add_compile_definitions(WIN32_LEAN_AND_MEAN)
  add_link_options(-static) # the compiler's runtimes are no part of Windows
else()
  set(MIVU_SYSTEM posix)
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # The oldest processor that is served, and hosts that align the stack to only 4 bytes.
  add_compile_options(-march=pentium-mmx -mtune=generic -mincoming-stack-boundary=2)
endif()

if(MIVU_SANITIZERS)
  add_compile_options(-fsanitize=${MIVU_SANITIZERS} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${MIVU_SANITIZERS})
endif()

find_package(Threads REQUIRED)
