#!/bin/sh
# The sqlcipher shell's side of journal_banc: the same statements on copies
# of the same keyed files, in one transaction, timed by `.timer on`.
# usage: TARVIK_BANC_JOURNAL=<dir> bancs_moteur --benchmark_filter=journal... ; journal_shell.sh <dir>
set -eu
d=$1
cle="PRAGMA key = \"x'000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F'\";"
somme() { awk '/^Run Time/ { r += $4 } END { printf "%.1f ms\n", r * 1000 }'; }

cp "$d/non-scelle-10000.sqlite" "$d/shell-copie.sqlite"
printf '%s\nSELECT count(*) FROM sqlite_master;\n.timer on\n.read %s\n' "$cle" "$d/scellement.sql" |
  sqlcipher -batch "$d/shell-copie.sqlite" | { printf 'sealing 10,000 (shell): '; somme; }
rm -f "$d/shell-copie.sqlite"

printf '%s\nSELECT count(*) FROM sqlite_master;\n.output /dev/null\n.timer on\n.read %s\n' "$cle" "$d/verification.sql" |
  sqlcipher -batch "$d/scelle-100000.sqlite" 2>&1 | { printf 'verification reads 100,000 (shell): '; somme; }
