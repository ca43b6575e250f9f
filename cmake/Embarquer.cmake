# tarvik_embarquer(<target> FONCTION <name> BASE <folder> [BROTLI] [HACHES] FICHIERS <file>...
#                  [DOSSIER <folder> DEPENDS <file>...])
# Compiles the files into <target> as byte arrays; the generated function
# tarvik::ressources::<name>() returns them, sorted by their path under BASE.
# DOSSIER adds every file under a folder that the build makes (names known
# only once it is built); DEPENDS names what marks that folder made.
# BROTLI stores them compressed; HACHES adds <name>_haches(), the
# 'sha256-...' policy sources of the .js and .mjs files.
function(tarvik_embarquer cible)
  cmake_parse_arguments(E "BROTLI;HACHES" "FONCTION;BASE;DOSSIER" "FICHIERS;DEPENDS" ${ARGN})
  set(sortie "${CMAKE_CURRENT_BINARY_DIR}/${E_FONCTION}.cpp")
  set(options)
  if(E_BROTLI)
    list(APPEND options --brotli)
  endif()
  if(E_HACHES)
    list(APPEND options --haches)
  endif()
  add_custom_command(
    OUTPUT "${sortie}"
    COMMAND tarvik_embarqueur ${options} "${sortie}" "${E_FONCTION}" "${E_BASE}" ${E_FICHIERS} ${E_DOSSIER}
    DEPENDS tarvik_embarqueur ${E_FICHIERS} ${E_DEPENDS}
    COMMENT "Embedding ${E_FONCTION}"
    VERBATIM)
  target_sources(${cible} PRIVATE "${sortie}")
  # Each generated file names its arrays alike: never two in one unity batch.
  set_source_files_properties("${sortie}" TARGET_DIRECTORY ${cible} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
