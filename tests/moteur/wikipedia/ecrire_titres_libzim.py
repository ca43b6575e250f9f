#!/usr/bin/python3
"""Writes the ZIM archives of the title and full-text searches with libzim's
own writer (python3-libzim):

    ecrire_titres_libzim.py FOLDER [TITLES]

makes FOLDER/cas.zim (the titles that case, accents, ligatures, apostrophes
and underscores set apart, redirects, forty titles of one prefix, and short
French articles for the full-text search) and FOLDER/titres.zim (TITLES
generated titles, default 30000, with accents, ligatures, both apostrophes,
underscores and every case, one redirect in ten, with libzim's own title
and full-text indexes; none when TITLES is 0) and FOLDER/formes.zim (the 343 three-letter titles
of seven forms of "a", and 71 titles of one prefix whose byte order is not
their folded order). Prints one JSON line per archive: {"nom", "titres"}."""

import json
import os
import random
import sys

from libzim.writer import Compression, Creator, Hint, Item, StringProvider


class Article(Item):
    def __init__(self, chemin, titre, contenu):
        super().__init__()
        self.chemin, self.titre, self.contenu = chemin, titre, contenu

    def get_path(self):
        return self.chemin

    def get_title(self):
        return self.titre

    def get_mimetype(self):
        return "text/html"

    def get_contentprovider(self):
        return StringProvider(self.contenu)

    def get_hints(self):
        return {Hint.FRONT_ARTICLE: True}


def page(titre, corps):
    return f"<html><head><title>{titre}</title></head><body>{corps}</body></html>"


# path, title, body
CAS = [
    ("Ete_1", "Été", "<p>Saison chaude de l'année.</p>"),
    ("Ete_2", "été indien", "<p>Redoux de l'automne.</p>"),
    ("Ete_3", "ETE", "<p>Sigle.</p>"),
    ("Ete_4", "Eté (orthographe)", "<p>Graphie sans second accent.</p>"),
    ("Etna", "Etna", "<p>Volcan de Sicile.</p>"),
    ("Coeur_1", "Cœur", "<p>Organe qui pompe le sang.</p>"),
    ("Coeur_2", "Coeur d'Alene", "<p>Ville de l'Idaho.</p>"),
    ("Coq", "Coq", "<p>Oiseau de basse-cour.</p>"),
    ("Saint_Etienne_1", "Saint_Etienne", "<p>Ville de la Loire.</p>"),
    ("Saint_Etienne_2", "Saint Étienne", "<p>Premier martyr.</p>"),
    ("Saint_Malo", "Saint-Malo", "<p>Cité corsaire.</p>"),
    ("L_eau", "L’eau", "<p>L’eau potable se conserve à l'abri de la lumière.</p>"),
    ("Paris", "Paris", "<p>Capitale de la France.</p>"),
    ("Albert_Einstein", "Albert Einstein", "<p>Physicien.</p>"),
    ("Potabilite",  "Potabilité",
     "<p>Une eau est potable quand elle peut être bue sans danger.</p><p>Voir aussi l'eau de pluie.</p>"),
    ("Filtre", "Filtre", "<p>Un filtre retient les particules ; il ne rend pas l'eau potable à lui seul.</p>"),
    ("Citerne", "Citerne", "<p>Réserve d'eau.</p><p>Elle se nettoie chaque année.</p>"),
    ("Potager", "Potager", "<p>Le potager demande de l'arrosage.</p>"),
]


def cas(chemin):
    titres = []
    with Creator(chemin).config_compression(Compression.zstd).config_indexing(False, "fra") as c:
        c.set_mainpath("Paris")
        c.add_metadata("Title", "Cas")
        c.add_metadata("Language", "fra")
        for chemin_article, titre, corps in CAS:
            c.add_item(Article(chemin_article, titre, page(titre, corps)))
            titres.append(titre)
        for i in range(40):
            # Forty titles of one prefix in three spellings, for the cut at thirty.
            titre = ["Lac", "LAC", "lac"][i % 3] + f" {i:02d}"
            c.add_item(Article(f"Lac_{i:02d}", titre, page(titre, f"<p>Lac numéro {i}.</p>")))
            titres.append(titre)
        c.add_redirection("PARIS", "PARIS", "Paris", {Hint.FRONT_ARTICLE: True})
        c.add_redirection("ALBERT_EINSTEIN", "ALBERT EINSTEIN", "Albert_Einstein", {Hint.FRONT_ARTICLE: True})
        titres += ["PARIS", "ALBERT EINSTEIN"]
    return titres


SYLLABES = ["pa", "ri", "lo", "mé", "è", "ça", "ön", "ûr", "ta", "ï", "ét", "to", "sa", "int", "œu", "æ", "ß",
            "ne", "ñu", "ÿs", "ka", "ze", "oe", "ae", "ss", "bâ", "dî", "gô", "hu", "vé", "µ", "ø", "å", "ý"]
SEPARATEURS = [" ", " ", " ", "_", "’", "'", "-"]


def mot(hasard):
    texte = "".join(hasard.choice(SYLLABES) for _ in range(hasard.randint(1, 4)))
    forme = hasard.random()
    if forme < 0.55:
        return texte[:1].upper() + texte[1:]
    if forme < 0.7:
        return texte.upper()
    return texte


def titres(chemin, n):
    hasard = random.Random(65)
    vus = set()
    liste = []
    with Creator(chemin).config_compression(Compression.zstd).config_indexing(True, "fra") as c:
        c.set_mainpath("T00000")
        c.add_metadata("Title", "Titres")
        c.add_metadata("Language", "fra")
        while len(liste) < n:
            titre = mot(hasard)
            for _ in range(hasard.randint(0, 3)):
                titre += hasard.choice(SEPARATEURS) + mot(hasard)
            if titre in vus:
                continue
            vus.add(titre)
            i = len(liste)
            corps = f"<p>{titre} : article {i}.</p>"
            c.add_item(Article(f"T{i:05d}", titre, page(titre, corps)))
            liste.append(titre)
            if i % 10 == 0:
                renvoi = titre.upper() if i % 20 else titre.lower()
                c.add_redirection(f"R{i:05d}", renvoi, f"T{i:05d}", {Hint.FRONT_ARTICLE: True})
                liste.append(renvoi)
    return liste


def formes(chemin):
    liste = []
    a = "aAàÀâÂä"
    with Creator(chemin).config_compression(Compression.zstd).config_indexing(False, "fra") as c:
        c.set_mainpath("F000")
        for i, titre in enumerate(x + y + z for x in a for y in a for z in a):
            c.add_item(Article(f"F{i:03d}", titre, page(titre, "<p>forme</p>")))
            liste.append(titre)
        for titre in [f"LacB{i:02d}" for i in range(70)] + ["Laca"]:
            c.add_item(Article(titre, titre, page(titre, "<p>lac</p>")))
            liste.append(titre)
    return liste


if __name__ == "__main__":
    dossier = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 30000
    os.makedirs(dossier, exist_ok=True)
    for nom, ecrire in (("cas", cas), ("formes", formes), ("titres", lambda p: titres(p, n))):
        if nom == "titres" and n == 0:
            continue
        print(json.dumps({"nom": nom, "titres": len(ecrire(os.path.join(dossier, nom + ".zim")))}), flush=True)
