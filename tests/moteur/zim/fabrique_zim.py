#!/usr/bin/python3
"""Writes the ZIM archives that no Debian writer makes: versions 5 and 6.0
(namespace "A"), XZ clusters, 8-byte offsets, compression codes 2, 3 and 6,
Zstandard clusters of several frames with trailing bytes, long redirect
chains, and damaged headers, lists, entries and clusters.

    fabrique_zim.py FOLDER

writes every case as FOLDER/<name>.zim and prints one JSON line per case:
{"nom": name, "valide": true|false}. Valid ones are well-formed archives
(libzim reads them, zimcheck -I passes); the others are damaged on purpose.
Only the standard library and the zstd command are used."""

import hashlib
import json
import lzma
import os
import struct
import subprocess
import sys

MAGIQUE = 0x044D495A


def zstd(octets, niveau=3):
    return subprocess.run(["zstd", "-q", "-c", f"-{niveau}"], input=octets, stdout=subprocess.PIPE,
                          check=True).stdout


class Archive:
    def __init__(self, majeure=6, mineure=1, compression=5, larges=False):
        self.majeure, self.mineure = majeure, mineure
        self.groupes = {"texte": dict(code=compression, larges=larges), "listes": dict(code=1, larges=False)}
        self.entrees = []
        self.mimes = ["text/html", "text/plain", "application/octet-stream+zimlisting"]
        self.principale = None
        self.listes = True  # X/listing/titleOrdered/v0 and v1
        self.liste_entete = True
        self.groupe_v1 = "listes"
        self.espace = "C" if majeure == 6 and mineure >= 1 else "A"
        self.positions = {}

    def groupe(self, nom, code, larges=False, trames=1, reste=b"", inverser=False):
        self.groupes[nom] = dict(code=code, larges=larges, trames=trames, reste=reste, inverser=inverser)

    def contenu(self, chemin, donnees, titre="", mime="text/html", espace=None, groupe="texte", devant=True):
        if isinstance(donnees, str):
            donnees = donnees.encode()
        if mime not in self.mimes:
            self.mimes.append(mime)
        self.entrees.append(dict(espace=espace or self.espace, chemin=chemin, titre=titre, genre="contenu",
                                 mime=self.mimes.index(mime), donnees=donnees, groupe=groupe, devant=devant))

    def redirection(self, chemin, cible, titre="", espace=None, cible_espace=None, devant=True):
        self.entrees.append(dict(espace=espace or self.espace, chemin=chemin, titre=titre, genre="redirection",
                                 cible=(cible_espace or self.espace, cible), devant=devant))

    def autre(self, chemin, espace=None, mime=0xFFFE):
        self.entrees.append(dict(espace=espace or self.espace, chemin=chemin, titre="", genre="autre", mime=mime,
                                 devant=False))

    def octets(self):
        cle = lambda e: (e["espace"].encode(), e["chemin"].encode())
        titre = lambda e: (e["espace"].encode(), (e["titre"] or e["chemin"]).encode())
        entrees = [e for e in self.entrees if e["espace"] != "X" or not e["chemin"].startswith("listing/")]
        if self.listes:
            # Listings hold indexes: their size is known before the order is.
            devant = [e for e in entrees if e["espace"] == self.espace and e["devant"]]
            n = len(entrees) + 2
            entrees += [dict(espace="X", chemin="listing/titleOrdered/v0", titre="", genre="contenu", mime=2,
                             donnees=b"\0" * 4 * n, groupe="listes", devant=False),
                        dict(espace="X", chemin="listing/titleOrdered/v1", titre="", genre="contenu", mime=2,
                             donnees=b"\0" * 4 * len(devant), groupe=self.groupe_v1, devant=False)]
        entrees.sort(key=cle)
        index = {cle(e): i for i, e in enumerate(entrees)}
        par_titre = sorted(range(len(entrees)), key=lambda i: titre(entrees[i]))
        for e in entrees:
            if e["chemin"] == "listing/titleOrdered/v0":
                e["donnees"] = b"".join(struct.pack("<I", i) for i in par_titre)
            elif e["chemin"] == "listing/titleOrdered/v1":
                choisis = [i for i in par_titre if entrees[i]["espace"] == self.espace and entrees[i]["devant"]]
                e["donnees"] = b"".join(struct.pack("<I", i) for i in choisis)

        # Clusters: one per group that holds content, in group order.
        clusters, numeros = [], {}
        for nom, g in self.groupes.items():
            blobs = [e for e in entrees if e["genre"] == "contenu" and e["groupe"] == nom]
            if not blobs:
                continue
            numeros[nom] = len(clusters)
            for b, e in enumerate(blobs):
                e["cluster"], e["blob"] = len(clusters), b
            clusters.append(self.cluster(g, [e["donnees"] for e in blobs]))

        repertoire = []
        for e in entrees:
            d = struct.pack("<HBcI", e.get("mime", 0xFFFF) if e["genre"] != "redirection" else 0xFFFF, 0,
                            e["espace"].encode(), 0)
            if e["genre"] == "contenu":
                d += struct.pack("<II", e["cluster"], e["blob"])
            elif e["genre"] == "redirection":
                d += struct.pack("<I", index[(e["cible"][0].encode(), e["cible"][1].encode())])
            d += e["chemin"].encode() + b"\0" + e["titre"].encode() + b"\0"
            repertoire.append(d)

        mimes = b"".join(m.encode() + b"\0" for m in self.mimes) + b"\0"
        n, c = len(entrees), len(clusters)
        p_mimes = 80
        p_chemins = p_mimes + len(mimes)
        p_titres = p_chemins + 8 * n
        p_rep = p_titres + 4 * n
        positions_rep = []
        p = p_rep
        for d in repertoire:
            positions_rep.append(p)
            p += len(d)
        p_clusters = p
        p = p_clusters + 8 * c
        positions_clusters = []
        for corps in clusters:
            positions_clusters.append(p)
            p += len(corps)
        p_somme = p
        principale = 0xFFFFFFFF if self.principale is None else index[(self.espace.encode(), self.principale.encode())]
        entete = struct.pack("<IHH16sIIQQQQIIQ", MAGIQUE, self.majeure, self.mineure, b"tarvik-essai-zim", n, c,
                             p_chemins, p_titres if self.liste_entete else 0, p_clusters, p_mimes, principale,
                             0xFFFFFFFF, p_somme)
        corps = (entete + mimes + b"".join(struct.pack("<Q", x) for x in positions_rep) +
                 b"".join(struct.pack("<I", i) for i in par_titre) + b"".join(repertoire) +
                 b"".join(struct.pack("<Q", x) for x in positions_clusters) + b"".join(clusters))
        self.positions = dict(mimes=p_mimes, chemins=p_chemins, titres=p_titres, repertoire=positions_rep,
                              clusters=positions_clusters, pointeurs_clusters=p_clusters, somme=p_somme,
                              index=index, numeros=numeros)
        return corps + hashlib.md5(corps).digest()

    @staticmethod
    def cluster(g, blobs):
        w = 8 if g["larges"] else 4
        f = "<Q" if w == 8 else "<I"
        decalages, d = [], w * (len(blobs) + 1)
        for b in blobs:
            decalages.append(d)
            d += len(b)
        decalages.append(d)
        if g.get("inverser"):
            decalages[1] = 0
        donnees = b"".join(struct.pack(f, x) for x in decalages) + b"".join(blobs)
        code = g["code"]
        if code == 4:
            stocke = lzma.compress(donnees, format=lzma.FORMAT_XZ, check=lzma.CHECK_CRC64)
        elif code == 5:
            trames = g.get("trames", 1)
            morceau = -(-len(donnees) // trames)
            stocke = b"".join(zstd(donnees[i:i + morceau]) for i in range(0, len(donnees), morceau))
            stocke += g.get("reste", b"")
        else:
            stocke = donnees  # 0/1 stored, or a refused code over plain bytes
        return bytes([code | (0x10 if g["larges"] else 0)]) + stocke


def base(a, n=3):
    """Metadata, a main page and a few articles."""
    a.contenu("Title", "  Essai\n ", mime="text/plain", espace="M")
    a.contenu("Language", "fra", mime="text/plain", espace="M")
    a.contenu("Accueil", "<p>Accueil</p>", titre="Accueil")
    a.principale = "Accueil"
    for i in range(n):
        a.contenu(f"Article_{i}", f"<p>article {i}</p>" * (i + 1), titre=f"Article {i}")
    a.contenu("image.png", b"\x89PNG\r\n\x1a\n" + bytes(range(256)), mime="image/png", devant=False)
    return a


def ecrire(dossier, nom, octets, valide):
    with open(os.path.join(dossier, nom + ".zim"), "wb") as f:
        f.write(octets)
    print(json.dumps({"nom": nom, "valide": valide}), flush=True)


def remplacer(octets, position, morceau):
    return octets[:position] + morceau + octets[position + len(morceau):]


def main(dossier):
    os.makedirs(dossier, exist_ok=True)

    # Valid archives of every version, compression and offset width.
    for nom, args in [("v5_xz", dict(majeure=5, mineure=0, compression=4)),
                      ("v60_zstd_larges", dict(majeure=6, mineure=0, compression=5, larges=True)),
                      ("v61_xz_larges", dict(majeure=6, mineure=1, compression=4, larges=True)),
                      ("v61_brut", dict(majeure=6, mineure=1, compression=1))]:
        ecrire(dossier, nom, base(Archive(**args)).octets(), True)

    # Two Zstandard frames and bytes after them that are not a frame.
    a = base(Archive())
    a.groupe("texte", 5, trames=2, reste=b"pas une trame")
    ecrire(dossier, "zstd_deux_trames", a.octets(), True)

    # Redirect chains of 15 and 16 links.
    a = base(Archive())
    for longueur in (15, 16):
        for i in range(longueur):
            suivant = f"R{longueur}_{i + 1:02d}" if i + 1 < longueur else "Article_0"
            a.redirection(f"R{longueur}_{i:02d}", suivant, devant=False)
    ecrire(dossier, "redirections", a.octets(), True)

    # The MIME list crosses the first 4,096 bytes; a 600-byte title.
    a = base(Archive())
    for i in range(60):
        a.contenu(f"m{i:02d}", "x", mime=f"application/x-essai-{i:02d}-" + "m" * 60, devant=False)
    a.contenu("Long", "<p>long</p>", titre="T" * 600)
    ecrire(dossier, "mimes_longs", a.octets(), True)

    # Listings in a compressed cluster: the header title list serves.
    a = base(Archive())
    a.groupes["listes"] = dict(code=5, larges=False)
    ecrire(dossier, "listes_compressees", a.octets(), True)
    # libzim 8 wants a header title list: this one only we read.
    a.liste_entete = False
    ecrire(dossier, "sans_liste", a.octets(), False)

    # v1 unusable (compressed), v0 usable: only its content slice counts.
    a = base(Archive())
    a.groupe("v1", 5)
    a.groupe_v1 = "v1"
    octets = a.octets()
    ecrire(dossier, "sans_v1", octets, True)

    # A cluster with no blobs and one with an empty blob, stored and compressed.
    for code, nom in ((1, "vides_brut"), (5, "vides_zstd")):
        a = base(Archive(compression=code))
        a.contenu("Vide", b"", devant=False)
        ecrire(dossier, nom, a.octets(), True)

    # Compression codes the reader refuses, and broken compressed data.
    for code in (2, 3, 6, 15):
        a = base(Archive(compression=1))
        a.groupe("autre", code)
        a.contenu("Refuse", "x", groupe="autre", devant=False)
        ecrire(dossier, f"code_{code}", a.octets(), False)
    for code, nom in ((4, "xz_abime"), (5, "zstd_abime")):
        a = base(Archive(compression=code))
        octets = a.octets()
        p = a.positions["clusters"][0]
        ecrire(dossier, nom, remplacer(octets, p + 20, b"\xff" * 8), False)
    a = base(Archive(compression=5))
    octets = a.octets()
    p = a.positions["clusters"][0]
    fin = a.positions["clusters"][1] if len(a.positions["clusters"]) > 1 else a.positions["somme"]
    ecrire(dossier, "zstd_vide", octets[:p + 1] + b"\0" * (fin - p - 1) + octets[fin:], False)

    # A frame that declares more than the cluster limit, cut short: refused
    # from its declared size alone, before anything is decoded.
    bombe = subprocess.run("head -c 600000000 /dev/zero | zstd -q -c -1 --stream-size=600000000", shell=True,
                           stdout=subprocess.PIPE, check=True).stdout[:200]
    a = base(Archive(compression=1))
    a.groupe("bombe", 5)
    a.contenu("Bombe", "x", groupe="bombe", devant=False)
    octets = a.octets()
    p = a.positions["clusters"][a.positions["numeros"]["bombe"]]
    fin = a.positions["somme"]
    octets = octets[:p + 1] + bombe + octets[fin:]
    # The checksum position moves with the end of the cluster.
    ecrire(dossier, "zstd_bombe", remplacer(octets, 72, struct.pack("<Q", len(octets) - 16)), False)

    # Nine compressed clusters of one blob each, for the cache.
    a = base(Archive(compression=1))
    for i in range(9):
        a.groupe(f"g{i}", 5)
        a.contenu(f"Neuf_{i}", f"<p>cluster {i}</p>" * 50, groupe=f"g{i}", devant=False)
    ecrire(dossier, "neuf_clusters", a.octets(), True)

    # Clusters that decode to tens of MiB of one letter, for the cache's
    # byte budget: three of 50 MiB and one over the whole budget.
    a = base(Archive(compression=1))
    for i, mio in enumerate((50, 50, 50, 129)):
        a.groupe(f"grand{i}", 5)
        a.contenu(f"Grand_{i}", b"a" * (mio << 20), groupe=f"grand{i}", devant=False)
    ecrire(dossier, "grands_clusters", a.octets(), False)

    # Metadata too long to be a value: a 1 MiB Description stored, and a
    # Description in a cluster that decodes to 100 MiB; and a 9 MiB article.
    a = base(Archive(compression=1))
    a.contenu("Description", "d" * (1 << 20), mime="text/plain", espace="M")
    a.groupe("meta", 5)
    a.contenu("Creator", b"c" * (100 << 20), mime="text/plain", espace="M", groupe="meta")
    a.groupe("long", 5)
    a.contenu("Long", b"<p>" + b"l" * (9 << 20) + b"</p>", titre="Long", groupe="long")
    ecrire(dossier, "trop_longs", a.octets(), False)

    # Metadata that is not content.
    a = base(Archive(compression=1))
    a.autre("Creator", espace="M")
    ecrire(dossier, "meta_autre", a.octets(), False)

    # A stored cluster one byte over the limit, last in a sparse file whose
    # checksum position (0) lies before it: it ends at the end of the file.
    a = base(Archive(compression=1))
    a.groupe("gros", 5)
    a.contenu("Gros", "x", groupe="gros", devant=False)
    octets = remplacer(a.octets(), 72, struct.pack("<Q", 0))
    nom = os.path.join(dossier, "cluster_trop_grand.zim")
    with open(nom, "wb") as f:
        f.write(octets)
        f.truncate(a.positions["clusters"][-1] + 1 + 536870913)
    print(json.dumps({"nom": "cluster_trop_grand", "valide": False}), flush=True)

    # A stored cluster whose first offset is below the offset width: no blobs.
    a = base(Archive(compression=1))
    octets = a.octets()
    ecrire(dossier, "sans_blobs_brut", remplacer(octets, a.positions["clusters"][0] + 1, struct.pack("<I", 2)), False)

    # Damaged headers.
    bonne = base(Archive(compression=1)).octets()
    ecrire(dossier, "magique", remplacer(bonne, 0, b"ZIM\x05"), False)
    for v in (4, 7):
        ecrire(dossier, f"version_{v}", remplacer(bonne, 4, struct.pack("<H", v)), False)
    ecrire(dossier, "entete_court", bonne[:50], False)
    ecrire(dossier, "mimes_hors", remplacer(bonne, 56, struct.pack("<Q", len(bonne))), False)
    ecrire(dossier, "clusters_annonces", remplacer(bonne, 28, struct.pack("<I", 100000)), False)
    a = Archive(compression=1)
    base(a)
    octets = a.octets()
    # The MIME list without its closing empty string, up to the end of the file.
    ecrire(dossier, "mimes_sans_fin", remplacer(octets, 56, struct.pack("<Q", len(octets) - 3))[:-1] + b"x", False)
    # An entry cut by the end of the file: its pointer aims at the checksum.
    ecrire(dossier, "entree_coupee", remplacer(octets, a.positions["chemins"], struct.pack("<Q", len(octets) - 10)),
           False)
    # A file cut inside the blob of its last cluster.
    a = base(Archive(compression=1))
    a.groupe("fin", 1)
    a.contenu("Fin", "z" * 500, groupe="fin", devant=False)
    octets = a.octets()
    ecrire(dossier, "tronquee", octets[:a.positions["clusters"][-1] + 100], False)
    # Blob 0 ends before it starts, in a compressed and in a stored cluster.
    for code, nom in ((5, "inverse_zstd"), (1, "inverse_brut")):
        a = base(Archive(compression=1))
        a.groupe("inverse", code, inverser=True)
        a.contenu("Inverse", "abc", groupe="inverse", devant=False)
        ecrire(dossier, nom, a.octets(), False)


if __name__ == "__main__":
    main(sys.argv[1])
