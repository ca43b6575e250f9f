#!/usr/bin/python3
"""Opens one captured household sync announcement with python3-cryptography
alone: derives the group identifier and the announcement key from the
household key and the labels (HKDF-SHA256), checks them against the
datagram and the key the program reported, decrypts the body with AES-GCM
(the 24-byte header as associated data) and reads its four fields and the
optional fifth, the session forms beyond the summary.

Argument: a JSON file of hex values (cle_foyer, libelle_foyer,
mot_groupe_foyer, info_annonce, cle_annonce, datagramme). Prints one JSON
object."""
import json
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF


def hkdf(ikm, salt, info, length):
    return HKDF(algorithm=hashes.SHA256(), length=length, salt=salt, info=info).derive(ikm)


def leb128(data, pos):
    value, shift = 0, 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, pos


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        d = {k: bytes.fromhex(v) for k, v in json.load(f).items()}
    dg = d["datagramme"]
    if dg[:4] != b"ZQF\x01" or len(dg) < 40:
        raise SystemExit("not an announcement")
    groupe = hkdf(d["cle_foyer"], d["libelle_foyer"], d["mot_groupe_foyer"], 8)
    if dg[4:12] != groupe:
        raise SystemExit("another household's group identifier")
    cle = hkdf(d["cle_foyer"], d["libelle_foyer"], d["info_annonce"], 32)
    corps = AESGCM(cle).decrypt(dg[12:24], dg[24:], dg[:24])
    appareil, pos = leb128(corps, 0)
    longueur, pos = leb128(corps, pos)
    nom = corps[pos:pos + longueur].decode("utf-8")
    pos += longueur
    empreinte, pos = leb128(corps, pos)
    port, pos = leb128(corps, pos)
    formes = 0
    if pos < len(corps):
        formes, pos = leb128(corps, pos)
    if pos != len(corps):
        raise SystemExit("bytes left in the body")
    print(json.dumps({"cle_identique": cle == d["cle_annonce"], "appareil": appareil, "nom": nom,
                      "empreinte": empreinte, "port": port, "formes": formes}))


main()
