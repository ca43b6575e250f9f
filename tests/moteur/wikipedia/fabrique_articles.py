#!/usr/bin/python3
"""Writes the archives of the article and scheme tests:

    fabrique_articles.py FOLDER

FOLDER/encyclopedie.zim: content namespace "A" (version 6.0, by the
project's fixture writer, tests/moteur/zim/fabrique_zim.py), the page
A/Paris with every kind of link and markup the cleaning meets, the redirect
Lutèce, a main page that is a redirect, resources of every MIME type the
scheme serves or refuses, an entry whose MIME index lies past the list, a
page that is not UTF-8 and a deleted entry;
FOLDER/sans_accueil.zim: no main page at all;
FOLDER/moderne.zim: namespace "C", written by libzim (python3-libzim), whose
main page is the W/mainPage redirect libzim makes.
The bytes of each resource are in FOLDER/<name> (the last part of its path)."""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "zim"))
from fabrique_zim import Archive  # noqa: E402

from libzim.writer import Compression, Creator, Hint, Item, StringProvider  # noqa: E402

PARIS = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Paris</title>
<style>body { color: red }</style><script>alert("tête")</script></head>
<body class="mw-body"><h1 id="titre">Paris</h1>
<div class="infobox" style="float:right"><img src="../I/Tour.png" class="vignette" srcset="../I/Tour.png 2x"
 alt="Tour" width="48" height="48"><img src="../I/absente.png" alt="absente"></div>
<p>Voir <a href="Lyon" class="x">Lyon</a>, <a href="./Gare_de_Lyon#Histoire">la gare</a>,
<a href="#cite_note-1">[1]</a>, <a href="https://fr.wikipedia.org/wiki/Paris">en ligne</a>,
<a href="Aide:Sommaire">l'aide</a>, <a href="Cat%C3%A9gorie:Paris">la catégorie</a>,
<a href="../../Lyon">Lyon encore</a>.</p>
<!-- commentaire --><script>document.write("x")</script>
<section data-mw="1"><p onclick="x()">Fin <math><mi>x</mi></math></p></section>
<table><tfoot><tr><td>pied</td></tr></tfoot></table>
</body></html>"""


def encyclopedie(dossier):
    a = Archive(majeure=6, mineure=0, compression=5)
    a.contenu("Paris", PARIS, titre="Paris")
    a.contenu("Lyon", "<html><body><p>Lyon</p></body></html>", titre="Lyon")
    a.redirection("Lutece", "Paris", titre="Lutèce")
    a.redirection("Accueil", "Paris", titre="Accueil")
    a.principale = "Accueil"
    a.contenu("Octets", b"<p>caf\xe9 \xff fin</p>", titre="Octets")
    a.contenu("Tour.png", ressource(dossier, "Tour.png", png(3, 2)),
              titre="Tour Eiffel", mime="image/png", espace="I", groupe="ressources", devant=False)
    for nom, mime, octets in (("style.css", "text/css", b"p { margin: 0 }\n"),
                              ("logo.svg", "image/svg+xml",
                               b'<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>'),
                              ("police.woff2", "font/woff2", b"wOF2\x00\x01\x00\x00" + bytes(range(200, 256))),
                              ("app.js", "application/javascript", b"alert(1)"),
                              ("vieux.js", "text/javascript", b"alert(2)"),
                              ("page.html", "text/html; charset=utf-8", b"<p>page</p>")):
        a.contenu(nom, ressource(dossier, nom, octets), mime=mime, espace="I", groupe="ressources", devant=False)
    a.groupe("ressources", 1)
    a.redirection("Vers_image", "Tour.png", cible_espace="I", titre="Vers l'image")
    # A MIME index past the end of the list.
    a.entrees.append(dict(espace="I", chemin="hors_liste.bin", titre="", genre="contenu", mime=250,
                          donnees=ressource(dossier, "hors_liste.bin", b"\x00\x01hors"), groupe="ressources",
                          devant=False))
    a.autre("Supprime")
    with open(os.path.join(dossier, "encyclopedie.zim"), "wb") as f:
        f.write(a.octets())

    b = Archive(majeure=6, mineure=0, compression=5)
    b.contenu("Seul", "<p>seul</p>", titre="Seul")
    with open(os.path.join(dossier, "sans_accueil.zim"), "wb") as f:
        f.write(b.octets())


def png(largeur, hauteur):
    """A real PNG image (8-bit grey), so that a web view can decode it."""
    def morceau(genre, donnees):
        return struct.pack(">I", len(donnees)) + genre + donnees + struct.pack(">I", zlib.crc32(genre + donnees))
    lignes = b"".join(b"\0" + bytes((40 * (x + y)) % 256 for x in range(largeur)) for y in range(hauteur))
    return (b"\x89PNG\r\n\x1a\n" + morceau(b"IHDR", struct.pack(">IIBBBBB", largeur, hauteur, 8, 0, 0, 0, 0)) +
            morceau(b"IDAT", zlib.compress(lignes)) + morceau(b"IEND", b""))


def ressource(dossier, nom, octets):
    with open(os.path.join(dossier, nom), "wb") as f:
        f.write(octets)
    return octets


# (tests/moteur/zim/ecrire_libzim.py has the same item, but runs on import.)
class Article(Item):
    def __init__(self, chemin, titre, mime, contenu, devant):
        super().__init__()
        self.chemin, self.titre, self.mime, self.contenu, self.devant = chemin, titre, mime, contenu, devant

    def get_path(self):
        return self.chemin

    def get_title(self):
        return self.titre

    def get_mimetype(self):
        return self.mime

    def get_contentprovider(self):
        return StringProvider(self.contenu)

    def get_hints(self):
        return {Hint.FRONT_ARTICLE: self.devant}


def moderne(dossier):
    with Creator(os.path.join(dossier, "moderne.zim")).config_compression(Compression.zstd) as c:
        c.set_mainpath("Paris")
        c.add_metadata("Title", "Moderne")
        c.add_metadata("Language", "fra")
        c.add_item(Article("Paris", "Paris", "text/html",
                           '<html><body><p><a href="Lyon">Lyon</a> <img src="images/Tour.png" alt="t"> '
                           '<a href="../Lyon">haut</a></p></body></html>', True))
        c.add_item(Article("Lyon", "Lyon", "text/html", "<p>Lyon</p>", True))
        c.add_item(Article("images/Tour.png", "Tour", "image/png",
                           ressource(dossier, "moderne-Tour.png", b"\x89PNG\r\n\x1a\nmoderne"), False))
        c.add_redirection("Lutece", "Lutèce", "Paris", {Hint.FRONT_ARTICLE: True})


if __name__ == "__main__":
    os.makedirs(sys.argv[1], exist_ok=True)
    encyclopedie(sys.argv[1])
    moderne(sys.argv[1])
