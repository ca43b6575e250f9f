#!/usr/bin/python3
"""Writes the hostile archives of the memory tests:

    fabrique_bombes.py FOLDER

FOLDER/bombe_zstd/donnees/wikipedia/bombe_zstd.zim and its XZ twin
bombe_xz: small files whose metadata and text clusters each decode to
512 MiB of one letter (an offset table of letters), and whose article
"Gros" lies in a cluster with a sound table announcing a body of 512 MiB;
FOLDER/creuse/donnees/wikipedia/creuse.zim: a 4 GiB sparse file whose
Description is a stored blob of 512 MiB.
Made with the project's fixture writer (tests/moteur/zim/fabrique_zim.py),
the zstd and xz commands; nothing of 512 MiB is ever held here."""

import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "moteur", "zim"))
from fabrique_zim import Archive, remplacer  # noqa: E402

MIO_512 = 512 << 20
COMPRESSEURS = {5: "zstd -q -c -1", 4: "xz -q -c -0 -T1"}


def compresse(code, tete, lettre, n):
    """tete then n times lettre, compressed by the command of `code`."""
    echappe = "".join("\\x%02x" % b for b in tete)
    commande = "{ printf '%s'; head -c %d /dev/zero | tr '\\0' '%s'; }" % (echappe, n, lettre)
    return subprocess.run(f"{commande} | {COMPRESSEURS[code]}", shell=True, executable="/bin/bash",
                          stdout=subprocess.PIPE, check=True).stdout


def remplacer_clusters(a, octets, nouveaux):
    """The archive with the stored data of some clusters replaced (number ->
    bytes after the information byte), the later pointers and the checksum
    position moved with them."""
    debuts = a.positions["clusters"] + [a.positions["somme"]]
    morceaux, decalage, pointeurs = [octets[:debuts[0]]], 0, []
    for i in range(len(debuts) - 1):
        pointeurs.append(debuts[i] + decalage)
        corps = octets[debuts[i]:debuts[i + 1]]
        if i in nouveaux:
            neuf = corps[:1] + nouveaux[i]
            decalage += len(neuf) - len(corps)
            corps = neuf
        morceaux.append(corps)
    sortie = b"".join(morceaux)
    for i, p in enumerate(pointeurs):
        sortie = remplacer(sortie, a.positions["pointeurs_clusters"] + 8 * i, struct.pack("<Q", p))
    sortie = remplacer(sortie, 72, struct.pack("<Q", len(sortie)))
    return sortie + b"\0" * 16


def dossier_archive(racine, nom):
    d = os.path.join(racine, nom, "donnees", "wikipedia")
    os.makedirs(d, exist_ok=True)
    return os.path.join(d, nom + ".zim")


def bombe(racine, nom, code):
    a = Archive(compression=code)
    a.groupe("meta", code)
    for cle, valeur in (("Title", "Bombe"), ("Description", "Une bombe"), ("Language", "fra"), ("Date", "2026-01-01")):
        a.contenu(cle, valeur, mime="text/plain", espace="M", groupe="meta")
    a.contenu("Accueil", "<p>Accueil</p>", titre="Accueil")
    a.contenu("Bombe", "<p>Bombe</p>", titre="Bombe")
    a.principale = "Accueil"
    a.groupe("gros", code)
    a.contenu("Gros", "g", titre="Gros", groupe="gros")
    octets = a.octets()
    n = a.positions["numeros"]
    lettres = compresse(code, b"", "x", MIO_512)
    # One blob, its table sound: [8, 8 + body].
    corps = MIO_512 - 8
    gros = compresse(code, struct.pack("<II", 8, 8 + corps), "y", corps)
    octets = remplacer_clusters(a, octets, {n["meta"]: lettres, n["texte"]: lettres, n["gros"]: gros})
    with open(dossier_archive(racine, nom), "wb") as f:
        f.write(octets)


def creuse(racine):
    a = Archive(compression=1)
    a.contenu("Title", "Creuse", mime="text/plain", espace="M")
    a.contenu("Language", "fra", mime="text/plain", espace="M")
    a.contenu("Accueil", "<p>Accueil</p>", titre="Accueil")
    a.principale = "Accueil"
    a.groupe("desc", 1)
    a.contenu("Description", "d", mime="text/plain", espace="M", groupe="desc")
    octets = a.octets()
    p = a.positions["clusters"][a.positions["numeros"]["desc"]]
    # The blob runs 512 MiB on into the sparse tail; no checksum position
    # inside it (0 lies before every cluster).
    octets = remplacer(octets, p + 1, struct.pack("<II", 8, 8 + MIO_512))
    octets = remplacer(octets, 72, struct.pack("<Q", 0))
    with open(dossier_archive(racine, "creuse"), "wb") as f:
        f.write(octets)
        f.truncate(4 << 30)


def main(racine):
    bombe(racine, "bombe_zstd", 5)
    bombe(racine, "bombe_xz", 4)
    creuse(racine)


if __name__ == "__main__":
    main(sys.argv[1])
