#!/usr/bin/python3
"""Writes ZIM archives with libzim's own writer (python3-libzim) for the
archive listing and the full-text index:

    ecrire_index_libzim.py FOLDER [ARTICLES]

makes FOLDER/grand.zim (ARTICLES front HTML articles, default 3000, over
many small Zstandard clusters, with redirects, a stylesheet, a non-front
page, HTML with MIME parameters and an article that opens on its end
section) and three small archives for the listing's metadata rules:
sans_titre.zim (no Title, no Date), blanc_2023-11.zim (blank Title, svg
images only) and images.zim (svg and png). Prints one JSON line per
archive: {"nom", "devant": front HTML paths}."""

import json
import os
import sys

from libzim.writer import Compression, Creator, Hint, Item, StringProvider


class Article(Item):
    def __init__(self, chemin, titre, mime, contenu, devant=True):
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


def page(titre, corps):
    return f"<html><head><title>{titre}</title></head><body><h1>{titre}</h1>{corps}</body></html>"


def grand(chemin, n):
    devant = []
    with Creator(chemin).config_compression(Compression.zstd).config_clustersize(2048) as c:
        c.set_mainpath("Article_0000")
        c.add_metadata("Title", "Grand")
        c.add_metadata("Date", "2024-05-01")
        c.add_metadata("Language", "eng")
        for i in range(n):
            mime = "text/html; charset=utf-8" if i % 500 == 7 else "text/html"
            corps = f"<p>Sujet{i} commun et écologie numéro {i}.</p><p>Texte de remplissage {i * 7}.</p>"
            corps += "<h2>Voir aussi</h2><p>annexefantome</p>"
            c.add_item(Article(f"Article_{i:04d}", f"Article {i:04d}", mime, page(f"Article {i:04d}", corps)))
            devant.append(f"Article_{i:04d}")
        c.add_item(Article("Refs", "Références seules", "text/html", "<p>Références</p><p>cachemot</p>"))
        devant.append("Refs")
        c.add_item(Article("style.css", "", "text/css", "body{color:red} Sujet1"))
        c.add_item(Article("Cachee", "Cachée", "text/html", page("Cachée", "<p>pagecachee</p>"), False))
        c.add_redirection("Redir", "Redirection", "Article_0001", {Hint.FRONT_ARTICLE: True})
    return devant


def petite(chemin, metadonnees, images):
    with Creator(chemin).config_compression(Compression.zstd) as c:
        c.set_mainpath("Accueil")
        for cle, valeur in metadonnees.items():
            c.add_metadata(cle, valeur)
        c.add_item(Article("Accueil", "Accueil", "text/html", page("Accueil", "<p>bonjour</p>")))
        for i, mime in enumerate(images):
            c.add_item(Article(f"img{i}", "", mime, "<svg/>" if mime.endswith("xml") else "\x89PNG....", False))
    return ["Accueil"]


dossier = sys.argv[1]
n = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
os.makedirs(dossier, exist_ok=True)
archives = {
    "grand": lambda p: grand(p, n),
    "sans_titre": lambda p: petite(p, {"Language": "fra", "Description": "Sans titre"}, []),
    "blanc_2023-11": lambda p: petite(p, {"Title": "   ", "Language": "fra"}, ["image/svg+xml"]),
    "images": lambda p: petite(p, {"Title": "Images", "Date": "2022-01-15", "Language": "en", "Creator": "Essai",
                                   "Publisher": "Maison"}, ["image/svg+xml", "image/png"]),
}
for nom, ecrire in archives.items():
    devant = ecrire(os.path.join(dossier, nom + ".zim"))
    print(json.dumps({"nom": nom, "devant": devant}), flush=True)
