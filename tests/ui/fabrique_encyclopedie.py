#!/usr/bin/python3
"""Writes the encyclopaedia of the browser walk-through with libzim's own
writer (python3-libzim):

    fabrique_encyclopedie.py FILE [FILLERS]

A main page, three linked articles (one title with accents, reached by a
redirect too), and FILLERS articles of varied words in small clusters, so
that indexing the text takes long enough to be watched and stopped."""

import random
import sys

from libzim.writer import Compression, Creator, Hint

from article_zim import Article, page


ARTICLES = [
    ("Accueil", "Accueil", '<p>Bienvenue. Lire <a href="Epidemie">Épidémie</a>.</p>'),
    ("Epidemie", "Épidémie",
     '<p>Une épidémie se propage vite. Garder de l\'<a href="Eau_potable">eau potable</a> '
     'et écouter la <a href="Radio">radio</a>.</p>'),
    ("Eau_potable", "Eau potable",
     '<p>L\'eau potable se stocke à l\'abri de la lumière. Voir la <a href="Radio">radio</a>.</p>'),
    ("Radio", "Radio", "<p>Une radio à manivelle capte les consignes des autorités sans courant.</p>"),
]
MOTS = ("pluie vent rivière forêt chemin maison pierre feu sel pain lampe corde seau toile clou "
        "planche tuile grange verger moulin pont source colline vallée sentier prairie").split()


def main():
    fichier = sys.argv[1]
    remplissage = int(sys.argv[2]) if len(sys.argv) > 2 else 1500
    hasard = random.Random(7)
    with Creator(fichier).config_compression(Compression.zstd).config_clustersize(64 * 1024).config_indexing(False, "fra") as c:
        c.set_mainpath("Accueil")
        c.add_metadata("Title", "Encyclopédie d'essai")
        c.add_metadata("Description", "Quelques articles pour le parcours")
        c.add_metadata("Language", "fra")
        c.add_metadata("Date", "2026-01-15")
        for chemin, titre, corps in ARTICLES:
            c.add_item(Article(chemin, titre, page(titre, corps)))
        c.add_redirection("Epidemies", "Épidémies", "Epidemie", {Hint.FRONT_ARTICLE: True})
        for n in range(remplissage):
            texte = " ".join(hasard.choice(MOTS) + str(hasard.randrange(1000)) for _ in range(250))
            c.add_item(Article(f"Page_{n}", f"Page {n}", page(f"Page {n}", f"<p>{texte}</p>")))


main()
