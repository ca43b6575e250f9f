#!/usr/bin/python3
"""Writes ZIM archives with libzim's own writer (python3-libzim):

    ecrire_libzim.py FOLDER

makes FOLDER/libzim_zstd.zim (Zstandard text clusters, images stored) and
FOLDER/libzim_brut.zim (nothing compressed), both with small clusters,
redirects, a 600-byte title and metadata with blanks around, and prints
one JSON line per archive: {"nom", "devant": the paths of the front
articles}."""

import json
import os
import sys

from libzim.writer import Compression, Creator, Hint, Item, StringProvider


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


TITRES = ["Paris", "Élan", "zèbre", "Zoo", "apple", "Ångström", "straße", "Œuvre", "Lyon", "Marseille"]


def ecrire(chemin, compression):
    devant = []
    with Creator(chemin).config_compression(compression).config_clustersize(1024) as c:
        c.set_mainpath("Accueil")
        c.add_metadata("Title", "  Essai libzim \n")
        c.add_metadata("Language", "fra")
        c.add_metadata("Description", "\tArchive d'essai ")
        c.add_item(Article("Accueil", "Accueil", "text/html", "<h1>Accueil</h1>", True))
        devant.append("Accueil")
        for i, titre in enumerate(TITRES):
            chemin_article = f"A{i:02d}_" + titre.replace(" ", "_")
            texte = f"<h1>{titre}</h1>" + f"<p>{titre} {i}.</p>" * (40 * (i + 1))
            c.add_item(Article(chemin_article, titre, "text/html", texte, True))
            devant.append(chemin_article)
        c.add_item(Article("Long", "L" * 600, "text/html", "<p>titre long</p>", True))
        devant.append("Long")
        c.add_item(Article("Sans_titre", "", "text/html", "<p>sans titre</p>", True))
        devant.append("Sans_titre")
        for i in range(5):
            c.add_item(Article(f"images/{i}.png", "", "image/png", bytes([0x89, 0x50, 0x4E, 0x47, i]) * 300, False))
        c.add_item(Article("style.css", "", "text/css", "body{}" * 50, False))
        c.add_redirection("Lutece", "Lutèce", "A00_Paris", {Hint.FRONT_ARTICLE: True})
        devant.append("Lutece")
        c.add_redirection("Capitale", "", "Lutece", {Hint.FRONT_ARTICLE: False})
    return devant


dossier = sys.argv[1]
os.makedirs(dossier, exist_ok=True)
for nom, compression in (("libzim_zstd", Compression.zstd), ("libzim_brut", Compression.none)):
    devant = ecrire(os.path.join(dossier, nom + ".zim"), compression)
    print(json.dumps({"nom": nom, "devant": devant}), flush=True)
