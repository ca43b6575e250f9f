#!/usr/bin/env bash
# Starts the real program twice on a virtual display, with its start-up log
# on: first on a fresh data root (and, while it runs, a second copy on the
# same root, which must refuse in words), then on the root the first run left (a
# vault, an encrypted household database, a member added in between, and
# the pid files of child servers of a run that "crashed"). Each time it
# checks the shared states and their order, the start-up threads, the files
# of the data folder, then closes the window as a user would and checks
# that the exit clean-up visited the services in their order, that the
# program ended cleanly and that none of its child processes is left, and
# that the web engine kept nothing in the user's home.
#
#   demarrage_test.sh <tarvik> <tarvik-commande> <fermer-fenetre>
set -euo pipefail
programme="$1" commande="$2" fermer="$3"
limite=90

if [ -z "${DISPLAY:-}" ]; then
  echo "demarrage_test: no display; run the tests under xvfb-run (scripts/tester does)" >&2
  exit 1
fi

# Its own session bus with an unlocked keyring kept under the test's folder,
# so that the vault's key made by the first run is there for the second. The
# home and its XDG folders are the test's too; the runtime folder lies outside it.
if [ -z "${DEMARRAGE_DANS_SESSION:-}" ]; then
  racine="$(mktemp -d)"
  trap 'rm -rf "$racine"' EXIT
  mkdir -p "$racine/maison" "$racine/execution"
  chmod 700 "$racine/execution"
  DEMARRAGE_DANS_SESSION=1 RACINE="$racine" HOME="$racine/maison" XDG_DATA_HOME="$racine/maison/.local/share" \
    XDG_CACHE_HOME="$racine/maison/.cache" XDG_CONFIG_HOME="$racine/maison/.config" \
    XDG_STATE_HOME="$racine/maison/.local/state" XDG_RUNTIME_DIR="$racine/execution" TMPDIR="$racine" \
    dbus-run-session -- bash "$0" "$@"
  exit $?
fi

printf essai | gnome-keyring-daemon --unlock --components=secrets >/dev/null
donnees="$RACINE/donnees"
export PELMUN_RACINE="$RACINE" TARVIK_JOURNAL_DEMARRAGE=1 ASAN_OPTIONS=detect_leaks=0

echouer() {
  echo "demarrage_test: $*" >&2
  [ -n "${journal:-}" ] && [ -f "$journal" ] && tail -n 60 "$journal" >&2
  exit 1
}

# The shared states, in their registration order: the plugins' set-up steps, then the start-up loading.
etats_attendus="Bluetooth EtatPluginCoffre Stockage Systeme EtatSupport EtatPartageCatalogue EtatMesure Chemins EtatAssistant EtatImport EtatItineraires Relief Localisation EtatDictee EtatVoixNaturelle EtatEcoute EtatWikipedia EtatParametres EtatPacks EtatAppareil Verrou Coffre EtatFoyer EtatCanalPrive EtatRadio PosteCarte PublicationCarte EtatPartage EtatLiaison ServicesObjetsLieu"
arrets_attendus="serveurs_modele dictee ecoute_radio partage station_radio suivi_position itineraires liaison_foyer fin"

lignes() { sed -n "s/^tarvik-demarrage [0-9]* $1 \([^ ]*\).*/\1/p" "$journal" | tr '\n' ' ' | sed 's/ $//'; }
# What lies in the home, less the keyring this test made there and the
# graphics driver's cache of compiled shaders, which every GL program shares.
dans_la_maison() {
  find "$HOME" -mindepth 1 -printf '%P\n' | grep -vx '\.local\|\.local/share\|\.cache' |
    grep -v '^\.local/share/keyrings\(/\|$\)\|^\.cache/mesa_shader_cache\(_db\)\?\(/\|$\)' | sort || true
}

