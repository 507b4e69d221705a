# The source tree is the list of sources: a file belongs to the target of its folder.

# Adds the sources in the current folder and below it to a target.
function(add_folder_sources target)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  target_sources(${target} PRIVATE ${sources})
endfunction()

# Makes a static library that shares the precompiled standard headers.
function(add_project_library target)
  add_library(${target} STATIC ${CMAKE_BINARY_DIR}/empty.cpp)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_precompile_headers(${target} REUSE_FROM standard_headers)
endfunction()

# Makes a static library of the current folder. Further arguments are the libraries that it uses.
function(add_folder_library target)
  add_project_library(${target})
  add_folder_sources(${target})
  target_link_libraries(${target} PUBLIC ${ARGN})
endfunction()

# Makes a target whose only job is to hold a precompiled header for others to reuse.
function(add_precompiled_headers target)
  add_library(${target} OBJECT ${CMAKE_BINARY_DIR}/empty.cpp)
  target_precompile_headers(${target} PRIVATE ${ARGN})
endfunction()

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/empty.cpp CONTENT "")

set(STANDARD_HEADERS
    <algorithm> <array> <chrono> <cmath> <cstdint> <cstring> <deque> <functional> <limits> <map> <memory> <optional>
    <set> <source_location> <span> <string> <string_view> <tuple> <unordered_map> <utility> <variant> <vector>)
add_precompiled_headers(standard_headers ${STANDARD_HEADERS})
