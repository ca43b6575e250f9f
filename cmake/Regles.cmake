# Build rules shared by every target of ours: warnings as errors, ccache,
# sanitizers for the test build.

find_program(TARVIK_CCACHE ccache)
if(TARVIK_CCACHE)
  # Paths under the tree are hashed relative to it and the compile folder is
  # not hashed, so a clone in another folder (CI's) finds what this one
  # built. Precompiled headers only hit with these sloppiness settings. The
  # two sanitizer builds fill more than ccache's default 5 GB.
  if(DEFINED ENV{CCACHE_MAXSIZE})
    set(taille_cache "$ENV{CCACHE_MAXSIZE}")
  else()
    set(taille_cache 20G)
  endif()
  set(lanceur env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=${taille_cache}
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${TARVIK_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${lanceur})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${lanceur})
endif()
# clang writes the build folder into a precompiled header, so a clone in
# another folder cannot reuse what ccache kept of a build that used one. The
# clang build therefore uses them only when there is nothing to reuse (no
# ccache, or an empty one: a fresh machine, where they save a fifth of the
# compile), decided once per build folder.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  if(NOT DEFINED TARVIK_ENTETES_PRECOMPILEES)
    set(rien_a_reprendre ON)
    if(TARVIK_CCACHE)
      execute_process(COMMAND ${TARVIK_CCACHE} --print-stats OUTPUT_VARIABLE stats ERROR_QUIET RESULT_VARIABLE r)
      if(NOT r EQUAL 0 OR NOT stats MATCHES "files_in_cache\t0\n")
        set(rien_a_reprendre OFF)
      endif()
    endif()
    set(TARVIK_ENTETES_PRECOMPILEES ${rien_a_reprendre} CACHE BOOL
      "Precompiled headers in the clang build (on when the compiler cache was empty at the first configure)")
  endif()
  if(NOT TARVIK_ENTETES_PRECOMPILEES)
    set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
  endif()
endif()
# mold links the large test programs in seconds where ld takes tens of them.
find_program(TARVIK_MOLD mold)
if(TARVIK_MOLD)
  add_link_options(-fuse-ld=mold)
endif()
# Debug information and __FILE__ name the tree as ".", whichever folder holds it.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)

if(TARVIK_FUZZ)
  # The test build also links the fuzz targets with libFuzzer: one clang build
  # for both, so no source is compiled twice.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARVIK_FUZZ needs clang (the tests preset uses clang-14)")
  endif()
endif()
if(TARVIK_SANITISEURS OR TARVIK_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Position-dependent test programs: a third smaller without the relocations
  # of every sanitizer table, which keeps the build folder within a few GB.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# Applies the house rules to one of our targets.
function(tarvik_regles cible)
  # The code the fuzz targets reach (all but the tests' own) counts the
  # edges it takes for libFuzzer; the test programs leave the counters be.
  # Edges only: tracing every comparison as well makes these libraries
  # compile 40 % slower, for short runs that start from real seeds.
  get_target_property(dossier ${cible} SOURCE_DIR)
  string(FIND "${dossier}/" "${PROJECT_SOURCE_DIR}/tests/" position_tests)
  if(TARVIK_FUZZ AND NOT position_tests EQUAL 0)
    target_compile_options(${cible} PRIVATE -fsanitize-coverage=inline-8bit-counters,pc-table)
  endif()
  target_compile_options(${cible} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers
    # g++ 12 reports std::string copies inlined at -O2 as out of bounds
    # (its known false positives); they stay warnings in optimised builds.
    $<$<AND:$<NOT:$<CONFIG:Debug>>,$<CXX_COMPILER_ID:GNU>>:-Wno-error=array-bounds -Wno-error=restrict -Wno-error=stringop-overflow
      -Wno-error=maybe-uninitialized>)
endfunction()

# tarvik_unite(<target> [HORS <file>...]): compiles the target's files eight
# to a unit, which parses the heavy headers and instantiates their templates
# once per unit instead of once per file. The files listed under HORS stay on
# their own: each defines, in an anonymous namespace or with a file-scope
# using-directive, a name that another file of the target defines too.
function(tarvik_unite cible)
  cmake_parse_arguments(U "" "" "HORS" ${ARGN})
  set_target_properties(${cible} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(U_HORS)
    set_source_files_properties(${U_HORS} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()
