#!/usr/bin/python3
"""Writes the archives of the assistant's Wikipedia excerpts with libzim's
own writer (python3-libzim):

    ecrire_passages_libzim.py FOLDER

FOLDER/wikipedia_fr_essai_2024-03.zim: "Hypothermie" (lead, h2 and h3
sections, a level-3 "Références", a level-2 "Voir aussi" followed by an
appendix) and a redirect to it, the main page, a disambiguation page, an
image entry at an article's path, articles stating doses in the lead and
in a section, "Coup de chaleur" beside "Chaleur", "Engelure";
FOLDER/wikipedia_fr_medecine_2023-10.zim: "Grelottement";
FOLDER/wikipedia_en_essai_2024-01.zim: "Hypothermia" with h2/h3 headings.
Prints one JSON line per archive, read back with libzim's reader:
{"fichier", "entrees": {path: entry index}, "principale": main entry's path}."""

import json
import os
import sys

from libzim.reader import Archive
from libzim.writer import Compression, Creator, Hint, Item, StringProvider


class Article(Item):
    def __init__(self, chemin, titre, mime, contenu):
        super().__init__()
        self.chemin, self.titre, self.mime, self.contenu = chemin, titre, mime, contenu

    def get_path(self):
        return self.chemin

    def get_title(self):
        return self.titre

    def get_mimetype(self):
        return self.mime

    def get_contentprovider(self):
        return StringProvider(self.contenu)

    def get_hints(self):
        return {Hint.FRONT_ARTICLE: self.mime.startswith("text/html")}


def page(titre, corps):
    return f"<html><head><title>{titre}</title></head><body><h1>{titre}</h1>{corps}</body></html>"


HYPOTHERMIE = (
    "<p>L'hypothermie est une baisse de la température centrale du corps au-dessous de 35 °C, "
    "le plus souvent par exposition prolongée au froid.</p>"
    "<h2>Symptômes</h2><p>Les premiers signes de l'hypothermie sont une peau pâle et froide, "
    "une confusion et une grande fatigue de la victime.</p>"
    "<h3>Frissons</h3><p>Les frissons intenses apparaissent d'abord, puis disparaissent quand la "
    "température du corps continue de baisser.</p>"
    "<h2>Traitement</h2><p>Pour lutter contre l'hypothermie, on met la victime à l'abri du vent, "
    "on retire les vêtements mouillés et on la couvre.</p>"
    "<h3>Références</h3><p>Ouvrage de référence contre l'hypothermie cité ici pour mémoire, avec "
    "plusieurs pages sur le sujet.</p>"
    "<h2>Prévention</h2><p>La prévention de l'hypothermie passe par des vêtements secs en couches "
    "et par une alimentation suffisante en hiver.</p>"
    "<h2>Voir aussi</h2><p>Engelure, coup de chaleur et autres pages voisines de l'hypothermie dans "
    "cette encyclopédie hors ligne.</p>"
    "<h2>Annexe</h2><p>Annexe contre l'hypothermie contre l'hypothermie contre l'hypothermie, texte "
    "qui ne doit jamais sortir.</p>")

