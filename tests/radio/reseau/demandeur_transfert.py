#!/usr/bin/python3
"""A file-transfer requester written apart from the C++ code, with
python3-cryptography alone: it derives the group identifier and the keys,
seals and opens the blocks and decodes the frames itself.

Reads one JSON plan (path as the only argument):
  {"port": N, "cle": HEX, "noeud": N, "constantes": {role: HEX},
   "connexions": [{"cle": HEX (optional, another group's key),
                   "demandes": [REQUEST, ...]}, ...]}
A REQUEST is {"catalogue": true}, {"lire": [offre, chemin, decalage],
"sortie": PATH (optional), "raccourcir": [PATH, SIZE] (optional, done once
Debut has come)}, {"trame": HEX} (any plaintext, sealed), or {"brut": HEX}
(raw bytes on the socket). Prints one JSON list, one entry per connection:
{"bonjour": {...} or null, "reponses": [...]}."""
import hashlib
import json
import os
import socket
import sys

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF


def hkdf(ikm, salt, info, length):
    return HKDF(algorithm=hashes.SHA256(), length=length, salt=salt, info=info).derive(ikm)


class Ferme(Exception):
    pass


class Lecteur:
    def __init__(self, octets):
        self.o, self.i = octets, 0

    def octet(self):
        if self.i >= len(self.o):
            raise ValueError("tronqué")
        self.i += 1
        return self.o[self.i - 1]

    def varint(self):
        v, d = 0, 0
        while True:
            b = self.octet()
            v |= (b & 0x7F) << d
            d += 7
            if not b & 0x80:
                return v

    def prendre(self, n):
        if self.i + n > len(self.o):
            raise ValueError("tronqué")
        self.i += n
        return self.o[self.i - n:self.i]

    def chaine(self):
        return self.prendre(self.varint()).decode("utf-8")


def varint(v):
    out = bytearray()
    while v >= 0x80:
        out.append(v & 0x7F | 0x80)
        v >>= 7
    out.append(v)
    return bytes(out)


def chaine(t):
    b = t.encode("utf-8")
    return varint(len(b)) + b


def trame(clair):
    """(kind name, fields) of one plaintext."""
    r = Lecteur(clair)
    k = r.octet()
    if k == 3:
        offres = []
        for _ in range(r.varint()):
            o = {"id": r.chaine()}
            o["genre"] = {1: "Pack", 2: "Fichier"}[r.octet()]
            o["nom"], o["version"], o["octets"] = r.chaine(), r.chaine(), r.varint()
            o["sha256"] = r.chaine()
            o["pour"] = int.from_bytes(r.prendre(4), "little")
            o["le_ms"] = r.varint()
            offres.append(o)
        return "Offres", offres
    if k == 4:
        return "Debut", r.varint()
    if k == 5:
        return "Donnees", r.prendre(r.varint())
    if k == 6:
        return "Fin", None
    if k == 7:
        return "Erreur", r.chaine()
    return "inconnue %d" % k, None


class Session:
    def __init__(self, s, envoi, reception):
        self.s, self.envoi, self.reception = s, AESGCM(envoi), AESGCM(reception)
        self.ce, self.cr = 0, 0

    def exact(self, n):
        out = bytearray()
        while len(out) < n:
            try:
                b = self.s.recv(n - len(out))
            except ConnectionResetError:
                b = b""
            if not b:
                raise Ferme()
            out += b
        return bytes(out)

    def ecrire(self, clair):
        self.ce += 1
        entete = (len(clair) + 16).to_bytes(4, "big")
        nonce = bytes(4) + self.ce.to_bytes(8, "big")
        self.s.sendall(entete + self.envoi.encrypt(nonce, clair, entete))

    def lire(self):
        entete = self.exact(4)
        longueur = int.from_bytes(entete, "big")
        if not 16 <= longueur <= 66560:
            raise SystemExit("block length %d out of bounds" % longueur)
        corps = self.exact(longueur)
        self.cr += 1
        nonce = bytes(4) + self.cr.to_bytes(8, "big")
        try:
            return trame(self.reception.decrypt(nonce, corps, entete))
        except InvalidTag:
            raise SystemExit("a block failed authentication")


