#!/usr/bin/python3
"""Writes the road network of the routing tests as an OSM XML extract, over
the test map's area (around 2.31-2.37 E, 48.845-48.872 N, where the map
page's test and the address packs place their streets). Made up for the
cases, standard library only, the same bytes at every run:

- "Avenue de la Paix" (48.870 N) and "Rue de Paris" (48.860 N), joined by
  "Rue Victor Hugo" (2.300 E), "Rue de la Paix" (2.331 E), "Rue du Docteur
  Paix" (2.345 E, closed to cars) and "Rue des Roses" (2.360 E, one way
  from north to south);
- the village of Bief (48.850 N) under Rue de Paris: on foot by "Sentier du
  Bief" (a footpath from 2.345 E), by car by the long "Route du Bief";
- the island village of Île Verte, reached from Bief only by a ferry line;
- house numbers 12 Avenue de la Paix and 10 Rue de la Paix, the address
  packs' own.

With --grille N it writes instead a grid of N by N blocks of 130 m from
the same corner (2.30 E, 48.84 N), every tenth street a main road: the
routing benchmark's larger network.

Usage: reseau_essai.py [--grille N] <output.osm>
"""
import sys
from xml.sax.saxutils import quoteattr

N, S, B, I = 48.870, 48.860, 48.850, 48.845

NOEUDS = {
    "n1": (2.300, N), "n2": (2.310, N), "n3": (2.331, N), "n4": (2.345, N), "n5": (2.360, N),
    "s1": (2.300, S), "s3": (2.331, S), "s4": (2.345, S), "s5": (2.360, S),
    "m3": (2.331, 48.865), "m4": (2.345, 48.865), "m5": (2.360, 48.865), "m1": (2.300, 48.865),
    "sb": (2.345, 48.855),
    "r1": (2.300, 48.855), "r2": (2.300, B), "r3": (2.320, B),
    "b1": (2.345, B), "b2": (2.355, B),
    "i1": (2.355, I), "i2": (2.365, I),
}

VOIES = [
    (["n1", "n2", "n3", "n4", "n5"], {"highway": "tertiary", "name": "Avenue de la Paix"}),
    (["s1", "s3", "s4", "s5"], {"highway": "tertiary", "name": "Rue de Paris"}),
    (["n1", "m1", "s1"], {"highway": "residential", "name": "Rue Victor Hugo"}),
    (["n3", "m3", "s3"], {"highway": "residential", "name": "Rue de la Paix"}),
    (["n4", "m4", "s4"], {"highway": "residential", "name": "Rue du Docteur Paix", "motor_vehicle": "no"}),
    (["n5", "m5", "s5"], {"highway": "residential", "name": "Rue des Roses", "oneway": "yes"}),
    (["s4", "sb", "b1"], {"highway": "footway", "name": "Sentier du Bief"}),
    (["s1", "r1", "r2", "r3", "b1"], {"highway": "unclassified", "name": "Route du Bief"}),
    (["b1", "b2"], {"highway": "residential", "name": "Grande Rue"}),
    (["b2", "i1"], {"route": "ferry", "name": "Bac de l'Île Verte", "foot": "yes", "bicycle": "yes",
                    "motor_vehicle": "yes", "duration": "00:10"}),
    (["i1", "i2"], {"highway": "residential", "name": "Chemin de l'Île"}),
]

LIEUX = [
    ((2.330, 48.866), {"place": "village", "name": "Essai"}),
    ((2.350, 48.851), {"place": "village", "name": "Bief"}),
    ((2.360, 48.846), {"place": "village", "name": "Île Verte"}),
    ((2.310, 48.8702), {"addr:housenumber": "12", "addr:street": "Avenue de la Paix"}),
    ((2.3312, 48.869), {"addr:housenumber": "10", "addr:street": "Rue de la Paix"}),
]


def etiquettes(tags, retrait):
    return "".join("%s<tag k=%s v=%s/>\n" % (retrait, quoteattr(k), quoteattr(v)) for k, v in sorted(tags.items()))


def grille(n):
    noeuds, voies = {}, []
    for i in range(n + 1):
        for j in range(n + 1):
            noeuds["g%d_%d" % (i, j)] = (2.30 + j * 0.00177, 48.84 + i * 0.00117)
    for i in range(n + 1):
        genre = "tertiary" if i % 10 == 0 else "residential"
        voies.append((["g%d_%d" % (i, j) for j in range(n + 1)], {"highway": genre, "name": "Rue %d" % i}))
        voies.append((["g%d_%d" % (j, i) for j in range(n + 1)], {"highway": genre, "name": "Avenue %d" % i}))
    return noeuds, voies, []


def main(sortie, noeuds=NOEUDS, voies=VOIES, lieux=LIEUX):
    ids = {nom: i + 1 for i, nom in enumerate(noeuds)}
    attributs = 'version="1" timestamp="2026-01-01T00:00:00Z" changeset="1"'
    lignes = ['<?xml version="1.0" encoding="UTF-8"?>\n', '<osm version="0.6" generator="tarvik-essai">\n']
    for nom, (lon, lat) in noeuds.items():
        lignes.append('  <node id="%d" %s lat="%.6f" lon="%.6f"/>\n' % (ids[nom], attributs, lat, lon))
    for i, ((lon, lat), tags) in enumerate(lieux):
        lignes.append('  <node id="%d" %s lat="%.6f" lon="%.6f">\n' % (len(noeuds) + 1000 + i, attributs, lat, lon))
        lignes.append(etiquettes(tags, "    ") + "  </node>\n")
    for i, (refs, tags) in enumerate(voies):
        lignes.append('  <way id="%d" %s>\n' % (100 + i, attributs))
        lignes.extend('    <nd ref="%d"/>\n' % ids[n] for n in refs)
        lignes.append(etiquettes(tags, "    ") + "  </way>\n")
    lignes.append("</osm>\n")
    with open(sortie, "w", encoding="utf-8") as f:
        f.writelines(lignes)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--grille":
        main(sys.argv[3], *grille(int(sys.argv[2])))
    elif len(sys.argv) == 2:
        main(sys.argv[1])
    else:
        sys.exit(__doc__)
