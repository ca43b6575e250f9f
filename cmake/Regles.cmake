# Build rules shared by every target of ours: warnings as errors, ccache,
# sanitizers for the test build.

find_program(TARVIK_CCACHE ccache)
if(TARVIK_CCACHE)
  # Precompiled headers only hit the cache with these sloppiness settings.
  set(lanceur env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${TARVIK_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${lanceur})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${lanceur})
endif()

if(TARVIK_FUZZ)
  # libFuzzer's coverage hooks everywhere; its main only in the fuzz targets.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARVIK_FUZZ needs clang (the fuzz preset uses clang-14)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TARVIK_SANITISEURS)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Applies the house rules to one of our targets.
function(tarvik_regles cible)
  target_compile_options(${cible} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers
    # g++ 12 reports std::string copies inlined at -O2 as out of bounds
    # (its known false positives); they stay warnings in optimised builds.
    $<$<AND:$<NOT:$<CONFIG:Debug>>,$<CXX_COMPILER_ID:GNU>>:-Wno-error=array-bounds -Wno-error=restrict -Wno-error=stringop-overflow
      -Wno-error=maybe-uninitialized>)
endfunction()