def reste_ferme(s):
    """True when the server closes without sending anything more."""
    try:
        return s.recv(1) == b""
    except ConnectionResetError:
        return True


def lire_fichier(session, demande):
    offre, chemin, decalage = demande["lire"]
    session.ecrire(b"\x02" + chaine(offre) + chaine(chemin) + varint(decalage))
    genre, valeur = session.lire()
    if genre != "Debut":
        return {"premiere": genre, "valeur": valeur if isinstance(valeur, str) else None}
    if "raccourcir" in demande:
        os.truncate(*demande["raccourcir"])
    rep = {"debut": valeur, "octets": 0, "morceaux": 0}
    sha = hashlib.sha256()
    sortie = open(demande["sortie"], "wb") if "sortie" in demande else None
    while True:
        genre, valeur = session.lire()
        if genre != "Donnees":
            break
        rep["octets"] += len(valeur)
        rep["morceaux"] += 1
        rep["plus_grand"] = max(rep.get("plus_grand", 0), len(valeur))
        sha.update(valeur)
        if sortie:
            sortie.write(valeur)
    if sortie:
        sortie.close()
    rep["sha256"] = sha.hexdigest()
    rep["fin"] = genre
    if genre == "Erreur":
        rep["erreur"] = valeur
    return rep


def connexion(plan, c, groupe, k):
    cle = bytes.fromhex(c.get("cle", plan["cle"]))
    mon_groupe = hkdf(cle, k["libelle_wifi"], k["mot_groupe_wifi"], 8)
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    # A small receive window keeps what the server has read ahead small.
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
    s.settimeout(20)
    s.connect(("127.0.0.1", plan["port"]))
    bonjour = b"ZQT\x01" + mon_groupe + os.urandom(32) + plan["noeud"].to_bytes(4, "little")
    s.sendall(bonjour)
    entree = {"bonjour": None, "reponses": []}
    try:
        recu = Session(s, bytes(32), bytes(32)).exact(48)
    except Ferme:
        s.close()
        return entree
    entree["bonjour"] = {"magie": recu[:4].decode("latin-1"), "groupe": recu[4:12] == groupe,
                         "noeud": int.from_bytes(recu[44:48], "little")}
    sel = hashlib.sha256(bonjour + recu).digest()
    demandeur = hkdf(cle, sel, k["libelle_transfert"] + k["mot_client"], 32)
    serveur = hkdf(cle, sel, k["libelle_transfert"] + k["mot_serveur"], 32)
    session = Session(s, demandeur, serveur)
    for d in c["demandes"]:
        try:
            if "catalogue" in d:
                session.ecrire(b"\x01")
                genre, valeur = session.lire()
                entree["reponses"].append({genre: valeur})
            elif "lire" in d:
                entree["reponses"].append(lire_fichier(session, d))
            elif "trame" in d:
                session.ecrire(bytes.fromhex(d["trame"]))
                genre, valeur = session.lire()
                entree["reponses"].append({genre: valeur if not isinstance(valeur, bytes) else valeur.hex()})
            else:
                s.sendall(bytes.fromhex(d["brut"]))
                entree["reponses"].append({"ferme": reste_ferme(s)})
        except Ferme:
            entree["reponses"].append({"ferme": True})
            break
    else:
        s.shutdown(socket.SHUT_WR)
        entree["ferme_ensuite"] = reste_ferme(s)
    s.close()
    return entree


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        plan = json.load(f)
    k = {role: bytes.fromhex(v) for role, v in plan["constantes"].items()}
    groupe = hkdf(bytes.fromhex(plan["cle"]), k["libelle_wifi"], k["mot_groupe_wifi"], 8)
    print(json.dumps([connexion(plan, c, groupe, k) for c in plan["connexions"]]))


main()
