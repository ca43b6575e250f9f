#!/usr/bin/python3
"""Builds the small address and place packs of the map tests, with the
tables the pack builder writes: communes, voies, voies_fts (FTS5 with a
code_postal column), adresses and cellules; lieux and lieux_fts. Streets
and places are made up for the cases; coordinates are in millionths of a
degree for addresses, in degrees for places.

Usage: creer_bases_carte.py <kind> <output.sqlite>
kinds: adresses, adresses-ca, adresses-tx, description, lieux, lieux-bis,
       lieux-description, lieux-description-bis
"""
import math
import os
import sqlite3
import sys

SCHEMA_ADRESSES = """
CREATE TABLE communes (id INTEGER PRIMARY KEY, nom TEXT, insee TEXT);
CREATE TABLE voies (id INTEGER PRIMARY KEY, nom TEXT, code_postal TEXT, commune INTEGER, lon INTEGER, lat INTEGER);
CREATE VIRTUAL TABLE voies_fts USING fts5(nom, code_postal, tokenize = 'unicode61 remove_diacritics 2');
CREATE TABLE adresses (voie INTEGER, numero INTEGER, suffixe TEXT, lon INTEGER, lat INTEGER);
CREATE INDEX adresses_voie ON adresses (voie, numero);
CREATE TABLE cellules (cellule INTEGER, voie INTEGER);
CREATE INDEX cellules_cellule ON cellules (cellule);
"""

SCHEMA_LIEUX = """
CREATE TABLE lieux (id INTEGER PRIMARY KEY, nom TEXT, genre TEXT, lon REAL, lat REAL, rang INTEGER, population INTEGER);
CREATE VIRTUAL TABLE lieux_fts USING fts5(nom, tokenize = 'unicode61 remove_diacritics 2');
"""


