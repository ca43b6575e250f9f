# Read by ctest before the tests run (a TEST_INCLUDE_FILES script, see
# tarvik_tests in tests/CMakeLists.txt): lists a GoogleTest program's cases
# and registers them as ctest tests, one per group of at most
# TARVIK_CAS_PAR_GROUPE cases, so that each group starts the program once.
# Starting a sanitizer-built test program costs 0.5 to 1 s of processor
# time; once per case, that was a third of the whole test run.
#
# A group is named after its suites ("A+B" for small suites side by side,
# "Suite/2" for the second group of a long one), so that ctest -R Suite still
# finds a suite, and runs with --gtest_filter naming its cases, so that a
# failure names its case in the output. Suites matching the serial pattern
# run alone (they listen on the program's own fixed ports).

set(TARVIK_CAS_PAR_GROUPE 20)

function(_tarvik_ecrire_groupe fichier nom programme dossier filtre delai serie environnement)
  file(APPEND "${fichier}"
    "add_test([==[${nom}]==] [==[${programme}]==] [==[--gtest_filter=${filtre}]==])\n"
    "set_tests_properties([==[${nom}]==] PROPERTIES WORKING_DIRECTORY [==[${dossier}]==] TIMEOUT ${delai}"
    " RUN_SERIAL ${serie} ENVIRONMENT [==[${environnement}]==]"
    # A filter that selects nothing must not pass as a success.
    " FAIL_REGULAR_EXPRESSION [==[Running 0 tests]==])\n")
endfunction()

# tarvik_groupes_gtest(<program> <folder> <cache file> <serial suite regex>
#                      <timeout> <serial timeout> <environment>)
# The timeouts are per case: a group gets its cases' sum.
function(tarvik_groupes_gtest programme dossier cache motif_serie delai delai_serie environnement)
  if(NOT EXISTS "${programme}")
    add_test([==[${programme}_NON_CONSTRUIT]==] "${programme}_NON_CONSTRUIT")
    return()
  endif()
  if(EXISTS "${cache}" AND NOT "${programme}" IS_NEWER_THAN "${cache}")
    include("${cache}")
    return()
  endif()

  execute_process(COMMAND "${programme}" --gtest_list_tests
    WORKING_DIRECTORY "${dossier}" TIMEOUT 60
    OUTPUT_VARIABLE liste RESULT_VARIABLE statut)
  if(NOT statut EQUAL 0)
    message(FATAL_ERROR "${programme} --gtest_list_tests failed (${statut}):\n${liste}")
  endif()

  file(WRITE "${cache}.provisoire" "")
  # The group being filled: its name, --gtest_filter and case count.
  set(nom "")
  set(filtre "")
  set(n 0)
  macro(_fermer serie par_cas)
    if(n GREATER 0)
      string(REGEX REPLACE ":$" "" filtre "${filtre}")
      math(EXPR total "${par_cas} * ${n}")
      _tarvik_ecrire_groupe("${cache}.provisoire" "${nom}" "${programme}" "${dossier}" "${filtre}"
                            ${total} ${serie} "${environnement}")
    endif()
    set(nom "")
    set(filtre "")
    set(n 0)
  endmacro()
  # Adds a suite's cases: small suites share a group (named "A+B+C"), a
  # long one is cut into groups of its own ("Suite/1", "Suite/2"...).
  macro(_ajouter_suite)
    list(LENGTH cas nombre)
    if(nombre GREATER 0)
      if(suite MATCHES "${motif_serie}")
        _fermer(FALSE ${delai})
        foreach(c IN LISTS cas)
          string(APPEND filtre "${suite}.${c}:")
        endforeach()
        set(nom "${suite}")
        set(n ${nombre})
        _fermer(TRUE ${delai_serie})
      else()
        math(EXPR ensemble "${n} + ${nombre}")
        if(ensemble GREATER TARVIK_CAS_PAR_GROUPE)
          _fermer(FALSE ${delai})
        endif()
        set(partie 1)
        foreach(c IN LISTS cas)
          if(n EQUAL TARVIK_CAS_PAR_GROUPE)
            _fermer(FALSE ${delai})
            math(EXPR partie "${partie} + 1")
          endif()
          if(n EQUAL 0 AND nombre GREATER TARVIK_CAS_PAR_GROUPE)
            set(nom "${suite}/${partie}")
          elseif(n EQUAL 0)
            set(nom "${suite}")
          elseif(NOT nom MATCHES "(^|\\+)${suite}$")
            string(APPEND nom "+${suite}")
          endif()
          string(APPEND filtre "${suite}.${c}:")
          math(EXPR n "${n} + 1")
        endforeach()
        if(nombre GREATER TARVIK_CAS_PAR_GROUPE)
          _fermer(FALSE ${delai})
        endif()
      endif()
    endif()
    set(cas "")
  endmacro()

  string(REPLACE "\n" ";" lignes "${liste}")
  set(suite "")
  set(cas "")
  foreach(ligne IN LISTS lignes)
    string(REGEX REPLACE " *#.*$" "" ligne "${ligne}")
    if(ligne MATCHES "^([^ ].*)\\.$")
      set(suivante "${CMAKE_MATCH_1}")
      _ajouter_suite()
      set(suite "${suivante}")
    elseif(ligne MATCHES "^  +([^ ]+)$")
      set(un_cas "${CMAKE_MATCH_1}")
      # Disabled cases stay out, as GoogleTest itself leaves them.
      if(NOT un_cas MATCHES "^DISABLED_" AND NOT suite MATCHES "^DISABLED_")
        list(APPEND cas "${un_cas}")
      endif()
    endif()
  endforeach()
  _ajouter_suite()
  _fermer(FALSE ${delai})
  file(RENAME "${cache}.provisoire" "${cache}")
  include("${cache}")
endfunction()
