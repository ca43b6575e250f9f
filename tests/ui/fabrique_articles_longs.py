#!/usr/bin/python3
"""Writes a small archive of articles shaped as an encyclopaedia's pages
are, with libzim's own writer (python3-libzim):

    fabrique_articles_longs.py FILE

An article that opens on its own title as a heading, holds a line of code
far wider than any window, a footnote whose call and note link to each
other, and a section reached from a contents list; and a main page."""

import sys

from libzim.writer import Compression, Creator

from article_zim import Article, page


LIGNE_CODE = "rtl_fm -f 162.550M -M fm -s 22050 " + " ".join(f"--option-{n}=valeur-{n}" for n in range(60))
REMPLISSAGE = "".join(
    f"<p>Paragraphe {n} : la radio à manivelle se recharge à la main et capte les grandes ondes "
    f"comme la modulation de fréquence, sans pile ni secteur.</p>" for n in range(40))
RADIO = (
    '<h1 class="titre-article">Radio à manivelle</h1>'
    '<ul class="sommaire"><li><a href="#Reglage">Réglage</a></li><li><a href="Radio_a_manivelle#Notes">Notes</a></li></ul>'
    '<p>Une radio à manivelle capte les consignes des autorités sans courant'
    '<sup id="cite_ref-1" class="reference"><a href="#cite_note-1">[1]</a></sup>.</p>'
    f"<pre>{LIGNE_CODE}</pre>"
    f"{REMPLISSAGE}"
    '<h2 id="Reglage">Réglage</h2><p>Tourner la manivelle une minute donne une demi-heure d’écoute.</p>'
    f"{REMPLISSAGE}"
    '<h2 id="Notes">Notes</h2>'
    '<ol class="references"><li id="cite_note-1"><a href="#cite_ref-1">↑</a> '
    "Guide de la sécurité civile, fiche « Kit d’urgence ».</li></ol>")


def main():
    with Creator(sys.argv[1]).config_compression(Compression.zstd).config_indexing(False, "fra") as c:
        c.set_mainpath("Accueil")
        c.add_metadata("Title", "Articles longs")
        c.add_metadata("Description", "Un article comme en ont les encyclopédies")
        c.add_metadata("Language", "fra")
        c.add_metadata("Date", "2026-02-01")
        c.add_item(Article("Accueil", "Accueil", page("Accueil", '<p>Lire <a href="Radio_a_manivelle">la radio</a>.</p>')))
        c.add_item(Article("Radio_a_manivelle", "Radio à manivelle", page("Radio à manivelle", RADIO)))


main()
