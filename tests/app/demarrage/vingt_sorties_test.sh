#!/usr/bin/env bash
# Starts the real core (the test server, no window) twenty times on fresh
# data roots, with the sanitizers' leak check on, and stops it each time as
# the page's test kit does (its standard input closed, then the program's
# own exit order): every run must end within 20 s with status 0, and every
# thread its start-up log saw start must have ended before the process
# does (a "fin fil" for each "fil"). Odd runs stop as soon as the port is
# announced, while the start-up threads are still at work; even runs after
# a second.
#
#   vingt_sorties_test.sh <tarvik-serveur-essai>
set -euo pipefail
serveur="$1"
dossier="$(mktemp -d)"
garde=""
trap 'if [ -n "$garde" ]; then kill "$garde" 2>/dev/null || true; fi; rm -rf "$dossier"' EXIT
export ASAN_OPTIONS=detect_leaks=1 HOME="$dossier/maison" TMPDIR="$dossier" TARVIK_JOURNAL_DEMARRAGE=1

for run in $(seq 1 20); do
  ici="$dossier/$run"
  mkdir -p "$ici/racine" "$dossier/maison"
  mkfifo "$ici/entree"
  # Holds the server's standard input open until the stop.
  sleep 600 > "$ici/entree" &
  garde=$!
  "$serveur" --racine "$ici/racine" < "$ici/entree" > "$ici/sortie" 2> "$ici/erreurs" &
  pid=$!
  for _ in $(seq 1 300); do
    grep -q '^port [0-9]' "$ici/sortie" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^port [0-9]' "$ici/sortie"; then
    echo "run $run: the server did not start" >&2
    tail -20 "$ici/erreurs" >&2
    exit 1
  fi
  [ $((run % 2)) -eq 0 ] && sleep 1
  kill "$garde"
  wait "$garde" 2>/dev/null || true
  garde=""
  fini=""
  for _ in $(seq 1 200); do
    if ! kill -0 "$pid" 2>/dev/null; then fini=1; break; fi
    sleep 0.1
  done
  if [ -z "$fini" ]; then
    echo "run $run: no exit 20 s after the stop; its threads:" >&2
    ls /proc/"$pid"/task 2>/dev/null | while read -r t; do
      printf '  %s %s\n' "$t" "$(cat /proc/"$pid"/task/"$t"/comm 2>/dev/null)"
    done >&2
    kill -9 "$pid" 2>/dev/null || true
    exit 1
  fi
  statut=0
  wait "$pid" || statut=$?
  if [ "$statut" -ne 0 ]; then
    echo "run $run: exit status $statut" >&2
    tail -40 "$ici/erreurs" >&2
    exit 1
  fi
  # Every thread started has ended, the exit's order included.
  restants="$(sed -n 's/^tarvik-demarrage [0-9]* fil //p' "$ici/erreurs" | sort)"
  finis="$(sed -n 's/^tarvik-demarrage [0-9]* fin fil //p' "$ici/erreurs" | sort)"
  if [ "$restants" != "$finis" ]; then
    echo "run $run: threads still running at exit:" >&2
    comm -23 <(printf '%s\n' "$restants") <(printf '%s\n' "$finis") >&2
    exit 1
  fi
  grep -q ' arret fin$' "$ici/erreurs" || { echo "run $run: the exit clean-up did not run" >&2; exit 1; }
  rm -rf "$ici"
done
echo "20 starts and exits, none hung"
