# Language level, warnings, sanitizers, and the tools that shorten a build where they are installed.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_compile_options(-Wall -Wextra)

set(HUB_SANITIZERS "" CACHE STRING "Sanitizers to build with, as -fsanitize takes them")
if(HUB_SANITIZERS)
  add_compile_options(-fsanitize=${HUB_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${HUB_SANITIZERS})
endif()

# Builds the fuzz targets for libFuzzer (clang only) in place of the tests; every library gets the coverage hooks.
option(HUB_FUZZ "Build the fuzz targets for libFuzzer" OFF)
if(HUB_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_program(CCACHE ccache)
if(CCACHE)
  # These settings let ccache work with precompiled headers, and share its results between checkouts.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
          CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()

find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold)
endif()
