# Builds files into the program. The assembler copies the bytes, so even a large file takes no time to compile.

# embed_files(<target> <header> <function> <patterns> [<function> <patterns>]...)
#
# Defines each `std::string_view Embedded::<function>()` that <header> declares. It returns the files that match
# <patterns>, joined: those of one pattern in the order of their names. Patterns are separated by commas, and are
# absolute or start at the top of the project.
function(embed_files target header)
  set(code "#include \"${header}\"\n")
  set(all_files "")
  set(arguments ${ARGN})
  while(arguments)
    list(POP_FRONT arguments name patterns)
    string(REPLACE "," ";" patterns "${patterns}")
    set(files "")
    foreach(pattern IN LISTS patterns)
      cmake_path(ABSOLUTE_PATH pattern BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
      file(GLOB matches CONFIGURE_DEPENDS ${pattern})
      if(NOT matches)
        message(FATAL_ERROR "No file to embed matches ${pattern}")
      endif()
      list(APPEND files ${matches})
    endforeach()
    list(APPEND all_files ${files})
    list(TRANSFORM files REPLACE "(.+)" ".incbin \"\\1\"\n" OUTPUT_VARIABLE directives)
    list(JOIN directives "" directives)
    string(APPEND code "
asm(R\"(
.pushsection .rodata
k${name}Begin:
${directives}k${name}End:
.popsection
)\");
extern \"C\" [[gnu::visibility(\"hidden\")]] const char k${name}Begin[], k${name}End[];
std::string_view Embedded::${name}() { return {k${name}Begin, k${name}End}; }
")
  endwhile()

  set(source ${CMAKE_CURRENT_BINARY_DIR}/EmbeddedFiles.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "@code@" @ONLY)
  # The labels are local to this file's assembly, which link-time optimisation would split up.
  set_source_files_properties(${source} PROPERTIES
      OBJECT_DEPENDS "${all_files}" COMPILE_OPTIONS -fno-lto SKIP_PRECOMPILE_HEADERS ON)
  target_sources(${target} PRIVATE ${source})
endfunction()
