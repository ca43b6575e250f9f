#!/usr/bin/python3
"""Recomputes every sealed journal fingerprint of a household file, apart
from the program: the rows are read by the sqlcipher shell, the digests by
hashlib.

usage: empreintes_journal.py SQLCIPHER FICHIER [CLE_HEX]

Prints one line per sealed row, "appareil rang egale|differe", and exits 1
when any stored fingerprint differs from the recomputed one.
"""
import hashlib
import subprocess
import sys

ETIQUETTE = b"TARVIK-JOURNAL-1"
COLONNES = ["le_ms", "appareil", "auteur_nom", "sujet", "sujet_uid", "action", "avant", "apres"]


def champ(nom):
    # N for NULL, else T and the stored bytes in hex, so no byte is lost.
    return f"CASE WHEN {nom} IS NULL THEN 'N' ELSE 'T' || hex({nom}) END"


def lire(brut):
    return None if brut == "N" else bytes.fromhex(brut[1:])


def main():
    shell, fichier = sys.argv[1], sys.argv[2]
    script = ""
    if len(sys.argv) > 3:
        script += f"PRAGMA key = \"x'{sys.argv[3]}'\";\n"
    script += ".mode list\n.separator |\n"
    script += ("SELECT rang, " + ", ".join(champ(c) for c in COLONNES + ["empreinte"]) +
               " FROM journal WHERE rang IS NOT NULL ORDER BY appareil, rang;\n")
    sortie = subprocess.run([shell, "-batch", fichier], input=script.encode(), capture_output=True, check=True)
    lignes = [l for l in sortie.stdout.decode("ascii").splitlines() if l and l != "ok"]
    differences = 0
    appareil_courant, precedente = None, b""
    for ligne in lignes:
        rang, *valeurs = ligne.split("|")
        le_ms, appareil, auteur_nom, sujet, sujet_uid, action, avant, apres, empreinte = map(lire, valeurs)
        if appareil != appareil_courant:
            appareil_courant, precedente = appareil, b""
        parties = [ETIQUETTE, str(int(rang)).encode(), precedente, str(int(le_ms)).encode(),
                   str(int(appareil)).encode(), auteur_nom, sujet,
                   b"\x00" if sujet_uid is None else sujet_uid, action,
                   b"\x00" if avant is None else avant, b"\x00" if apres is None else apres]
        calculee = hashlib.sha256(b"\x1f".join(parties)).hexdigest().encode()
        egale = calculee == empreinte
        differences += not egale
        print(int(appareil), int(rang), "egale" if egale else "differe")
        precedente = empreinte if empreinte is not None else b""
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