FRANCAIS = [
    ("Accueil", "Accueil", "text/html",
     page("Accueil", "<p>Bienvenue dans l'encyclopédie hors ligne de la maison : hypothermie, engelure, "
                     "chaleur et premiers secours.</p>")),
    ("Hypothermie", "Hypothermie", "text/html", page("Hypothermie", HYPOTHERMIE)),
    ("Froid", "Froid", "text/html",
     page("Froid", "<p>Le mot <b>froid</b> peut désigner :</p><ul><li>une température basse ;</li>"
                   "<li>une sensation du corps humain ;</li><li>un film.</li></ul>")),
    ("Couverture", "Couverture", "image/png", "\x89PNG\r\n\x1a\n image de couverture"),
    ("Paracétamol", "Paracétamol", "text/html",
     page("Paracétamol", "<p>Le paracétamol est un antalgique courant. Chez l'adulte, la prise usuelle "
                         "est de 500 mg toutes les six heures au plus.</p>"
                         "<h2>Effets</h2><p>Le paracétamol soulage la douleur et la fièvre ; à forte dose il "
                         "abîme le foie, surtout avec l'alcool.</p>")),
    ("Déshydratation", "Déshydratation", "text/html",
     page("Déshydratation", "<p>La déshydratation est une perte excessive d'eau du corps, fréquente lors "
                            "des fortes chaleurs et des maladies.</p>"
                            "<h2>Traitement</h2><p>Contre la déshydratation de l'enfant, on donne par exemple "
                            "5ml de soluté toutes les minutes.</p>"
                            "<h2>Prévention</h2><p>Boire souvent pendant les chaleurs prévient la "
                            "déshydratation des personnes âgées et des enfants.</p>")),
    ("Coup_de_chaleur", "Coup de chaleur", "text/html",
     page("Coup de chaleur", "<p>Le coup de chaleur est une hausse brutale de la température du corps lors "
                             "d'un effort ou d'une forte chaleur.</p>")),
    ("Chaleur", "Chaleur", "text/html",
     page("Chaleur", "<p>La chaleur est une forme d'énergie qui passe d'un corps chaud vers un corps plus "
                     "froid, par contact ou par rayonnement.</p>")),
    ("Éthanol", "Éthanol", "text/html",
     page("Éthanol", "<p>L'éthanol est l'alcool des boissons alcoolisées ; il sert aussi de combustible et "
                     "de désinfectant pour les plaies.</p>")),
    ("Engelure", "Engelure", "text/html",
     page("Engelure", "<p>Une engelure est une lésion de la peau due au froid ; elle accompagne parfois "
                      "l'hypothermie et le grelottement prolongé.</p>")),
]

MEDECINE = [
    ("Accueil", "Accueil", "text/html", page("Accueil", "<p>Bienvenue.</p>")),
    ("Grelottement", "Grelottement", "text/html",
     page("Grelottement", "<p>Le grelottement est une contraction involontaire des muscles qui produit de "
                          "la chaleur quand le corps a froid.</p>")),
]

ANGLAIS = [
    ("Main_Page", "Main Page", "text/html", page("Main Page", "<p>Welcome.</p>")),
    ("Hypothermia", "Hypothermia", "text/html",
     page("Hypothermia",
          "<p>Hypothermia is a drop of the body's core temperature below 35 °C, most often after a long "
          "exposure to cold.</p>"
          "<h2>Signs and symptoms</h2><p>Shivering and confusion are early signs; the skin of a person with "
          "hypothermia turns pale and cold.</p>"
          "<h3>Mild</h3><p>In mild hypothermia the person shivers strongly, breathes fast and may still walk "
          "and talk clearly.</p>"
          "<h2>Treatment</h2><p>Move the person out of the wind, remove wet clothes, warm the trunk first "
          "and never give 2 tablets of anything.</p>")),
]


def ecrire(chemin, langue, date, principale, articles, redirections=()):
    with Creator(chemin).config_compression(Compression.zstd) as c:
        c.set_mainpath(principale)
        c.add_metadata("Title", "Essai")
        c.add_metadata("Language", langue)
        c.add_metadata("Date", date)
        for chemin_article, titre, mime, contenu in articles:
            c.add_item(Article(chemin_article, titre, mime, contenu))
        for source, titre, cible in redirections:
            c.add_redirection(source, titre, cible, {Hint.FRONT_ARTICLE: True})
    a = Archive(chemin)
    entrees = {}
    for i in range(a.all_entry_count):
        e = a._get_entry_by_id(i)
        entrees[e.path] = e._index
    print(json.dumps({"fichier": os.path.basename(chemin), "entrees": entrees,
                      "principale": a.main_entry.get_redirect_entry().path if a.main_entry.is_redirect
                      else a.main_entry.path}), flush=True)


dossier = sys.argv[1]
os.makedirs(dossier, exist_ok=True)
ecrire(os.path.join(dossier, "wikipedia_fr_essai_2024-03.zim"), "fra", "2024-03-15", "Accueil", FRANCAIS,
       [("Hypothermie_accidentelle", "Hypothermie accidentelle", "Hypothermie")])
ecrire(os.path.join(dossier, "wikipedia_fr_medecine_2023-10.zim"), "fra", "2023-10-02", "Accueil", MEDECINE)
ecrire(os.path.join(dossier, "wikipedia_en_essai_2024-01.zim"), "eng", "2024-01-10", "Main_Page", ANGLAIS)
