#!/bin/sh
# The peer of carnet_banc.cpp: the sqlcipher shell reading the bench's
# logbook file with the listing's own query, rows written to /dev/null,
# timed by `.timer on`. Run bancs_moteur --benchmark_filter=carnet first.
set -eu
base=${TARVIK_BANC_CARNET:-/tmp/tarvik-banc-carnet.sqlite}
requete="SELECT id, le, categorie, texte, lat, lon, auteur, evenement_scenario, evenement_debut FROM carnet_de_bord ORDER BY le DESC, id DESC;"
printf 'SELECT count(*) FROM carnet_de_bord;\n.output /dev/null\n.timer on\n%s\n%s\n%s\n' \
    "$requete" "$requete" "$requete" | sqlcipher "$base"
