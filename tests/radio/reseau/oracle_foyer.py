#!/usr/bin/python3
"""Re-derives the household network's identifiers and keys, and opens the
captured frames of one household session, with python3-cryptography alone.

Reads one JSON object (path as the only argument) holding the labels and
words in hex, the household key, the Wi-Fi group key and a sender
identifier, and the two captured byte streams ("montant": what the
connecting side sent, "descendant": what the serving side sent), each
beginning with its 52-byte hello. Prints one JSON object of hex values."""
import hashlib
import json
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF


def hkdf(ikm, salt, info, length):
    return HKDF(algorithm=hashes.SHA256(), length=length, salt=salt, info=info).derive(ikm)


def frames(stream, key):
    """The plaintexts of the frames after the hello, counters from 1."""
    aead = AESGCM(key)
    out, pos, counter = [], 52, 0
    while pos < len(stream):
        header = stream[pos:pos + 4]
        length = int.from_bytes(header, "big")
        body = stream[pos + 4:pos + 4 + length]
        if len(body) != length:
            raise SystemExit("frame cut at %d" % pos)
        counter += 1
        nonce = bytes(4) + counter.to_bytes(8, "big")
        out.append(aead.decrypt(nonce, body, header).hex())
        pos += 4 + length
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        d = {k: bytes.fromhex(v) for k, v in json.load(f).items()}
    key = d["cle_foyer"]
    up, down = d["montant"], d["descendant"]
    for hello in (up[:52], down[:52]):
        if hello[:4] != b"ZQF\x01":
            raise SystemExit("not a household hello")
    salt = hashlib.sha256(up[:52] + down[:52]).digest()
    client = hkdf(key, salt, d["libelle_foyer"] + d["mot_client"], 32)
    server = hkdf(key, salt, d["libelle_foyer"] + d["mot_serveur"], 32)
    print(json.dumps({
        "groupe_foyer": hkdf(key, d["libelle_foyer"], d["mot_groupe_foyer"], 8).hex(),
        "groupe_bonjour_client": up[4:12].hex(),
        "groupe_bonjour_serveur": down[4:12].hex(),
        "appareil_client": int.from_bytes(up[44:52], "little"),
        "cle_client": client.hex(),
        "cle_serveur": server.hex(),
        "clairs_montant": frames(up, client),
        "clairs_descendant": frames(down, server),
        "groupe_wifi": hkdf(d["cle_groupe"], d["libelle_wifi"], d["mot_groupe_wifi"], 8).hex(),
        "cle_wifi": hkdf(d["cle_groupe"], d["emetteur"], d["libelle_wifi"] + d["mot_trame_wifi"], 32).hex(),
    }))


main()
