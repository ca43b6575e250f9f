#!/usr/bin/python3
"""Reads cleaned articles back with another HTML5 parser (html5-parser):

    verifier_articles.py ARCHIVE FOLDER BASE

FOLDER holds liste.txt (one article path a line) and 0.html, 1.html, ... the
cleaned fragment of each. Each fragment is parsed in a div, as it is placed
into the interface; only the allowed elements and attributes may remain,
every a@href must begin "zim:" or "#article-" (a place in the article),
every id "article-", every src and cite BASE, and no text of a
script or style element of the original page (read with python3-libzim) may
appear. Prints one line per fault and "verifie N" at the end."""

import re
import sys

import html5_parser
from libzim.reader import Archive

HTML = "{http://www.w3.org/1999/xhtml}"
MATHML = "{http://www.w3.org/1998/Math/MathML}"
ELEMENTS = set("""a abbr acronym area article aside b bdi bdo blockquote br caption center cite code col colgroup
data dd del details dfn div dl dt em figcaption figure footer h1 h2 h3 h4 h5 h6 header hgroup hr i img ins kbd li
map mark math nav ol p pre q rp rt rtc ruby s samp section small span strike strong sub summary sup table tbody td
th thead time tr tt u ul var wbr""".split())
# tbody is added by the parser around table rows.
ATTRIBUTS = {"a": {"href", "hreflang"}, "bdo": {"dir"}, "blockquote": {"cite"},
             "col": {"align", "char", "charoff", "span"}, "colgroup": {"align", "char", "charoff", "span"},
             "del": {"cite", "datetime"}, "hr": {"align", "size", "width"},
             "img": {"align", "alt", "height", "src", "width"}, "ins": {"cite", "datetime"}, "ol": {"start"},
             "q": {"cite"}, "table": {"align", "char", "charoff", "summary"}, "tbody": {"align", "char", "charoff"},
             "td": {"align", "char", "charoff", "colspan", "headers", "rowspan"},
             "th": {"align", "char", "charoff", "colspan", "headers", "rowspan", "scope"},
             "thead": {"align", "char", "charoff"}, "tr": {"align", "char", "charoff"}}


# Script and style elements hold raw text that ends at the first closing
# tag of their name: a pattern finds them as a tokenizer would, and fast.
CACHES = re.compile(r"<(script|style)\b[^>]*>(.*?)</\1\s*>", re.S | re.I)


def textes_caches(octets):
    """The text of each script and style element of a whole page."""
    textes = (m.group(2).strip() for m in CACHES.finditer(octets.decode("utf-8", "replace")))
    return [t for t in textes if len(t) >= 12]


def main(archive, dossier, base):
    zim = Archive(archive)
    chemins = open(f"{dossier}/liste.txt", encoding="utf-8").read().splitlines()
    fautes = 0

    def faute(chemin, texte):
        nonlocal fautes
        fautes += 1
        print(f"{chemin}: {texte}")

    for i, chemin in enumerate(chemins):
        propre = open(f"{dossier}/{i}.html", encoding="utf-8").read()
        fragment = html5_parser.parse(propre, fragment_context="div", treebuilder="etree",
                                      namespace_elements=True, keep_doctype=False, sanitize_names=False)
        for e in fragment.iter():
            if not isinstance(e.tag, str) or e is fragment:
                continue
            if e.tag.startswith(HTML):
                nom = e.tag[len(HTML):]
            elif e.tag == MATHML + "math":
                nom = "math"
            else:
                faute(chemin, f"element {e.tag}")
                continue
            if nom not in ELEMENTS:
                faute(chemin, f"element {nom}")
            for attribut, valeur in e.attrib.items():
                if attribut not in {"id", "lang", "title"} | ATTRIBUTS.get(nom, set()):
                    faute(chemin, f"attribute {nom}@{attribut}")
                if attribut == "id" and not valeur.startswith("article-"):
                    faute(chemin, f"id {valeur}")
                if nom == "a" and attribut == "href" and not valeur.startswith(("zim:", "#article-")):
                    faute(chemin, f"href {valeur}")
                if attribut in ("src", "cite") and not valeur.startswith(base):
                    faute(chemin, f"{attribut} {valeur}")
        texte = "".join(fragment.itertext())
        original = bytes(zim.get_entry_by_path(chemin).get_item().content)
        for cache in textes_caches(original):
            if cache in texte:
                faute(chemin, f"script or style text left: {cache[:40]!r}")
    print(f"verifie {len(chemins)}")
    return 1 if fautes else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