def cellule(lat_u, lon_u):
    return (lat_u // 5000 + 18000) * 100000 + lon_u // 5000 + 36000


class Adresses:
    def __init__(self, db):
        self.db = db
        self.voie_id = 0

    def commune(self, ident, nom, insee):
        self.db.execute("INSERT INTO communes VALUES (?, ?, ?)", (ident, nom, insee))

    def voie(self, nom, code_postal, commune, lon=2.35, lat=48.85, numeros=(), cellules=None):
        """numeros: (numero, suffixe, lon, lat) in degrees; cellules: the
        cells to index the street under, else those of its addresses."""
        self.voie_id += 1
        v = self.voie_id
        self.db.execute("INSERT INTO voies VALUES (?, ?, ?, ?, ?, ?)",
                        (v, nom, code_postal, commune, round(lon * 1e6), round(lat * 1e6)))
        self.db.execute("INSERT INTO voies_fts (rowid, nom, code_postal) VALUES (?, ?, ?)", (v, nom, code_postal))
        cells = set()
        for numero, suffixe, alon, alat in numeros:
            lon_u, lat_u = round(alon * 1e6), round(alat * 1e6)
            self.db.execute("INSERT INTO adresses VALUES (?, ?, ?, ?, ?)", (v, numero, suffixe, lon_u, lat_u))
            cells.add(cellule(lat_u, lon_u))
        for c in (cellules if cellules is not None else cells):
            self.db.execute("INSERT INTO cellules VALUES (?, ?)", (c, v))
        return v


def adresses(db):
    a = Adresses(db)
    a.commune(1, "Paris", "75056")
    a.commune(2, "Ajaccio", "2A004")
    a.commune(3, "Bastia", "2B033")
    a.commune(4, "Lyon", "69123")
    a.commune(5, "Essai", "12345")
    a.commune(6, "Fort-de-France", "97209")
    a.commune(7, "Austin", "TX453")
    a.commune(8, "Sacramento", "CA067")
    # Word analyses
    a.voie("Avenue de la Paix", "75008", 1, numeros=[(12, "", 2.31, 48.87), (12, "bis", 2.3101, 48.8701),
                                                       (12, "ter", 2.3102, 48.8702), (10, "b", 2.3103, 48.8703)])
    a.voie("Avenue de la Paix", "20200", 3, numeros=[(12, "", 9.45, 42.70)])
    a.voie("Avenue Paixhans", "75016", 1)
    a.voie("Rue de la Paix", "75002", 1, numeros=[(10, "", 2.331, 48.869), (10, "ter", 2.3311, 48.8691)])
    a.voie("Rue de la Paix", "69002", 4, numeros=[(10, "", 4.83, 45.76)])
    a.voie("Rue de Paris", "12345", 5)
    a.voie("Rue Victor Hugo", "69002", 4)
    a.voie("Rue du Docteur Paix", "97200", 6)
    a.voie("Rue d'Ajaccio", "20000", 2)
    a.voie("Main Street", "73301", 7)
    a.voie("Main Street", "95814", 8)
    # Zone fallback: 9 and 10 streets in Paris, more in Lyon
    for i in range(1, 10):
        a.voie("Rue des Lilas %d" % i, "750%02d" % i, 1)
    for i in range(1, 4):
        a.voie("Rue des Lilas %d" % i, "6900%d" % i, 4)
    for i in range(1, 11):
        a.voie("Rue des Tilleuls %d" % i, "750%02d" % i, 1)
    for i in range(1, 4):
        a.voie("Rue des Tilleuls %d" % i, "6900%d" % i, 4)
    # Only the second of two equally ranked streets holds number 3
    a.voie("Rue des Roses", "69003", 4, numeros=[(4, "", 4.84, 45.75)])
    a.voie("Allee des Roses", "69003", 4, numeros=[(3, "", 4.85, 45.75)])


def adresses_us(db, etat):
    a = Adresses(db)
    if etat == "ca":
        a.commune(1, "Sacramento", "CA067")
        a.voie("Main Street", "95814", 1)
        a.voie("Oak Avenue", "95815", 1)
    else:
        a.commune(1, "Austin", "TX453")
        a.commune(2, "Sacramento", "CA067")
        a.voie("Main Street", "73301", 1)
        # the same street as the California file holds
        a.voie("Main Street", "95814", 2)


def deplacer(lat, lon, est_m):
    """The point est_m metres east (negative: west) along the parallel."""
    return lon + est_m / (6371008.8 * math.cos(math.radians(lat)) * math.pi / 180)


def description(db):
    a = Adresses(db)
    a.commune(1, "Essai", "69123")
    lat = 45.0025
    # Point A (lon 5.000001): 700 m east found by the first ring and kept by
    # the second; a street indexed three columns away (ring 4) holds an
    # address 25 m away and must not be reached.
    lon_a = 5.000001
    a.voie("Rue Est", "69001", 1, numeros=[(7, "", deplacer(lat, lon_a, 700), lat)])
    piege = cellule(round(lat * 1e6), round(lon_a * 1e6)) + 3
    a.voie("Rue Piege", "69001", 1, numeros=[(1, "", deplacer(lat, lon_a, 25), lat)], cellules=[piege])
    # Point B (lon 6.000001): the same, and 650 m west two columns away.
    lon_b = 6.000001
    a.voie("Rue Est B", "69002", 1, numeros=[(7, "", deplacer(lat, lon_b, 700), lat)])
    a.voie("Rue Ouest B", "69002", 1, numeros=[(9, "bis", deplacer(lat, lon_b, -650), lat)])
    # Point C (lon 7.000001): the only address nine columns east.
    lon_c = 7.000001
    a.voie("Rue Lointaine", "69003", 1, numeros=[(1, "", 7.0 + 9 * 0.005 + 0.001, lat)])


def lieux(db, sorte):
    def lieu(ident, nom, genre, lon, lat, rang, population):
        db.execute("INSERT INTO lieux VALUES (?, ?, ?, ?, ?, ?, ?)", (ident, nom, genre, lon, lat, rang, population))
        db.execute("INSERT INTO lieux_fts (rowid, nom) VALUES (?, ?)", (ident, nom))

    if sorte == "lieux":
        lieu(1, "Saint-Malo", "town", -2.0256, 48.6493, 2, 46000)
        lieu(2, "Saint-Malo-de-Guersac", "village", -2.1761, 47.3539, 3, 3000)
        lieu(3, "Malo", "hamlet", 2.0, 45.0, 4, None)
        lieu(4, "Saint-Malo-en-Donziois", "village", 3.3, 47.3, 3, 150)
    elif sorte == "lieux-bis":
        # the same town within 0.0001 degree, and a namesake further off
        lieu(1, "Saint-Malo", "town", -2.02565, 48.64935, 2, 46000)
        lieu(2, "Saint-Malo", "village", -2.0259, 48.6493, 3, 100)
    elif sorte == "lieux-description":
        lieu(1, "Faubourg", "suburb", 5.0, 45.0, 1, 100000)
        lieu(2, "Loin", "city", 5.0, 45.12, 1, 500000)
        lieu(3, "Bourg Nord", "village", 5.0, 45.05, 3, 800)
        lieu(4, "Hors Genre", "locality", 5.0, 45.001, 3, 5)
    elif sorte == "lieux-description-bis":
        lieu(1, "Bourg Sud", "town", 5.0, 44.95, 2, 5000)


def main(sorte, sortie):
    if os.path.exists(sortie):
        os.remove(sortie)
    db = sqlite3.connect(sortie)
    if sorte.startswith("lieux"):
        db.executescript(SCHEMA_LIEUX)
        lieux(db, sorte)
    else:
        db.executescript(SCHEMA_ADRESSES)
        if sorte == "adresses":
            adresses(db)
        elif sorte in ("adresses-ca", "adresses-tx"):
            adresses_us(db, sorte[-2:])
        elif sorte == "description":
            description(db)
        else:
            sys.exit(__doc__)
    db.commit()
    db.close()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
