# Fuzz builds leave out every source that reaches a network transport (Beast, Asio, curl), either
# directly or through one of our headers that includes one: clang 14 cannot compile Asio's
# coroutines with the sanitizers on, and no fuzz target reaches a socket. This is the one place
# that decides it.
function(korvane_drop_socket_sources list_var)
  set(transport_regex "^#include [<\"](boost/(beast|asio)|curl/)")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/server/*.h)
  set(socket_headers "")
  foreach(header ${headers})
    file(STRINGS ${header} transport REGEX "${transport_regex}" LIMIT_COUNT 1)
    if(transport)
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/src ${header})
      if(relative MATCHES "^\\.\\.")
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${header})
      endif()
      string(REPLACE "." "\\." relative "${relative}")
      list(APPEND socket_headers "${relative}")
    endif()
  endforeach()
  list(JOIN socket_headers "|" socket_alternatives)
  set(kept "")
  foreach(src ${${list_var}})
    file(STRINGS ${src} transport REGEX "${transport_regex}" LIMIT_COUNT 1)
    if(NOT transport AND socket_alternatives)
      file(STRINGS ${src} transport REGEX "^#include \"(${socket_alternatives})\"" LIMIT_COUNT 1)
    endif()
    if(transport)
      continue()
    endif()
    # clang 14 cannot emit a coroutine frame with the undefined-behaviour checks and coverage
    # together ("cannot represent a difference across sections"); such files keep ASan only.
    file(STRINGS ${src} coroutine REGEX "co_(await|return|yield)" LIMIT_COUNT 1)
    if(coroutine)
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS -fno-sanitize=undefined)
    endif()
    list(APPEND kept ${src})
  endforeach()
  set(${list_var} ${kept} PARENT_SCOPE)
endfunction()

# korvane_library(NAME DIR [EXCLUDE regex] [DEPS targets...])
# One static library from every .cpp below DIR. A folder with no sources yet becomes an
# interface library, so the folders after it can already link to it.
function(korvane_library name dir)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(KORVANE_FUZZ)
    korvane_drop_socket_sources(sources)
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_compile_definitions(${name} PUBLIC KORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    target_compile_definitions(${name} INTERFACE KORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  endif()
endfunction()

# korvane_tests(NAME DIR DEPS...): one GoogleTest binary from every .cpp in DIR (recursively).
function(korvane_tests name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE korvane_test_support ${ARGN} GTest::gmock GTest::gtest_main)
  # The sources' folder reaches the tests as a compile definition; the build folder (where the
  # server and game binaries lie) as the one environment value. Each test carries its binary's
  # name as a label, so one folder's tests can be picked out (`ctest -L test_engine_sdl`).
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KORVANE_BUILD_DIR=${CMAKE_BINARY_DIR}" LABELS ${name})
endfunction()