# Starts the program, waits for the page's first answer, checks the states
# and threads, quits through the window and checks the exit.
lancer_et_quitter() {
  journal="$RACINE/journal-$1.txt"
  "$programme" >"$journal" 2>&1 &
  local pid=$!
  for _ in $(seq $((limite * 4))); do
    grep -q ' premiere-reponse$' "$journal" && break
    kill -0 "$pid" 2>/dev/null || echouer "run $1: the program ended before its first answer"
    sleep 0.25
  done
  grep -q ' premiere-reponse$' "$journal" || echouer "run $1: no command answered within ${limite}s"

  [ "$(lignes etat)" = "$etats_attendus" ] || echouer "run $1: states registered: $(lignes etat)"
  # The household database opens on its own thread, after the page's first answer at times.
  for _ in $(seq $((limite * 4))); do grep -q ' foyer ouvert$' "$journal" && break; sleep 0.25; done
  grep -q ' foyer ouvert$' "$journal" || echouer "run $1: the household database was not opened with the vault's key"
  for fil in "carte microSD" "support" "partage du catalogue" "mesure" "moteurs inactifs" "serveur des terminaux" "masquage de l'écran"; do
    grep -q "[0-9] fil $fil$" "$journal" || echouer "run $1: thread '$fil' not started"
  done
  # The storage check starts before the loading, the masking after it.
  local ordre
  ordre="$(grep -v ' fin fil ' "$journal" | grep -o ' fil carte microSD$\| fil support$\| etat EtatSupport$\| fil masquage.*$\| preparation-faite$' | tr -d ' ' | tr '\n' '|')"
  [ "$ordre" = "filcartemicroSD|filsupport|etatEtatSupport|filmasquagedel'écran|preparation-faite|" ] ||
    echouer "run $1: start-up order: $ordre"

  # A second start on the same root says so, brings up no window and ends.
  if [ "$1" = 1 ]; then
    local refus second=0
    refus="$(env -u TARVIK_JOURNAL_DEMARRAGE timeout "$limite" "$programme" 2>&1 >/dev/null)" || second=$?
    [ "$second" = 3 ] || echouer "run 1: a second start on the same root ended with status $second: $refus"
    grep -q "^Tarvik est déjà ouvert sur le dossier de données " <<<"$refus" ||
      echouer "run 1: the second start said: $refus"
    [ "$(xdotool search --onlyvisible --name '^Tarvik$' | wc -l)" = 1 ] || echouer "run 1: the second start opened a window"
  fi

  # Its children (the web view's processes) must not outlive it.
  enfants="$(pgrep -P "$pid" | tr '\n' ' ' || true)"
  [ -n "$enfants" ] || echouer "run $1: the program has no child process (no web view?)"

  local fenetre
  fenetre="$(xdotool search --onlyvisible --name '^Tarvik$' | head -n1)"
  [ -n "$fenetre" ] || echouer "run $1: no window titled Tarvik"
  "$fermer" "$fenetre"
  local statut=0
  for _ in $(seq $((limite * 4))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
  kill -0 "$pid" 2>/dev/null && { kill -9 "$pid"; echouer "run $1: still running ${limite}s after its window was closed"; }
  wait "$pid" || statut=$?
  [ "$statut" = 0 ] || echouer "run $1: exit status $statut"
  [ "$(lignes arret)" = "$arrets_attendus" ] || echouer "run $1: exit steps: $(lignes arret)"
  # A child may still be on its way out: give each a few seconds, and count
  # one whose state can no longer be read as gone.
  for e in $enfants; do
    local etat=""
    for _ in $(seq 20); do
      etat="$(awk '{print $3}' "/proc/$e/stat" 2>/dev/null || true)"
      [ -z "$etat" ] || [ "$etat" = Z ] && break
      sleep 0.25
    done
    if [ -n "$etat" ] && [ "$etat" != Z ]; then
      echouer "run $1: child process $e ($(cat "/proc/$e/comm" 2>/dev/null)) left running"
    fi
  done
  # The interface needs no web cache nor storage: nothing of the web engine stays in the home.
  local restes
  restes="$(dans_la_maison)"
  [ -z "$restes" ] || echouer "run $1: left in the user's home: $(tr '\n' ' ' <<<"$restes")"
  echo "run $1: states, threads, exit order and home checked"
}

aujourd_hui=$(( $(date +%s) / 86400 ))
champ() { "${TARVIK_PYTHON:-/usr/bin/python3}" -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$donnees/mesure.json" "$1"; }

# 1. A fresh data root.
lancer_et_quitter 1
for f in coffre.json foyer/foyer.sqlite mesure.json; do
  [ -e "$donnees/$f" ] || echouer "fresh root: $f was not created"
done
for f in appareil.json verrou.json parametres.json; do
  [ ! -e "$donnees/$f" ] || echouer "fresh root: $f was written at start-up"
done
[ "$(champ premier_jour)" = "$aujourd_hui" ] && [ "$(champ anterieur)" = False ] ||
  echouer "fresh root: mesure.json is $(cat "$donnees/mesure.json")"
head -c 16 "$donnees/foyer/foyer.sqlite" | grep -q "SQLite format 3" &&
  echouer "fresh root: the household database is not encrypted"

# 2. The same root, populated: a member, two pid files left by a run that
# did not end cleanly (one for a model server still running, one for a pid
# now held by an unrelated program) and an allocation profile.
env -u TARVIK_JOURNAL_DEMARRAGE "$commande" --racine "$RACINE" enregistrer_membre \
  '{"membre": {"prenom": "Inès", "categorie": "adulte", "traitements": "", "allergies": "", "notes": ""}}' >/dev/null
mkdir -p "$RACINE/outils" "$donnees/index/journaux"
cp "$(command -v sleep)" "$RACINE/outils/llama-server-essai"
cp "$(command -v sleep)" "$RACINE/outils/autre-programme"
bash -c '"$1" 300 & echo $! >"$2"' _ "$RACINE/outils/llama-server-essai" "$RACINE/serveur.pid"
bash -c '"$1" 300 & echo $! >"$2"' _ "$RACINE/outils/autre-programme" "$RACINE/autre.pid"
serveur=$(cat "$RACINE/serveur.pid") autre=$(cat "$RACINE/autre.pid")
printf '%s 999999999' "$serveur" >"$donnees/index/journaux/llama-chat.pid"
printf '%s 999999999' "$autre" >"$donnees/index/journaux/valhalla.pid"
premier_jour="$(champ premier_jour)"
# An allocation profile asking only for what this program can apply.
printf '{"titulaire": "Inès", "indicatif": " F4ABC ", "mode_dedie": true}' >"$donnees/dotation.json"
chmod 600 "$donnees/dotation.json"

lancer_et_quitter 2
vivant() { [ -e "/proc/$1" ] && [ "$(awk '{print $3}' "/proc/$1/stat")" != Z ]; }
vivant "$serveur" && echouer "populated root: the stale model server was not ended"
vivant "$autre" || echouer "populated root: an unrelated program was killed"
kill "$autre"
[ -z "$(ls -A "$donnees/index/journaux")" ] || echouer "populated root: stale pid files left: $(ls "$donnees/index/journaux")"
[ "$(champ premier_jour)" = "$premier_jour" ] || echouer "populated root: the first day changed"
[ ! -e "$donnees/dotation.json" ] || echouer "populated root: the allocation profile was not consumed"
"${TARVIK_PYTHON:-/usr/bin/python3}" - "$donnees/dotation-resultat.json" <<'FIN' || echouer "populated root: allocation result $(cat "$donnees/dotation-resultat.json")"
import json, os, stat, sys
r = json.load(open(sys.argv[1]))
assert r["termine"] and r["indicatif"] == "F4ABC" and r["erreurs"] == [] and r["mode_dedie"], r
assert stat.S_IMODE(os.stat(sys.argv[1]).st_mode) == 0o600
FIN
membres="$(env -u TARVIK_JOURNAL_DEMARRAGE "$commande" --racine "$RACINE" membres '{}')"
grep -q 'Inès' <<<"$membres" || echouer "populated root: the member is gone: $membres"
echo "demarrage_test: fresh and populated roots checked"
