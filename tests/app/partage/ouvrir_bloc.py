#!/usr/bin/python3
"""Opens one block of a transfer session captured on the wire, with
python3-cryptography alone: {"cle": HEX (the key it was sealed with),
"bloc": HEX (the 4-byte big-endian length, then the sealed bytes)}. The
block is the session's first in its direction (counter 1). Prints the
frame's kind and, for an Offres frame, each offer's id and name."""
import json
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM


def varint(o, i):
    v, d = 0, 0
    while True:
        b = o[i]
        i += 1
        v |= (b & 0x7F) << d
        d += 7
        if not b & 0x80:
            return v, i


def chaine(o, i):
    n, i = varint(o, i)
    return o[i:i + n].decode("utf-8"), i + n


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        plan = json.load(f)
    bloc = bytes.fromhex(plan["bloc"])
    entete, corps = bloc[:4], bloc[4:]
    if int.from_bytes(entete, "big") != len(corps):
        raise SystemExit("the capture is not one whole block")
    clair = AESGCM(bytes.fromhex(plan["cle"])).decrypt(bytes(4) + (1).to_bytes(8, "big"), corps, entete)
    if clair[0] != 3:
        print("trame", clair[0])
        return
    n, i = varint(clair, 1)
    mots = ["Offres"]
    for _ in range(n):
        ident, i = chaine(clair, i)
        i += 1  # genre
        nom, i = chaine(clair, i)
        _, i = chaine(clair, i)  # version
        _, i = varint(clair, i)  # octets
        _, i = chaine(clair, i)  # sha256
        i += 4  # pour
        _, i = varint(clair, i)  # le_ms
        mots += [ident, nom]
    print(" ".join(mots))


main()
