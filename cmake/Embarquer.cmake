# tarvik_embarquer(<target> FONCTION <name> BASE <folder> FICHIERS <file>...)
# Compiles the files into <target> as byte arrays; the generated function
# tarvik::ressources::<name>() returns them, sorted by their path under BASE.
function(tarvik_embarquer cible)
  cmake_parse_arguments(E "" "FONCTION;BASE" "FICHIERS" ${ARGN})
  set(sortie "${CMAKE_CURRENT_BINARY_DIR}/${E_FONCTION}.cpp")
  add_custom_command(
    OUTPUT "${sortie}"
    COMMAND tarvik_embarqueur "${sortie}" "${E_FONCTION}" "${E_BASE}" ${E_FICHIERS}
    DEPENDS tarvik_embarqueur ${E_FICHIERS}
    COMMENT "Embedding ${E_FONCTION}"
    VERBATIM)
  target_sources(${cible} PRIVATE "${sortie}")
endfunction()
