#!/usr/bin/env bash
# Starts the real program on a virtual display with a fresh data root and
# checks that its page reached the core through the bridge: the page logs
# the command's JSON answer, which development builds print. Also checks
# the window's title, size and minimum size, and saves a screenshot.
#
#   fenetre_test.sh <program> <screenshot.png>
set -euo pipefail
programme="$1"
capture="$2"
limite=90

if [ -z "${DISPLAY:-}" ]; then
  echo "fenetre_test: no display; run the tests under xvfb-run (scripts/tester does)" >&2
  exit 1
fi

racine="$(mktemp -d)"
journal="$racine/journal.txt"
pid=""
finir() {
  if [ -n "$pid" ]; then kill -TERM -- "-$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$racine"
}
trap finir EXIT

# Its own session bus, so that no other running copy takes the call, with
# an unlocked keyring of its own: the vault's key goes to a real Secret
# Service, and no password prompt waits for an answer.
export PROGRAMME="$programme" RACINE="$racine"
PELMUN_RACINE="$racine" TMPDIR="$racine" ASAN_OPTIONS=detect_leaks=0 \
  setsid dbus-run-session -- sh -c '
    export HOME="$RACINE/maison" XDG_DATA_HOME="$RACINE/maison/share" XDG_RUNTIME_DIR="$RACINE/maison"
    mkdir -p "$HOME" && printf essai | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$PROGRAMME"' >"$journal" 2>&1 &
pid=$!

reponse=""
for _ in $(seq $((limite * 4))); do
  reponse="$(grep -o 'tarvik-\(reponse\|erreur\) .*' "$journal" | head -n1 || true)"
  [ -n "$reponse" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
if [[ "$reponse" != tarvik-reponse* ]]; then
  echo "fenetre_test: the page got no answer from the core within ${limite}s" >&2
  echo "${reponse:-(nothing)}" >&2
  cat "$journal" >&2
  exit 1
fi
echo "$reponse"
# The page asks the status, which names the data root given by PELMUN_RACINE;
# without the status command it asks the update state, which that root makes manual.
if ! grep -q "\"commande\":\"statut\".*\"racine\":\"$racine\"" <<<"$reponse" &&
   ! grep -q '"commande":"plugin:versions|etat".*"etat":"manuelle"' <<<"$reponse"; then
  echo "fenetre_test: unexpected answer" >&2
  exit 1
fi

fenetre="$(xdotool search --onlyvisible --name '^Tarvik$' | head -n1)"
if [ -z "$fenetre" ]; then
  echo "fenetre_test: no window titled Tarvik" >&2
  exit 1
fi
geometrie="$(xwininfo -id "$fenetre")"
largeur="$(awk '/Width:/ {print $2}' <<<"$geometrie")"
hauteur="$(awk '/Height:/ {print $2}' <<<"$geometrie")"
if [ "$largeur" != 1360 ] || [ "$hauteur" != 860 ]; then
  echo "fenetre_test: window is ${largeur}x${hauteur}, not 1360x860" >&2
  exit 1
fi
if ! xprop -id "$fenetre" WM_NORMAL_HINTS | grep -q 'minimum size: 1000 by 680'; then
  echo "fenetre_test: minimum size is not 1000 x 680" >&2
  xprop -id "$fenetre" WM_NORMAL_HINTS >&2
  exit 1
fi
# Let the page paint its answer before the picture.
sleep 1
import -window "$fenetre" "$capture"
echo "fenetre_test: screenshot in $capture"
