#!/usr/bin/env bash
# A cleaned article in a real WebKitGTK web view: its image comes from the
# program's `wikipedia` scheme and decodes (3x2 pixels); the image that the
# archive does not hold stays empty (0x0).
#
#   article_webkit_test.sh <article-webkit> <fabrique_articles.py>
set -euo pipefail
outil="$1"
fabrique="$2"

if [ -z "${DISPLAY:-}" ]; then
  echo "article_webkit_test: no display; run the tests under xvfb-run (scripts/tester does)" >&2
  exit 1
fi
racine="$(mktemp -d)"
trap 'rm -rf "$racine"' EXIT
mkdir -p "$racine/maison"
"${TARVIK_PYTHON:-/usr/bin/python3}" "$fabrique" "$racine/donnees/wikipedia" >/dev/null

# Its own session bus with an unlocked keyring of its own: the vault's key
# goes to a real Secret Service, and no password prompt waits for an answer.
export OUTIL="$outil" RACINE="$racine"
sortie="$(HOME="$racine/maison" XDG_RUNTIME_DIR="$racine/maison" TMPDIR="$racine" ASAN_OPTIONS=detect_leaks=0 \
  dbus-run-session -- sh -c '
    printf essai | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec timeout 120 "$OUTIL" --racine "$RACINE" encyclopedie.zim A/Paris' 2>"$racine/erreurs.txt")" ||
  { cat "$racine/erreurs.txt" >&2; echo "article_webkit_test: the tool failed" >&2; exit 1; }
# The session's own services may print on the same output.
sortie="$(printf '%s\n' "$sortie" | grep -E '^(images|délai)' || printf '%s' "$sortie")"
if [ "$sortie" != "images 3x2 0x0" ]; then
  cat "$racine/erreurs.txt" >&2
  echo "article_webkit_test: expected 'images 3x2 0x0', got '$sortie'" >&2
  exit 1
fi
echo "$sortie"
