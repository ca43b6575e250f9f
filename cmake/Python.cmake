# TARVIK_PYTHON: the python3 the tests and benchmarks run. The checks lean on
# Debian's python3-* modules, which only Debian's interpreter imports; the
# first python3 on PATH may be another one (pyenv, a virtualenv), so the
# first one that imports them is kept.
include_guard(GLOBAL)

function(tarvik_python_debian resultat candidat)
  execute_process(COMMAND "${candidat}" -c "import cryptography, libzim, dbusmock, spake2, numpy"
    RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
  if(NOT code EQUAL 0)
    set(${resultat} FALSE PARENT_SCOPE)
  endif()
endfunction()

find_program(TARVIK_PYTHON NAMES python3 VALIDATOR tarvik_python_debian REQUIRED)
