#!/usr/bin/python3
"""Writes FOLDER/ligatures.zim with libzim's own writer (python3-libzim):
short French articles whose words are written with a ligature (cœur, Œuvre,
Æsope, Straße) or without one where a ligature is usual (oeil), for the
full-text search's table of what finds what.

    ecrire_ligatures_libzim.py FOLDER"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ecrire_titres_libzim import Article, page  # noqa: E402
from libzim.writer import Compression, Creator  # noqa: E402

# path, title, body
ARTICLES = [
    ("Coeur", "Cœur", "<p>Le cœur pompe le sang.</p>"),
    ("Oeuf", "Œuf", "<p>Un œuf de poule se cuit dix minutes.</p>"),
    ("Oeuvre", "Peinture", "<p>L'ŒUVRE complète du peintre.</p>"),
    ("Soeur", "Famille", "<p>Ma sœur aînée habite Lyon.</p>"),
    ("Aesope", "Fabuliste", "<p>Les fables d'Æsope.</p>"),
    ("Caecum", "Intestin", "<p>Le cæcum prolonge l'intestin grêle.</p>"),
    ("Strasse", "Rue", "<p>Une Straße de Berlin.</p>"),
    ("Oeil", "Vue", "<p>L'oeil écrit sans ligature.</p>"),
    ("Poesie", "Poésie", "<p>La poésie lyrique.</p>"),
]

dossier = sys.argv[1]
os.makedirs(dossier, exist_ok=True)
with Creator(os.path.join(dossier, "ligatures.zim")).config_compression(Compression.zstd).config_indexing(
        False, "fra") as c:
    c.set_mainpath("Poesie")
    c.add_metadata("Title", "Ligatures")
    c.add_metadata("Language", "fra")
    for chemin, titre, corps in ARTICLES:
        c.add_item(Article(chemin, titre, page(titre, corps)))
