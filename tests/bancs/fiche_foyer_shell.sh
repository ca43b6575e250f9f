#!/bin/sh
# The peer of fiche_foyer_banc.cpp: the sqlcipher shell running, on the
# bench's household file, every SELECT one pass of the sheet's sections ran
# (with their bound values), rows written to /dev/null, three times, timed
# by `.timer on`; prints the real time of each pass. Run
# bancs_moteur --benchmark_filter=fiche first; give "assemblage" as the
# argument for the statements of the whole assembly.
set -eu
base=${TARVIK_BANC_FICHE:-/tmp/tarvik-banc-fiche.sqlite}
instructions="$base${1:+.$1}.sql"
printf '%s statements\n' "$(wc -l < "$instructions")"
for passe in 1 2 3; do
    { printf '.output /dev/null\n.timer on\n'; cat "$instructions"; } | sqlcipher "$base" 2>&1 |
        awk -v passe="$passe" '/^Run Time: real/ { s += $4 } END { printf "pass %d: %.1f ms\n", passe, s * 1000 }'
done
