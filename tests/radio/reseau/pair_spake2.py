#!/usr/bin/python3
"""The other side of a device pairing, played by python3-spake2 0.8 (Ed25519
parameters) with python3-cryptography for HKDF and AES-GCM.

    pair_spake2.py points               the M and N points, in hex
    pair_spake2.py spake2 JSON          one side alone, entropy from "graine"
    pair_spake2.py rejoindre JSON       the joining side, kind 1 to vers:port; prints
                                        the payload, or the reason of a kind 5
    pair_spake2.py inviter JSON         the inviting side on adresse:port

JSON holds bytes in hex: "mot" (the password), "identite_rejoint",
"identite_invite", "libelle_liaison", and per mode "cote" ("A" or "B"),
"graine" (64 bytes) or "aleatoire" (the joining side's 32
random bytes, with "mot_graine"), "pair" (the peer's message), "port", "nom" (text),
"charge", "ancien" (true: the inviting side of older devices), and as text "vers" (127.0.0.1 unless told; a broadcast address
works) and "adresse" (127.0.0.1 unless told, port 0 unless told). Each mode prints JSON lines; inviter prints {"port": N} first."""
import json
import os
import socket
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from spake2 import SPAKE2_A, SPAKE2_B
from spake2.parameters.ed25519 import ParamsEd25519

NONCE = bytes(12)


def hkdf(ikm, salt, info):
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=salt, info=info).derive(ikm)


def header(kind, pid):
    return b"ZQL\x01" + bytes([kind]) + pid


def keys(d, key, pid):
    label = d["libelle_liaison"]
    return hkdf(key, pid, label + d["identite_invite"]), hkdf(key, pid, label + d["identite_rejoint"])


def side(d, kind, **kw):
    return kind(d["mot"], idA=d["identite_rejoint"], idB=d["identite_invite"], **kw)


def receive(sock, want):
    while True:
        data, source = sock.recvfrom(2048)
        if want(data):
            return data, source


def out(value):
    print(json.dumps(value), flush=True)


def join(d):
    pid = os.urandom(16)
    s = side(d, SPAKE2_A)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    sock.settimeout(20)
    sock.sendto(header(1, pid) + s.start(), (d.get("vers", "127.0.0.1"), d["port"]))
    data, target = receive(sock, lambda b: (len(b) == 54 and b[:21] == header(2, pid)) or
                           (len(b) == 22 and b[:21] == header(5, pid)))
    if data[4] == 5:
        out({"avis": data[21]})
        return
    key = s.finish(data[21:54])
    inviting, joining = keys(d, key, pid)
    h3 = header(3, pid)
    sock.sendto(h3 + AESGCM(joining).encrypt(NONCE, d["nom"].encode(), h3), target)
    data, _ = receive(sock, lambda b: b[:21] == header(4, pid) or b[:21] == header(5, pid))
    if data[4] == 5:
        out({"avis": data[21], "cle_invite": inviting.hex(), "cle_rejoint": joining.hex()})
        return
    payload = AESGCM(inviting).decrypt(NONCE, data[21:], data[:21])
    out({"charge": payload.hex(), "cle_invite": inviting.hex(), "cle_rejoint": joining.hex()})


def invite(d):
    """With "ancien", as older devices did: the payload sealed in kind 2."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((d.get("adresse", "127.0.0.1"), d.get("port", 0)))
    sock.settimeout(20)
    out({"port": sock.getsockname()[1]})
    data, source = receive(sock, lambda b: len(b) == 54 and b[:5] == b"ZQL\x01\x01")
    pid = data[5:21]
    s = side(d, SPAKE2_B)
    msg = s.start()
    key = s.finish(data[21:54])
    inviting, joining = keys(d, key, pid)
    start = header(2, pid) + msg
    if d.get("ancien"):
        sock.sendto(start + AESGCM(inviting).encrypt(NONCE, d["charge"], start), source)
    else:
        sock.sendto(start, source)
    data, _ = receive(sock, lambda b: b[:21] == header(3, pid))
    name = AESGCM(joining).decrypt(NONCE, data[21:], data[:21])
    if not d.get("ancien"):
        h4 = header(4, pid)
        sock.sendto(h4 + AESGCM(inviting).encrypt(NONCE, d["charge"], h4), source)
    out({"nom": name.decode(), "cle_invite": inviting.hex(), "cle_rejoint": joining.hex()})


def joining_seed(d):
    """The joining side's scalar from its 32 random bytes, as the 64
    big-endian bytes the package's entropy reads back to the same number."""
    wide = HKDF(algorithm=hashes.SHA256(), length=256, salt=d["libelle_liaison"],
                info=d["mot_graine"]).derive(d["aleatoire"])
    order = 2**252 + 27742317777372353535851937790883648493
    return (int.from_bytes(wide[:64], "little") % order).to_bytes(64, "big")


def one_side(d):
    seed = joining_seed(d) if "aleatoire" in d else d["graine"]
    s = side(d, SPAKE2_A if d["cote"] == b"A" else SPAKE2_B, entropy_f=lambda n: seed[:n])
    result = {"message": s.start().hex()}
    if "pair" in d:
        try:
            result["cle"] = s.finish(d["pair"]).hex()
        except Exception as e:  # the package's refusals: wrong side, bad element, reflection
            result["erreur"] = type(e).__name__
    out(result)


def main():
    mode = sys.argv[1]
    if mode == "points":
        out({"M": ParamsEd25519.M.to_bytes().hex(), "N": ParamsEd25519.N.to_bytes().hex()})
        return
    raw = json.loads(sys.argv[2])
    d = {k: (v if k in ("port", "nom", "vers", "adresse", "ancien") else bytes.fromhex(v)) for k, v in raw.items() if k != "cote"}
    if "cote" in raw:
        d["cote"] = raw["cote"].encode()
    {"spake2": one_side, "rejoindre": join, "inviter": invite}[mode](d)


if __name__ == "__main__":
    main()
