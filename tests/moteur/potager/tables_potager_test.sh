#!/bin/sh
# The garden tables come out of their public data again, byte for byte.
# Usage: tables_potager_test.sh <project root>
set -eu
racine=$1
sortie=$(mktemp -d)
trap 'rm -rf "$sortie"' EXIT
"${TARVIK_PYTHON:-/usr/bin/python3}" "$racine/scripts/tables-potager" "$sortie"
for f in pepiniere-mesclun.json noaa-gel-zones.json zones-zip.txt; do
  cmp "$sortie/$f" "$racine/sources/potager/$f"
done
