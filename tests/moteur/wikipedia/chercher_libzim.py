#!/usr/bin/python3
"""Asks libzim (python3-libzim) the queries read from standard input, one a
line, on one archive:

    chercher_libzim.py ARCHIVE titres|texte [N]

titres: SuggestionSearcher (title suggestions); texte: Searcher (its
full-text index). Prints one JSON line per query: {"requete", "titres",
"chemins"} for at most N results (default 25), libzim's order."""

import json
import sys

from libzim.reader import Archive
from libzim.search import Query, Searcher
from libzim.suggestion import SuggestionSearcher

archive = Archive(sys.argv[1])
mode = sys.argv[2]
n = int(sys.argv[3]) if len(sys.argv) > 3 else 25
for ligne in sys.stdin:
    requete = ligne.rstrip("\n")
    if mode == "titres":
        chemins = list(SuggestionSearcher(archive).suggest(requete).getResults(0, n))
    else:
        chemins = list(Searcher(archive).search(Query().set_query(requete)).getResults(0, n))
    titres = [archive.get_entry_by_path(c).title for c in chemins]
    print(json.dumps({"requete": requete, "titres": titres, "chemins": chemins}, ensure_ascii=False), flush=True)
