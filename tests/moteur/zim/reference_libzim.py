#!/usr/bin/python3
"""What libzim (python3-libzim) reads in a ZIM archive, as the reference the
reader is compared with:

    reference_libzim.py ARCHIVE

prints one JSON line per entry, in index order: {"index", "chemin" (with its
namespace and "/" in archives of the old namespace scheme), "titre", "genre"
("contenu" or "redirection"), "type_mime", "cible", "sha256"}, then a last
line {"articles": the front-article count, "ancien": true for the old scheme}."""

import hashlib
import json
import sys

from libzim.reader import Archive

a = Archive(sys.argv[1])
for i in range(a.all_entry_count):
    e = a._get_entry_by_id(i)
    ligne = {"index": i, "chemin": e.path, "titre": e.title}
    if e.is_redirect:
        ligne.update(genre="redirection", type_mime=None, cible=e.get_redirect_entry()._index, sha256=None)
    else:
        item = e.get_item()
        ligne.update(genre="contenu", type_mime=item.mimetype, cible=None,
                     sha256=hashlib.sha256(bytes(item.content)).hexdigest())
    print(json.dumps(ligne, ensure_ascii=False))
print(json.dumps({"articles": a.article_count, "ancien": not a.has_new_namespace_scheme}))
