#!/usr/bin/env bash
# The shell with a setup hook slow enough for the web engine's page process
# to be up and waiting on the shell when the hook ends: the page must then
# commit in the time its load takes, not after the web engine's half-second
# wait for a first frame that the waiting page process cannot give.
#
#   vue_attente_test.sh <coquille-lente>
set -euo pipefail
harnais="$1"

if [ -z "${DISPLAY:-}" ]; then
  echo "vue_attente_test: no display; run the tests under xvfb-run (scripts/tester does)" >&2
  exit 1
fi
if [ -z "${VUE_DANS_SESSION:-}" ]; then
  racine="$(mktemp -d)"
  trap 'rm -rf "$racine"' EXIT
  mkdir -p "$racine/maison"
  VUE_DANS_SESSION=1 RACINE="$racine" HOME="$racine/maison" XDG_RUNTIME_DIR="$racine" TMPDIR="$racine" \
    dbus-run-session -- bash "$0" "$@"
  exit $?
fi

journal="$RACINE/journal.txt"
instant() { awk -v etape="$1" '$1 == "tarvik-demarrage" && $3 == etape { print $2; exit }' "$journal"; }
# The half-second wait is there on every run; a loaded machine slows some
# runs only. Two runs under the bound, out of at most five, pass.
rapides=0
for essai in 1 2 3 4 5; do
  TARVIK_JOURNAL_DEMARRAGE=1 ASAN_OPTIONS=detect_leaks=0 timeout 60 "$harnais" 1500 >"$journal" 2>&1 ||
    { cat "$journal" >&2; echo "vue_attente_test: run $essai: the shell did not end on the page's first command" >&2; exit 1; }
  fin="$(instant preparation-faite)" page="$(instant page-engagee)"
  [ -n "$fin" ] && [ -n "$page" ] || { cat "$journal" >&2; echo "vue_attente_test: run $essai: steps missing" >&2; exit 1; }
  echo "run $essai: page committed $((page - fin)) ms after the setup hook"
  [ $((page - fin)) -lt 450 ] && rapides=$((rapides + 1))
  [ "$rapides" -lt 2 ] || exit 0
done
echo "vue_attente_test: fewer than two of $essai runs committed the page within 450 ms of the setup hook" >&2
exit 1
