#!/usr/bin/python3
"""Builds the small UK postcode pack the tests read (tables codes_postaux,
conseils, conseils_emprises, conseils_contours, cellules).

Usage: creer_pack_uk.py <output.sqlite>

Postcodes: codes_postaux_extrait.csv, rows of an ONS Postcode Directory
extract (ideal-postcodes/postcodes.io test/seed/postcode.csv at cacbc7f0,
ONS, Open Government Licence). Councils: conseils_extrait.csv, rows of the
mySociety current-council list (CC BY 4.0) with ONS Welsh names (OGL).
Three made-up postcodes (ZZ...) serve the nearest-postcode cases. Outlines are made up: squares with a hole, an island and an overlap, written
with the published encoded polyline algorithm at precision 1e-6.
"""
import csv
import os
import sqlite3
import sys

ICI = os.path.dirname(os.path.abspath(__file__))


def encoder_valeur(v):
    v = ~(v << 1) if v < 0 else v << 1
    sortie = ""
    while v >= 0x20:
        sortie += chr((0x20 | (v & 0x1F)) + 63)
        v >>= 5
    return sortie + chr(v + 63)


def encoder_anneau(points):
    """points: (lon, lat) in degrees; latitude first in the encoding."""
    sortie, plat, plon = "", 0, 0
    for lon, lat in points:
        ilat, ilon = round(lat * 1e6), round(lon * 1e6)
        sortie += encoder_valeur(ilat - plat) + encoder_valeur(ilon - plon)
        plat, plon = ilat, ilon
    return sortie


def carre(ouest, sud, est, nord):
    return [(ouest, sud), (est, sud), (est, nord), (ouest, nord)]


# id, council, rings
CONTOURS = [
    # Aberdeenshire around a hole
    (1, "S12000034", [carre(-3.0, 57.0, -2.0, 58.0), carre(-2.6, 57.4, -2.4, 57.6)]),
    # Aberdeen City: an island inside that hole and a separate part to the east
    (2, "S12000033", [carre(-2.55, 57.45, -2.45, 57.55), carre(-1.5, 57.0, -1.4, 57.1)]),
    # Anglesey, sharing the edge lon -2 with outline 1
    (3, "W06000001", [carre(-2.0, 57.2, -1.8, 57.3)]),
    # Manchester, overlapping outline 3
    (4, "E08000003", [carre(-2.0, 57.2, -1.7, 57.3)]),
    # a council the table lacks
    (5, "X99999999", [carre(0.0, 50.0, 1.0, 51.0)]),
]


# Made-up postcodes: around the point (57.5025, -3.4975), one 500 m north in
# the next row of cells and one 470 m east two columns away; one near a
# council the table lacks.
SYNTHETIQUES = [
    ("ZZ1 1AA", 57.506997, -3.4975, "S12000034"),
    ("ZZ1 1AB", 57.5025, -3.489633, "S12000034"),
    ("ZZ9 9ZZ", 50.5, 0.5, "X99999999"),
]


def plancher(a, b):
    return a // b  # Python's // is floor division


def main(sortie):
    if os.path.exists(sortie):
        os.remove(sortie)
    db = sqlite3.connect(sortie)
    db.executescript(
        """
        CREATE TABLE conseils (code TEXT PRIMARY KEY, nom TEXT, nom_cy TEXT, nation TEXT);
        CREATE TABLE codes_postaux (code TEXT PRIMARY KEY, lon INTEGER, lat INTEGER, conseil TEXT);
        CREATE TABLE conseils_emprises (id INTEGER PRIMARY KEY, ouest REAL, est REAL, sud REAL, nord REAL);
        CREATE TABLE conseils_contours (id INTEGER PRIMARY KEY, conseil TEXT, anneaux TEXT);
        CREATE TABLE cellules (cellule INTEGER, code TEXT);
        CREATE INDEX cellules_cellule ON cellules (cellule);
        """
    )
    with open(os.path.join(ICI, "conseils_extrait.csv"), newline="", encoding="utf-8") as f:
        for r in csv.DictReader(f):
            db.execute("INSERT INTO conseils VALUES (?, ?, ?, ?)", (r["gss_code"], r["name_en"], r["name_cy"], r["nation"]))
    with open(os.path.join(ICI, "codes_postaux_extrait.csv"), newline="", encoding="utf-8") as f:
        lignes = [(r["pcds"], float(r["lat"]), float(r["long"]), r["oslaua"]) for r in csv.DictReader(f)]
    for code, lat_d, lon_d, conseil in lignes + SYNTHETIQUES:
        lat, lon = round(lat_d * 1e6), round(lon_d * 1e6)
        db.execute("INSERT INTO codes_postaux VALUES (?, ?, ?, ?)", (code, lon, lat, conseil))
        cellule = (plancher(lat, 5000) + 18000) * 100000 + plancher(lon, 5000) + 36000
        db.execute("INSERT INTO cellules VALUES (?, ?)", (cellule, code))
    for ident, conseil, anneaux in CONTOURS:
        points = [p for a in anneaux for p in a]
        db.execute(
            "INSERT INTO conseils_emprises VALUES (?, ?, ?, ?, ?)",
            (ident, min(p[0] for p in points), max(p[0] for p in points), min(p[1] for p in points), max(p[1] for p in points)),
        )
        db.execute("INSERT INTO conseils_contours VALUES (?, ?, ?)", (ident, conseil, " ".join(encoder_anneau(a) for a in anneaux)))
    db.commit()
    db.close()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
