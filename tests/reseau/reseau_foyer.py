#!/usr/bin/python3
"""Household devices over a real network, each one `tarvik-serveur-essai`
(the whole core) in a network namespace of its own.

The run makes namespaces whose names hold its process id: one with a
bridge, and one per device joined to it by a veth pair, with 10.77.N.0/24
(N from the process id) and a default route, so that broadcasts to
255.255.255.255 cross the bridge and never the host's network. A device may
instead take 198.51.100.7, an address outside the local ranges. nftables
rules in a device's namespace cut it off (a partition) or drop 30 % of what
it receives; `tc` slows what one sends. Everything is removed at the end,
whatever happens (finally, and on SIGTERM or SIGINT). A device may also
start under `unshare`: a private tmpfs as a small disk, or a time namespace
that moves its monotonic clock. Each vault keeps its key in a file, so that
a device killed with SIGKILL restarts on the same data. Needs root,
iproute2, nftables, curl, openssl, util-linux and the sqlcipher shell.

usage: reseau_foyer.py SCENARIO --serveur PATH
SCENARIO: convergence, partition, conflit, pertes, etrangers, wifi, invitation, wifi_messages,
transferts, arrets, horloges, appairage_arrets, gouttes, rejeu, memoire, quitter"""
import argparse
import base64
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

RUN = os.getpid()
RESEAU = 20 + RUN % 200
PREFIXE = "tvf%d" % RUN
PONT = PREFIXE + "p"


def sh(*args, check=True, **kw):
    r = subprocess.run(args, check=False, capture_output=True, text=True, **kw)
    if check and r.returncode != 0:
        raise SystemExit("%s failed: %s" % (" ".join(args[:4]), r.stderr.strip()))
    return r


def espace(ns, numero, ip):
    """A namespace joined to the bridge by a veth pair, with `ip` and a default route."""
    sh("ip", "netns", "add", ns)
    sh("ip", "-n", ns, "link", "add", "eth0", "type", "veth", "peer", "name", "b%d" % numero, "netns", PONT)
    sh("ip", "-n", PONT, "link", "set", "b%d" % numero, "master", "br0", "up")
    for commande in (["link", "set", "lo", "up"], ["link", "set", "eth0", "up"], ["addr", "add", ip + "/24", "dev", "eth0"],
                     ["route", "add", "default", "dev", "eth0"]):
        sh("ip", "-n", ns, *commande)


class Appareil:
    def __init__(self, nom, numero, serveur, racine, ip=None, enveloppe=None):
        self.nom, self.ns = nom, "%s%d" % (PREFIXE, numero)
        self.ip = ip or "10.77.%d.%d" % (RESEAU, numero)
        self.racine = racine
        espace(self.ns, numero, self.ip)
        os.makedirs(racine + "/donnees", exist_ok=True)
        # The vault's key in a file, not in the keychain of one process: the
        # program restarted on this root opens the same data.
        with open(racine + "/donnees/coffre.cle", "wb") as f:
            f.write(os.urandom(32))
        with open(racine + "/donnees/coffre.json", "w", encoding="utf-8") as f:
            json.dump({"version": 1, "identifiant": os.urandom(8).hex(),
                       "scelle": {"protection": "fichier", "memoire_kib": 0, "passes": 0}}, f)
        self.serveur, self.enveloppe = serveur, enveloppe or []
        self.demarrer()

    def demarrer(self):
        """Starts the device's program on its data root, as a restart does."""
        self.processus = subprocess.Popen(
            ["ip", "netns", "exec", self.ns] + self.enveloppe +
            [self.serveur, "--racine", self.racine, "--cle-base", self.racine + "/cle"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        ligne = self.processus.stdout.readline()
        if not ligne.startswith("port "):
            raise SystemExit("%s did not start: %r" % (self.nom, ligne))
        self.port = int(ligne.split()[1])
        with open(self.racine + "/cle", encoding="utf-8") as f:
            self.cle_base = f.read().strip()

    def tuer(self):
        """kill -9: the program gets no chance to save or close anything."""
        self.processus.kill()
        self.processus.wait()

    def rejoindre(self, cle_foyer):
        self.processus.stdin.write("foyer %s %s\n" % (cle_foyer, self.nom))
        self.processus.stdin.flush()
        reponse = self.processus.stdout.readline().strip()
        if reponse != "foyer":
            raise SystemExit("%s: %s" % (self.nom, reponse))

    def appeler(self, commande, arguments=None):
        r = sh("ip", "netns", "exec", self.ns, "curl", "-s", "-S", "-X", "POST", "-H",
               "Content-Type: application/json", "--data", json.dumps(arguments or {}),
               "http://127.0.0.1:%d/ipc/%s" % (self.port, commande))
        if not r.stdout.strip():
            return None
        try:
            return json.loads(r.stdout)
        except ValueError:  # a refusal's sentence
            return r.stdout

    def membre(self, prenom, ident=None):
        m = {"prenom": prenom, "categorie": "adulte", "traitements": "", "allergies": "", "notes": ""}
        if ident is not None:
            m["id"] = ident
        return self.appeler("enregistrer_membre", {"membre": m})

    def sql(self, requete):
        base = self.racine + "/donnees/foyer/foyer.sqlite"
        r = sh("sqlcipher", "-batch", "-list", base, input='.timeout 10000\n.output /dev/null\nPRAGMA key = "%s";\n'
               "SELECT count(*) FROM sqlite_master;\n.output stdout\n%s\n" % (self.cle_base, requete))
        return r.stdout

    def etat(self):
        """What must be equal on converged devices: the log and the members."""
        return self.sql("SELECT uid, lamport, appareil FROM synchro_lignes ORDER BY uid; "
                        "SELECT prenom FROM membres ORDER BY prenom;")

    def prenoms(self):
        return self.sql("SELECT prenom FROM membres ORDER BY prenom;").split()

    def couper(self, pertes=None):
        """Cuts the device off the others, or drops a share of what it receives."""
        if pertes:
            chaines = " chain entree { type filter hook input priority 0; iifname \"eth0\" numgen random mod 100 < %d drop; }\n" % pertes
        else:
            chaines = (" chain entree { type filter hook input priority 0; ip saddr 10.77.%d.0/24 drop; }\n"
                       " chain sortie { type filter hook output priority 0; ip daddr { 10.77.%d.0/24, 255.255.255.255 }"
                       " drop; }\n" % (RESEAU, RESEAU))
        sh("ip", "netns", "exec", self.ns, "nft", "-f", "-", input="table inet tarvik_essai {\n" + chaines + "}\n")

    def retablir(self):
        sh("ip", "netns", "exec", self.ns, "nft", "delete", "table", "inet", "tarvik_essai")

    def numero(self):
        """Its device number: the smaller of two opens their sessions."""
        return int(self.sql("SELECT appareil FROM synchro_horloge;").strip())

    def memoire(self):
        """The core's resident memory, in bytes."""
        with open("/proc/%d/status" % self.processus.pid, encoding="utf-8") as f:
            for ligne in f:
                if ligne.startswith("VmRSS:"):
                    return int(ligne.split()[1]) * 1024
        raise SystemExit("no VmRSS for %s" % self.nom)

    def arreter(self):
        if self.processus.poll() is None:
            self.processus.stdin.close()
            try:
                self.processus.wait(10)
            except subprocess.TimeoutExpired:
                self.processus.kill()
                self.processus.wait()


class Pirate:
    """A stranger on the bridge with no key: it hears the broadcasts, and
    runs PIRATE's attacks from its own namespace."""
    def __init__(self, numero):
        self.ns, self.ip = "%s%d" % (PREFIXE, numero), "10.77.%d.%d" % (RESEAU, numero)
        espace(self.ns, numero, self.ip)
        self.attaques = []

    def lancer(self, *args):
        p = subprocess.Popen(["ip", "netns", "exec", self.ns, sys.executable, "-c", PIRATE] + [str(a) for a in args],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.attaques.append(p)
        ligne = p.stdout.readline().strip()
        if not ligne.startswith("pret"):
            raise SystemExit("the attack %s did not start: %r" % (args[0], ligne))
        return p, ligne.split()[1:]

    def arreter(self):
        for p in self.attaques:
            if p.poll() is None:
                p.kill()
            p.wait()


class Reseau:
    def __init__(self, serveur):
        self.serveur = serveur
        self.dossier = tempfile.mkdtemp(prefix="tarvik-reseau-")
        self.appareils = []
        self.pirates = []
        sh("ip", "netns", "add", PONT)
        sh("ip", "-n", PONT, "link", "add", "br0", "type", "bridge")
        sh("ip", "-n", PONT, "link", "set", "br0", "up")

    def ajouter(self, nom, ip=None, enveloppe=None):
        a = Appareil(nom, len(self.appareils) + 1, self.serveur, "%s/%s" % (self.dossier, nom), ip, enveloppe)
        self.appareils.append(a)
        return a

    def pirate(self):
        p = Pirate(200 + len(self.pirates))
        self.pirates.append(p)
        return p

    def fermer(self):
        for a in self.appareils + self.pirates:
            try:
                a.arreter()
            except Exception:
                pass
        for ns in [a.ns for a in self.appareils + self.pirates] + [PONT]:
            sh("ip", "netns", "del", ns, check=False)
        shutil.rmtree(self.dossier, ignore_errors=True)


def cle_foyer():
    return base64.urlsafe_b64encode(os.urandom(32)).rstrip(b"=").decode()


def attendre(condition, delai, quoi):
    fin = time.monotonic() + delai
    while time.monotonic() < fin:
        if condition():
            return time.monotonic() - (fin - delai)
        time.sleep(0.5)
    raise SystemExit("not within %d s: %s" % (delai, quoi))


def egaux(appareils):
    etats = [a.etat() for a in appareils]
    return all(e == etats[0] for e in etats)


def foyer_de(appareils, reseau):
    cle = cle_foyer()
    for nom in appareils:
        reseau.ajouter(nom).rejoindre(cle)
    return reseau.appareils, cle


def convergence(r):
    (a, b, c), _ = foyer_de(["alpha", "bravo", "charlie"], r)
    a.membre("Ana")
    b.membre("Bastien")
    c.membre("Chloé")
    t = attendre(lambda: egaux([a, b, c]) and len(a.prenoms()) == 3, 60, "three devices converge")
    print("convergence of three devices in %.1f s" % t)
    assert a.prenoms() == ["Ana", "Bastien", "Chloé"], a.prenoms()


def compter_sessions(appareil):
    """Counts from zero the household sessions' TCP bytes the device receives, both ends."""
    sh("ip", "netns", "exec", appareil.ns, "nft", "delete", "table", "inet", "tarvik_sessions", check=False)
    nft(appareil, "table inet tarvik_sessions {\n chain entree { type filter hook input priority 0;"
        " tcp sport 48871 counter; tcp dport 48871 counter; }\n}\n")


def octets_sessions(appareil):
    r = sh("ip", "netns", "exec", appareil.ns, "nft", "-j", "list", "table", "inet", "tarvik_sessions")
    return sum(e["counter"]["bytes"] for objet in json.loads(r.stdout)["nftables"]
               for e in objet.get("rule", {}).get("expr", []) if "counter" in e)


def petite_modification(r):
    """One member's note edited in a household of 2,000 rows: what the
    sessions carry follows the edit, not the household (whole-log summaries
    would take some 180 KB a session)."""
    (a, b, c), _ = foyer_de(["alpha", "bravo", "charlie"], r)
    ident = a.membre("Ana")
    a.sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) INSERT INTO stock_articles"
          " (categorie, nom, quantite, unite) SELECT 'eau', 'Eau ' || i, 1, 'l' FROM n;")
    t = attendre(lambda: egaux([a, b, c]) and c.sql("SELECT count(*) FROM stock_articles;").strip() == "2000", 120,
                 "first convergence of 2,000 rows")
    print("2,000 rows on three devices in %.1f s" % t)
    time.sleep(3)  # the last sessions end
    for x in (a, b, c):
        compter_sessions(x)
    a.appeler("enregistrer_membre", {"membre": {"id": ident, "prenom": "Ana", "categorie": "adulte", "traitements": "",
                                                "allergies": "", "notes": "Riz : 10"}})
    attendre(lambda: egaux([a, b, c]) and "Riz" in c.sql("SELECT notes FROM membres;"), 60, "the edit reaches every device")
    time.sleep(3)
    octets = [octets_sessions(x) for x in (a, b, c)]
    print("one small edit: %s bytes of TCP received by each device's sessions" % octets)
    assert sum(octets) < 16000, octets


def partition(r):
    (a, b, c), _ = foyer_de(["alpha", "bravo", "charlie"], r)
    a.membre("Ana")
    attendre(lambda: egaux([a, b, c]) and len(c.prenoms()) == 1, 60, "first convergence")
    c.couper()
    a.membre("Apres")
    b.membre("Bastien")
    attendre(lambda: egaux([a, b]) and len(a.prenoms()) == 3, 60, "the two connected devices converge")
    time.sleep(12)
    assert c.prenoms() == ["Ana"], "the cut-off device heard something: %s" % c.prenoms()
    c.retablir()
    t = attendre(lambda: egaux([a, b, c]), 60, "the cut-off device catches up")
    print("caught up %.1f s after the partition was lifted" % t)
    assert c.prenoms() == ["Ana", "Apres", "Bastien"], c.prenoms()


def tampon(appareil, ident):
    lamport, numero = appareil.sql("SELECT lamport, appareil FROM synchro_lignes WHERE tab = 'membres' AND rid = %d;"
                                   % ident).strip().split("|")
    return int(lamport), int(numero)


def conflit(r):
    (a, b, c), _ = foyer_de(["alpha", "bravo", "charlie"], r)
    ident = a.membre("Ana")
    attendre(lambda: egaux([a, b, c]) and len(c.prenoms()) == 1, 60, "first convergence")
    c.couper()
    id_c = int(c.sql("SELECT id FROM membres;").strip())
    a.membre("Ana-alpha", ident)
    for i in range(3):  # several edits on the cut-off side: its clock moves further
        c.membre("Ana-charlie-%d" % i, id_c)
    attendre(lambda: egaux([a, b]), 60, "the connected side converges")
    gagnant = max([(tampon(a, ident), "Ana-alpha"), (tampon(c, id_c), "Ana-charlie-2")])
    c.retablir()
    attendre(lambda: egaux([a, b, c]), 60, "convergence after the partition")
    for x in (a, b, c):
        assert x.prenoms() == [gagnant[1]], (x.nom, x.prenoms(), gagnant)
        assert tampon(x, int(x.sql("SELECT id FROM membres;").strip())) == gagnant[0]
    print("the greater stamp %s won on every device: %s" % (gagnant[0], gagnant[1]))


def pertes(r):
    (a, b, c), _ = foyer_de(["alpha", "bravo", "charlie"], r)
    for x in (a, b, c):
        x.couper(pertes=30)
    debut = time.monotonic()
    a.membre("Ana")
    b.membre("Bastien")
    c.membre("Chloé")
    vues = set()
    def fini():
        for x in (a, b, c):
            e = x.appeler("appareils_lies")["foyer"]["erreur"]
            if e:
                vues.add("%s: %s" % (x.nom, e))
        return egaux([a, b, c]) and len(a.prenoms()) == 3
    try:
        attendre(fini, 30, "convergence with 30 % loss")
    finally:
        print("\n".join(sorted(vues)), file=sys.stderr)
    print("convergence with 30 %% loss in %.1f s" % (time.monotonic() - debut))


def etrangers(r):
    cle = cle_foyer()
    a = r.ajouter("alpha")
    b = r.ajouter("bravo")
    voisin = r.ajouter("voisin")
    dehors = r.ajouter("dehors", ip="198.51.100.7")
    for x in (a, b, dehors):
        x.rejoindre(cle)
    voisin.rejoindre(cle_foyer())
    a.membre("Ana")
    voisin.membre("Victor")
    dehors.membre("Dora")
    attendre(lambda: egaux([a, b]) and b.prenoms() == ["Ana"], 60, "the household's two devices converge")
    time.sleep(15)  # three announcements of everyone
    for x, autre in ((a, "bravo"), (b, "alpha")):
        noms = [d["nom"] for d in x.appeler("appareils_lies")["foyer"]["appareils"]]
        assert noms == [autre], (x.nom, noms)
        assert x.prenoms() == ["Ana"], (x.nom, x.prenoms())
    print("another household and a device at 198.51.100.7 were never listed")


# Listens on the bridge (an address of its own, port 48868): writes one line
# "source ttl hex" per datagram; a line "rejouer SOURCE DESTINATION" on its
# input sends the last datagram heard from SOURCE to DESTINATION again.
ESPION = r"""
import select, socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
s.setsockopt(socket.IPPROTO_IP, getattr(socket, "IP_RECVTTL", 12), 1)  # Linux's value
s.bind(("0.0.0.0", 48868))
derniers = {}
print("pret", flush=True)
while True:
    prets = select.select([s, sys.stdin], [], [])[0]
    if sys.stdin in prets:
        ligne = sys.stdin.readline()
        if not ligne:
            break
        _, source, destination = ligne.split()
        s.sendto(derniers[source], (destination, 48868))
        print("rejoue", flush=True)
    if s in prets:
        donnees, aux, _, (ip, _port) = s.recvmsg(4096, socket.CMSG_SPACE(4))
        ttl = [int.from_bytes(d, "little") for niveau, genre, d in aux if genre == socket.IP_TTL]
        derniers[ip] = donnees
        print(ip, ttl[0] if ttl else -1, donnees.hex(), flush=True)
"""


# A stranger's attacks, run in its own namespace: it never has the key.
# "gouttes ADDR..." keeps ten connections to each ADDR dripping a byte every
# 2 s, opening a new one whenever one is closed; "rejeu SOURCE VICTIM"
# keeps the first household announcement SOURCE broadcast and, once told
# "rejouer", sends it to VICTIM every second while it answers any session
# with a hello of the household's group and then drips; "memoire ADDR N"
# learns the group from a broadcast hello header, opens N sessions to ADDR,
# each announcing a 48 MiB frame and sending all of it but its last byte,
# then holds them. Each prints "pret", and its figures as JSON for "bilan".
PIRATE = r"""
import json, os, select, socket, sys, time
mode, args = sys.argv[1], sys.argv[2:]
bilan = {"ouvertes": 0, "fermees": 0, "sessions": 0, "envoyes": []}

def adresse(texte):
    ip, port = texte.rsplit(":", 1)
    return ip, int(port)

def annonces():
    u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    u.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    u.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    u.bind(("0.0.0.0", 48871))
    return u

def repondre():
    for ligne in sys.stdin:
        if ligne.strip() == "bilan":
            print(json.dumps(bilan), flush=True)

if mode == "gouttes":
    cibles = [adresse(a) for a in args]
    gouttes = {}
    def ouvrir(cible):
        try:
            c = socket.create_connection(cible, timeout=2)
        except OSError:
            return
        c.setblocking(False)
        gouttes[c] = cible
        bilan["ouvertes"] += 1
    for cible in cibles:
        for _ in range(10):
            ouvrir(cible)
    print("pret", flush=True)
    prochaine = time.monotonic()
    while True:
        attente = max(0, prochaine - time.monotonic())
        prets = select.select([sys.stdin] + list(gouttes), [], [], attente)[0]
        if sys.stdin in prets:
            if not sys.stdin.readline():
                break
            print(json.dumps(bilan), flush=True)
        goutte = time.monotonic() >= prochaine
        if goutte:
            prochaine += 2
        fermes = []
        for c in gouttes:
            try:
                if c in prets and not c.recv(4096):
                    fermes.append(c)
                elif goutte:
                    c.send(b"Z")
            except OSError:
                fermes.append(c)
        for c in fermes:
            bilan["fermees"] += 1
            cible = gouttes.pop(c)
            c.close()
            ouvrir(cible)
elif mode == "rejeu":
    source, victime = args
    u = annonces()
    while True:
        donnees, (ip, _) = u.recvfrom(2048)
        if ip == source:
            break
    e = socket.socket()
    e.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    e.bind(("0.0.0.0", 48871))
    e.listen(16)
    print("pret", flush=True)
    # What a session gets, a byte a second: a frame of 4096 bytes announced.
    trame = b"\x00\x00\x10\x00" + bytes(4096)
    sessions, rejouer, prochaine = {}, False, 0
    while True:
        prets = select.select([sys.stdin, e] + list(sessions), [], [], 0.5)[0]
        if sys.stdin in prets:
            ligne = sys.stdin.readline()
            if not ligne:
                break
            if ligne.strip() == "rejouer":
                rejouer = True
            else:
                print(json.dumps(bilan), flush=True)
        if e in prets:
            c, _ = e.accept()
            bilan["sessions"] += 1
            c.settimeout(5)
            try:
                bonjour = c.recv(52)
                c.sendall(bonjour[:12] + os.urandom(40))
                sessions[c] = 0
            except OSError:
                c.close()
        for c in [c for c in sessions if c in prets]:
            try:
                if not c.recv(65536):
                    raise OSError
            except OSError:
                del sessions[c]
                c.close()
        if rejouer and time.monotonic() >= prochaine:
            prochaine = time.monotonic() + 1
            u.sendto(donnees, (victime, 48871))
            for c in sessions:
                try:
                    c.send(trame[sessions[c]:sessions[c] + 1])
                    sessions[c] += 1
                except OSError:
                    pass
elif mode == "memoire":
    cible, nombre = adresse(args[0]), int(args[1])
    u = annonces()
    groupe = u.recvfrom(2048)[0][4:12]
    sessions = []
    for _ in range(nombre):
        c = socket.create_connection(cible, timeout=5)
        sessions.append(c)
        envoyes = 0
        try:
            c.sendall(b"ZQF\x01" + groupe + os.urandom(32) + (7).to_bytes(8, "little"))
            recu = b""
            while len(recu) < 52:
                morceau = c.recv(52 - len(recu))
                if not morceau:
                    raise OSError
                recu += morceau
            c.sendall((50331648).to_bytes(4, "big"))
            reste, morceau = 50331648 - 1, os.urandom(1 << 20)
            while reste:
                n = c.send(morceau[:min(reste, len(morceau))])
                envoyes += n
                reste -= n
        except OSError:
            pass
        bilan["envoyes"].append(envoyes)
    print("pret", flush=True)
    repondre()
"""


def terminaux(appareil):
    return [(t["indicatif"], t["a_jour"]) for t in appareil.appeler("etat_radio")["wifi"]["terminaux"]]


def wifi(r):
    a, b, c = r.ajouter("alpha"), r.ajouter("bravo"), r.ajouter("charlie")
    lien = a.appeler("creer_canal_prive", {"nom": "Foyer", "prereglage": "long-fast"})["groupe"]["lien"]
    b.appeler("importer_canal_prive", {"lien": lien})
    c.appeler("creer_canal_prive", {"nom": "Autre", "prereglage": "long-fast"})
    sh("ip", "-n", PONT, "addr", "add", "10.77.%d.250/24" % RESEAU, "dev", "br0")
    sh("ip", "-n", PONT, "route", "add", "default", "dev", "br0")
    espion = subprocess.Popen(["ip", "netns", "exec", PONT, sys.executable, "-c", ESPION], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    try:
        assert espion.stdout.readline().strip() == "pret"
        for x in (a, b, c):
            p = x.appeler("lire_parametres")
            p["messagerie"].update({"port": "", "wifi_local": True, "indicatif": x.nom})
            x.appeler("enregistrer_parametres", {"valeur": p})
            assert x.appeler("connecter_radio") is None, x.nom
        t = attendre(lambda: terminaux(a) == [("bravo", True)] and terminaux(b) == [("alpha", True)], 60,
                     "the two stations of one channel list each other, up to date")
        print("the two stations listed each other in %.1f s" % t)
        time.sleep(11)  # two more announcements of everyone
        assert terminaux(a) == [("bravo", True)] and terminaux(b) == [("alpha", True)], (terminaux(a), terminaux(b))
        assert terminaux(c) == [], terminaux(c)

        a.appeler("deconnecter_radio")
        attendre(lambda: terminaux(b) == [], 30, "the stopped station leaves the list")
        lignes = []
        espion.stdin.write("rejouer %s %s\n" % (a.ip, b.ip))
        espion.stdin.flush()
        while True:  # what the spy heard so far: it answers once the replay is done
            ligne = espion.stdout.readline().strip()
            if ligne == "rejoue":
                break
            lignes.append(ligne)
            if len(lignes) > 100000:
                raise SystemExit("the spy never answered")
        ttls = {int(l.split()[1]) for l in lignes}
        sources = {l.split()[0] for l in lignes}
        assert ttls == {1}, ttls
        assert {a.ip, b.ip, c.ip} <= sources, sources
        assert all(bytes.fromhex(l.split()[2])[:4] == b"ZQW\x01" for l in lignes)
        time.sleep(3)
        assert terminaux(b) == [], "a replayed datagram was taken: %s" % terminaux(b)
        print("%d datagrams, all with TTL 1; the third channel never listed; a replay refused" % len(lignes))
    finally:
        espion.kill()
        espion.wait()


def chronometrer(appareil, commande, arguments):
    debut = time.monotonic()
    reponse = appareil.appeler(commande, arguments)
    return reponse, time.monotonic() - debut


# Six pairing requests of 54 bytes broadcast to the invitation's port,
# each with an identifier and a SPAKE2 message of random bytes that no
# name ever follows, and two datagrams of other services.
PARASITES = r"""
import os, socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
for _ in range(6):
    s.sendto(b"ZQL\x01\x01" + os.urandom(16) + b"A" + os.urandom(32), ("255.255.255.255", 48870))
s.sendto(b"ZQF\x01" + os.urandom(50), ("255.255.255.255", 48870))
s.sendto(b"ZQL\x01\x03" + os.urandom(40), ("255.255.255.255", 48870))
"""


def invitation_de(a):
    return a.appeler("appareils_lies")["invitation"]


def faux_numero(numero):
    return "%06d" % ((int(numero) + 1) % 1000000)


def invitation(r):
    a, b, c, d = (r.ajouter(n) for n in ("alpha", "bravo", "charlie", "delta"))
    a.membre("Ana")
    b.membre("Bastien")
    c.membre("Chloé")
    numero = a.appeler("inviter_appareil", {"role": "foyer"})["invitation"]["numero"]

    refus, duree = chronometrer(b, "rejoindre_par_numero", {"numero": faux_numero(numero)})
    assert "Numéro incorrect" in json.dumps(refus, ensure_ascii=False), refus
    assert 1.9 <= duree <= 3.5, "a wrong number is refused about 2 s after the first answer, not in %.1f s" % duree
    print("wrong number refused in %.1f s" % duree)
    apercu = b.appeler("rejoindre_par_numero", {"numero": numero[:3] + " " + numero[3:]})
    assert apercu["role"] == "foyer" and apercu["deja_membre"] is False, apercu
    attendre(lambda: invitation_de(a)["etat"] == "liee", 10, "the invitation ends linked")
    assert invitation_de(a)["nom"] == b.appeler("appareils_lies")["nom"], invitation_de(a)
    b.appeler("accepter_liaison", {"garderDonnees": False})
    assert "Bastien" not in b.prenoms(), b.prenoms()
    attendre(lambda: b.prenoms() == ["Ana"], 60, "bravo holds alpha's rows only, once synced")
    assert a.prenoms() == ["Ana"], a.prenoms()

    numero = a.appeler("inviter_appareil", {"role": "foyer"})["invitation"]["numero"]
    c.appeler("rejoindre_par_numero", {"numero": numero})
    c.appeler("accepter_liaison", {"garderDonnees": True})
    attendre(lambda: all(x.prenoms() == ["Ana", "Chloé"] for x in (a, b, c)), 60,
             "charlie keeps its rows and the household gets them")

    # Two devices on one number at once: one gets in, the other is told.
    e = r.ajouter("echo")
    numero = a.appeler("inviter_appareil", {"role": "foyer"})["invitation"]["numero"]
    reponses = {}
    fils = [threading.Thread(target=lambda x=x: reponses.__setitem__(x.nom, x.appeler("rejoindre_par_numero", {"numero": numero})))
            for x in (d, e)]
    for f in fils:
        f.start()
    for f in fils:
        f.join()
    entres = [nom for nom, rep in reponses.items() if isinstance(rep, dict)]
    assert len(entres) == 1, reponses
    refuse = next(rep for rep in reponses.values() if not isinstance(rep, dict))
    assert "un autre appareil l'a déjà utilisée" in refuse, refuse
    attendre(lambda: invitation_de(a)["etat"] == "liee", 10, "the invitation ends linked")
    entre = d if entres == ["delta"] else e
    assert invitation_de(a)["nom"] == entre.appeler("appareils_lies")["nom"], invitation_de(a)
    print("two at once: %s in, the other told: %s" % (entres[0], refuse))

    # Stray pairing datagrams from a stranger before the rightful device.
    pirate = r.pirate()
    numero = a.appeler("inviter_appareil", {"role": "foyer"})["invitation"]["numero"]
    sh("ip", "netns", "exec", pirate.ns, sys.executable, "-c", PARASITES)
    apercu = entre.appeler("rejoindre_par_numero", {"numero": numero})
    assert isinstance(apercu, dict) and apercu["role"] == "foyer", apercu
    attendre(lambda: invitation_de(a)["etat"] == "liee", 10, "the invitation ends linked after the strays")
    print("six stray requests first: the rightful device still joined")

    # Five wrong numbers close the invitation; the right one is then told why.
    numero = a.appeler("inviter_appareil", {"role": "foyer"})["invitation"]["numero"]
    for _ in range(4):
        refus = d.appeler("rejoindre_par_numero", {"numero": faux_numero(numero)})
        assert "Numéro incorrect" in refus, refus
    assert invitation_de(a)["etat"] == "attente", invitation_de(a)
    refus = d.appeler("rejoindre_par_numero", {"numero": faux_numero(numero)})
    assert invitation_de(a)["etat"] == "epuisee", invitation_de(a)
    refus, duree = chronometrer(d, "rejoindre_par_numero", {"numero": numero})
    assert "fermée après 5 essais" in refus, refus
    assert 1.9 <= duree <= 3.5, "the closed invitation says so within about 2 s, not %.1f s" % duree
    print("fifth wrong number: invitation %s; the right number then told in %.1f s: %s"
          % (invitation_de(a)["etat"], duree, refus))


def appairage_arrets(r):
    """kill -9 at the steps of a pairing: the inviter while its number is
    shown, the joiner holding a link it has not yet accepted. Each restart
    leaves a device that says what became of it, and pairs afterwards."""
    a, b = r.ajouter("alpha"), r.ajouter("bravo")
    a.membre("Ana")
    b.membre("Bastien")

    numero = a.appeler("inviter_appareil", {"role": "foyer"})["invitation"]["numero"]
    a.tuer()
    a.demarrer()
    assert invitation_de(a) is None, invitation_de(a)
    refus = b.appeler("rejoindre_par_numero", {"numero": numero})
    assert "Aucun appareil n'a répondu" in json.dumps(refus, ensure_ascii=False), refus
    print("inviter killed: no invitation after its restart; the number finds no one")

    numero = a.appeler("inviter_appareil", {"role": "foyer"})["invitation"]["numero"]
    apercu = b.appeler("rejoindre_par_numero", {"numero": numero})
    assert apercu["role"] == "foyer", apercu
    attendre(lambda: invitation_de(a)["etat"] == "liee", 10, "the invitation ends linked")
    b.tuer()
    b.demarrer()
    refus = b.appeler("accepter_liaison", {"garderDonnees": False})
    assert refus == "Aucune invitation en attente.", refus
    assert b.prenoms() == ["Bastien"], b.prenoms()
    print("joiner killed before accepting: the link went with it, its rows stay")

    numero = a.appeler("inviter_appareil", {"role": "foyer"})["invitation"]["numero"]
    b.appeler("rejoindre_par_numero", {"numero": numero})
    b.appeler("accepter_liaison", {"garderDonnees": False})
    attendre(lambda: b.prenoms() == ["Ana"] and a.prenoms() == ["Ana"], 60, "the two devices pair and sync afterwards")
    print("paired afterwards: both hold alpha's rows")


def textes(appareil, texte):
    return [m for m in appareil.appeler("messages_radio", {"limite": 500}) if m["texte"] == texte]


def wifi_messages(r):
    """Two Wi-Fi-only stations: a shared point reaches the other as the
    sharer's, a household sheet is listed after the station's own, a text to everyone reaches the other once,
    its receipt comes back, and what the other erased is not merged back."""
    a, b = r.ajouter("alpha"), r.ajouter("bravo")
    lien = a.appeler("creer_canal_prive", {"nom": "Foyer", "prereglage": "long-fast"})["groupe"]["lien"]
    b.appeler("importer_canal_prive", {"lien": lien})
    for x in (a, b):
        p = x.appeler("lire_parametres")
        p["messagerie"].update({"port": "", "wifi_local": True, "indicatif": x.nom})
        x.appeler("enregistrer_parametres", {"valeur": p})
        assert x.appeler("connecter_radio") is None, x.nom
    attendre(lambda: terminaux(a) == [("bravo", True)] and terminaux(b) == [("alpha", True)], 60,
             "the two stations list each other")
    noeud_a = a.appeler("etat_radio")["noeud"]
    noeud_b = b.appeler("etat_radio")["noeud"]
    assert noeud_a and noeud_b and noeud_a != noeud_b, (noeud_a, noeud_b)

    a.appeler("partager_point_radio", {"nom": "Source", "note": "eau potable", "categorie": "autre",
                                       "latitude": 48.1, "longitude": -1.6})
    attendre(lambda: [o["de"] for o in b.appeler("objets_radio") if o["nom"] == "Source"] == [noeud_a], 30,
             "the point shared on alpha is listed on bravo as alpha's")

    for x, nom in ((b, "Foyer Bravo"), (a, "Foyer Alpha")):
        x.appeler("partager_foyer_radio", {"partage": {"nom": nom, "position": False, "ressources": [],
                                                        "membres": [{"prenom": "Ana", "categorie": "adulte"}]}})
    attendre(lambda: [f["nom"] for f in b.appeler("foyers_radio")] == ["Foyer Bravo", "Foyer Alpha"], 30,
             "alpha's household sheet is listed on bravo after bravo's own")

    a.appeler("envoyer_texte_radio", {"texte": "Bonjour à tous"})
    attendre(lambda: len(textes(b, "Bonjour à tous")) == 1, 30, "the text reaches bravo")
    recu = textes(b, "Bonjour à tous")[0]
    assert recu["de"] == noeud_a and recu["etat"] == "recu", recu
    t = attendre(lambda: textes(a, "Bonjour à tous")[0]["recu_par"] == [noeud_b], 60,
                 "bravo's receipt adds it to recu_par on alpha")
    print("the text reached bravo once; its receipt came back in %.1f s" % t)
    time.sleep(12)  # announcements and history reconciliation in both ways
    assert len(textes(b, "Bonjour à tous")) == 1, textes(b, "Bonjour à tous")
    assert len(textes(a, "Bonjour à tous")) == 1, textes(a, "Bonjour à tous")

    b.appeler("effacer_messages_radio")
    assert textes(b, "Bonjour à tous") == []
    time.sleep(12)
    assert textes(b, "Bonjour à tous") == [], "an erased text came back: %s" % textes(b, "Bonjour à tous")
    a.appeler("envoyer_texte_radio", {"texte": "Après l'effacement"})
    attendre(lambda: len(textes(b, "Après l'effacement")) == 1, 30, "a new text still reaches bravo")
    print("recorded once on each side; the erased text stayed erased")


def appeler_binaire(appareil, commande, fichier):
    """A command whose body is a file's raw bytes, as the interface uploads it."""
    r = sh("ip", "netns", "exec", appareil.ns, "curl", "-s", "-S", "-X", "POST", "-H",
           "Content-Type: application/octet-stream", "--data-binary", "@" + fichier,
           "http://127.0.0.1:%d/ipc/%s" % (appareil.port, commande))
    try:
        return json.loads(r.stdout) if r.stdout.strip() else None
    except ValueError:
        return r.stdout


def aleatoire(chemin, octets):
    with open(chemin, "wb") as f:
        while octets > 0:
            n = min(octets, 1 << 24)
            f.write(os.urandom(n))
            octets -= n
    return chemin


def envoi_fichier(chemin, nom, source):
    """The upload body of a file to share: header length (32 bits, little-endian), header, bytes."""
    entete = json.dumps({"nom": nom}).encode()
    with open(chemin, "wb") as f, open(source, "rb") as contenu:
        f.write(len(entete).to_bytes(4, "little") + entete)
        shutil.copyfileobj(contenu, f, 1 << 20)
    return chemin


def sha256sum(chemin):
    return sh("sha256sum", chemin).stdout.split()[0]


def reception(appareil, nom):
    for t in appareil.appeler("etat_partage")["receptions"]:
        if t["nom"] == nom:
            return t
    return None


def dans_etat(appareil, nom, etats):
    t = reception(appareil, nom)
    return t if t and t["etat"] in etats else None


def en_clair(appareil, transfert):
    """A received file copied out of the received folder, in clear, as the user takes it out."""
    return appareil.appeler("exporter_fichier_recu", {"id": transfert["id"]})


def partiels(appareil):
    """The partial files of the transfers under way, by size."""
    dossier = os.path.join(appareil.racine, "donnees", "radio", "partage", "en-cours")
    if not os.path.isdir(dossier):
        return []
    return [os.path.getsize(os.path.join(dossier, n, "fichier")) for n in os.listdir(dossier)
            if os.path.exists(os.path.join(dossier, n, "fichier"))]


def nft(appareil, regles):
    sh("ip", "netns", "exec", appareil.ns, "nft", "-f", "-", input=regles)


def compter(appareil, source_ip, port):
    """Counts from zero the bytes the device receives from source_ip's port."""
    sh("ip", "netns", "exec", appareil.ns, "nft", "delete", "table", "inet", "tarvik_compte", check=False)
    nft(appareil, "table inet tarvik_compte {\n chain entree { type filter hook input priority 0; ip saddr %s"
        " tcp sport %d counter; }\n}\n" % (source_ip, port))


def compteur(appareil, table):
    r = sh("ip", "netns", "exec", appareil.ns, "nft", "-j", "list", "table", "inet", table)
    for objet in json.loads(r.stdout)["nftables"]:
        for e in objet.get("rule", {}).get("expr", []):
            if "counter" in e:
                return e["counter"]["bytes"]
    raise SystemExit("no counter in %s" % r.stdout)


def brider(appareil, debit):
    """Caps what the device sends, so that a transfer lasts long enough to be cut."""
    sh("ip", "netns", "exec", appareil.ns, "tc", "qdisc", "replace", "dev", "eth0", "root", "tbf", "rate", debit,
       "burst", "256kb", "latency", "400ms")


def paquet(dossier, nom, fichiers, signe=True):
    """A package folder: its files, the manifest listing them, signed with the test publisher key."""
    liste = []
    for chemin, octets in fichiers.items():
        os.makedirs(os.path.dirname(os.path.join(dossier, chemin)), exist_ok=True)
        with open(os.path.join(dossier, chemin), "wb") as f:
            f.write(octets)
        liste.append({"chemin": chemin, "octets": len(octets), "sha256": sha256sum(os.path.join(dossier, chemin))})
    manifeste = os.path.join(dossier, "manifeste-pelmun.json")
    with open(manifeste, "w", encoding="utf-8") as f:
        json.dump({"format": 1, "nom": nom, "version": "2026.1", "publie_le": "2026-12-01", "notes": None,
                   "fichiers": liste}, f, indent=2)
    if signe:
        cle = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "donnees", "paquets", "editeur-essai.pem")
        sh("openssl", "pkeyutl", "-sign", "-rawin", "-inkey", cle, "-in", manifeste, "-out",
           os.path.join(dossier, "manifeste-pelmun.sig"))
    return dossier


def manifeste_garde(appareil, nom):
    """The folder where the device keeps the installed package `nom`'s manifest."""
    racine = os.path.join(appareil.racine, "donnees", "paquets-installes")
    for d in os.listdir(racine):
        with open(os.path.join(racine, d, "manifeste-pelmun.json"), encoding="utf-8") as f:
            if json.load(f)["nom"] == nom:
                return os.path.join(racine, d)
    raise SystemExit("%s keeps no manifest of %s" % (appareil.nom, nom))


def transferts(r):
    """Two Wi-Fi-only stations of one private channel: files shared on alpha
    reach bravo's received folder byte for byte; the firewall cutting the
    link mid-file makes bravo wait, then resume from its partial length once
    lifted; an interrupted transfer stays so with its partial; a signed pack
    installed on alpha is received and installed on bravo, a tampered and an
    unsigned one are refused."""
    a, b = r.ajouter("alpha"), r.ajouter("bravo")
    canal_prive(a, b)
    installer_packs(r, a)  # before any poll: alpha lists them with its first catalogue
    connecter_stations(a, b)
    debut = time.monotonic()
    # Within a minute of alpha's first listing of its packs (it keeps the list that long).
    recevoir_packs(r, a, b)
    recevoir_fichiers(r, a, b)
    print("transfers scenario: %.1f s after the stations listed each other" % (time.monotonic() - debut))


def canal_prive(a, b):
    lien = a.appeler("creer_canal_prive", {"nom": "Foyer", "prereglage": "long-fast"})["groupe"]["lien"]
    b.appeler("importer_canal_prive", {"lien": lien})


def connecter_stations(a, b):
    """Two Wi-Fi-only stations of one private channel that list each other and serve their offers."""
    for x in (a, b):
        p = x.appeler("lire_parametres")
        p["messagerie"].update({"port": "", "wifi_local": True, "indicatif": x.nom})
        x.appeler("enregistrer_parametres", {"valeur": p})
        assert x.appeler("connecter_radio") is None, x.nom
    for x in (a, b):  # the limit bounds both what is shared and what is received
        assert x.appeler("regler_partage", {"reglages": {"limite_mo": 500, "reception_auto": True}}) is None
    attendre(lambda: terminaux(a) == [(b.nom, True)] and terminaux(b) == [(a.nom, True)], 60,
             "the two stations list each other")
    for x in (a, b):
        attendre(lambda: x.appeler("etat_partage")["en_service"], 10, "%s serves its offers" % x.nom)


def installer_packs(r, a):
    """Three packs installed on alpha from signed packages, the second's file
    then changed in place (same size): alpha offers all three."""
    paquets = os.path.join(r.dossier, "paquets")
    for nom, chemin in (("Cartes du val", "donnees/carte/val.pmtiles"), ("Fiches altérées", "donnees/fiches/eau.txt"),
                        ("Guide sans signature", "donnees/guide/abri.txt")):
        dossier = paquet(os.path.join(paquets, nom), nom, {chemin: os.urandom(300000)})
        installe = a.appeler("installer_mise_a_jour", {"dossier": dossier})
        assert isinstance(installe, dict), (nom, installe)
    with open(os.path.join(a.racine, "donnees", "fiches", "eau.txt"), "r+b") as f:  # same size, one byte changed
        f.seek(1000)
        octet = f.read(1)
        f.seek(1000)
        f.write(bytes([octet[0] ^ 1]))


def recevoir_packs(r, a, b):
    """Received on bravo: the signed one installed, the tampered one refused
    by its digest, the one whose signature alpha lost since listing it
    refused as unsigned."""
    paquets = os.path.join(r.dossier, "paquets")
    b.appeler("actualiser_partage")
    attendre(lambda: len(b.appeler("packs_reseau")) == 3, 30, "alpha's three packs are offered to bravo")
    offres = {p["nom"]: p for p in b.appeler("packs_reseau")}
    # Gone after alpha listed it: alpha, its listing kept for a minute, offers it without a signature.
    os.remove(os.path.join(manifeste_garde(a, "Guide sans signature"), "manifeste-pelmun.sig"))
    for nom in ("Cartes du val", "Fiches altérées", "Guide sans signature"):
        assert b.appeler("recevoir_pack_reseau", {"source": offres[nom]["source"], "id": offres[nom]["id"]}) is None
    fini = lambda nom: dans_etat(b, nom, ["termine", "erreur", "interrompu", "refuse"])
    attendre(lambda: all(fini(n) for n in offres), 45, "the three pack transfers end")
    bon = reception(b, "Cartes du val")
    assert bon["etat"] == "termine", bon
    assert sha256sum(os.path.join(b.racine, "donnees", "carte", "val.pmtiles")) == \
        sha256sum(os.path.join(paquets, "Cartes du val", "donnees", "carte", "val.pmtiles"))
    installe = {p["nom"]: (p["installe"], p["version_installee"]) for p in b.appeler("packs_reseau")}
    assert installe["Cartes du val"] == (True, "2026.1"), installe
    altere = reception(b, "Fiches altérées")
    assert altere["etat"] == "erreur" and altere["erreur"] == \
        "« donnees/fiches/eau.txt » ne correspond pas à son empreinte SHA-256 : fichier altéré, refusé.", altere
    nu = reception(b, "Guide sans signature")
    assert nu["etat"] == "erreur" and nu["erreur"] == \
        "Le pack offert par alpha n'est pas signé : réception refusée.", nu
    for chemin in ("fiches/eau.txt", "guide/abri.txt"):
        assert not os.path.exists(os.path.join(b.racine, "donnees", chemin)), chemin
    attente = os.path.join(b.racine, "donnees", "telechargements")
    assert not os.path.exists(os.path.join(attente, offres["Guide sans signature"]["id"] + ".reseau")), \
        os.listdir(attente)
    assert not os.path.exists(os.path.join(attente, offres["Fiches altérées"]["id"] + ".reseau", "donnees", "fiches",
                                           "eau.txt")), "the altered file was kept"
    print("the signed pack installed on bravo; refused: %s | %s" % (altere["erreur"], nu["erreur"]))


def partager_notes(a, b):
    """notes.txt of a's exports folder, shared: how long until it ends on b, and b's transfer."""
    exports = os.path.join(a.racine, "exports")
    os.makedirs(exports, exist_ok=True)
    aleatoire(os.path.join(exports, "notes.txt"), 70000)
    assert a.appeler("partager_export", {"nom": "notes.txt"}) is None
    b.appeler("actualiser_partage")
    t = attendre(lambda: dans_etat(b, "notes.txt", ["termine", "erreur"]), 30, "notes.txt reaches %s" % b.nom)
    recu = reception(b, "notes.txt")
    assert recu["etat"] == "termine", recu
    return t, recu


def recevoir_fichiers(r, a, b):
    """A file of alpha's exports folder, then two uploaded raw: the first
    cut by the firewall mid-file and resumed, the second interrupted."""
    port = a.appeler("etat_partage")["port"]
    t, recu = partager_notes(a, b)
    exports = os.path.join(a.racine, "exports")
    assert os.path.dirname(recu["chemin"]) == b.appeler("etat_partage")["dossier_recus"], recu
    # Kept encrypted under the data folder's key; copied out, the bytes alpha shared.
    assert sha256sum(recu["chemin"]) != recu["sha256"], "a received file sits in clear"
    assert sha256sum(en_clair(b, recu)) == sha256sum(os.path.join(exports, "notes.txt")) == recu["sha256"], recu
    envoi = [e for e in a.appeler("etat_partage")["envois"] if e["nom"] == "notes.txt"]
    assert [(x["indicatif"], x["fait"]) for x in envoi[0]["remises"]] == [("bravo", 70000)], envoi
    print("an exported file reached bravo's received files in %.1f s, same SHA-256" % t)

    taille = 300 * 1000 * 1000
    source = aleatoire(os.path.join(r.dossier, "carte.mbtiles"), taille)
    brider(a, "400mbit")
    reponse = appeler_binaire(a, "partager_fichier", envoi_fichier(os.path.join(r.dossier, "envoi"), "carte.mbtiles",
                                                                   source))
    assert reponse is None, reponse
    os.remove(os.path.join(r.dossier, "envoi"))
    b.appeler("actualiser_partage")
    attendre(lambda: (dans_etat(b, "carte.mbtiles", ["en-cours"]) or {}).get("fait", 0) > taille // 4, 30,
             "a quarter of the large file reaches bravo")
    nft(a, "table inet tarvik_coupure {\n chain sortie { type filter hook output priority 0; tcp sport %d drop; }\n}\n"
        % port)
    t = attendre(lambda: dans_etat(b, "carte.mbtiles", ["en-attente", "erreur", "termine"]), 60,
                 "bravo sees the link cut")
    coupe = reception(b, "carte.mbtiles")
    assert coupe["etat"] == "en-attente", coupe
    assert (coupe["erreur"] or "").startswith("Coupure, reprise automatique : "), coupe
    partiel = partiels(b)
    assert len(partiel) == 1 and taille // 4 < partiel[0] < taille, (partiel, taille)
    print("cut after %d bytes; bravo waits again %.1f s later: %s" % (partiel[0], t, coupe["erreur"]))
    compter(b, a.ip, port)
    sh("ip", "netns", "exec", a.ns, "tc", "qdisc", "del", "dev", "eth0", "root")
    sh("ip", "netns", "exec", a.ns, "nft", "delete", "table", "inet", "tarvik_coupure")
    t = attendre(lambda: dans_etat(b, "carte.mbtiles", ["termine", "erreur", "interrompu"]), 60,
                 "the large file completes once the link is back")
    fin = reception(b, "carte.mbtiles")
    assert fin["etat"] == "termine", fin
    assert sha256sum(en_clair(b, fin)) == sha256sum(source) == fin["sha256"], fin
    apres = compteur(b, "tarvik_compte")
    reste = taille - partiel[0]
    assert reste <= apres <= reste * 1.02 + 1000000, "resumed at %d of %d, yet %d bytes came" % (partiel[0], taille, apres)
    assert partiels(b) == [], partiels(b)
    print("resumed %.1f s after the rule went: %d bytes for the %d left, same SHA-256" % (t, apres, reste))

    # Interrupted on bravo midway: it stays so, its partial kept.
    brider(a, "80mbit")
    source = aleatoire(os.path.join(r.dossier, "releves.csv"), 100 * 1000 * 1000)
    assert appeler_binaire(a, "partager_fichier", envoi_fichier(os.path.join(r.dossier, "envoi"), "releves.csv",
                                                                source)) is None
    os.remove(os.path.join(r.dossier, "envoi"))
    b.appeler("actualiser_partage")
    attendre(lambda: (dans_etat(b, "releves.csv", ["en-cours"]) or {}).get("fait", 0) > 1000000, 30,
             "the third file is under way")
    ident = reception(b, "releves.csv")["id"]
    assert b.appeler("interrompre_transfert", {"id": ident}) is None
    attendre(lambda: dans_etat(b, "releves.csv", ["interrompu", "erreur", "termine", "en-attente"]), 30,
             "the interruption is recorded")
    arrete = reception(b, "releves.csv")
    assert arrete["etat"] == "interrompu" and arrete["erreur"] is None, arrete
    partiel = partiels(b)
    assert len(partiel) == 1 and 0 < partiel[0] < arrete["octets"], partiel
    b.appeler("actualiser_partage")
    time.sleep(4)  # a poll of alpha's offers and a few turns of the download thread
    encore = reception(b, "releves.csv")
    assert encore["etat"] == "interrompu" and partiels(b) == partiel, (encore, partiels(b))
    noms = [t["nom"] for t in b.appeler("etat_partage")["receptions"]]
    assert noms.count("releves.csv") == 1, noms
    print("interrupted at %d bytes: stays interrupted with its partial" % partiel[0])

    # Asked again, it goes on from there.
    sh("ip", "netns", "exec", a.ns, "tc", "qdisc", "del", "dev", "eth0", "root")
    compter(b, a.ip, port)
    assert b.appeler("recevoir_transfert", {"id": ident}) is None
    attendre(lambda: dans_etat(b, "releves.csv", ["termine", "erreur", "interrompu"]), 30, "the third file completes")
    fin = reception(b, "releves.csv")
    assert fin["etat"] == "termine", fin
    assert sha256sum(en_clair(b, fin)) == sha256sum(source), fin
    reste = fin["octets"] - partiel[0]
    assert reste <= compteur(b, "tarvik_compte") <= reste * 1.02 + 1000000, (reste, compteur(b, "tarvik_compte"))
    print("received again from %d bytes on" % partiel[0])


def lister_par_wifi(r, appareils):
    """Stations of one private channel on the local Wi-Fi only, each sharing and receiving."""
    lien = appareils[0].appeler("creer_canal_prive", {"nom": "Foyer", "prereglage": "long-fast"})["groupe"]["lien"]
    for i, x in enumerate(appareils):
        sur_le_wifi(x, lien if i else None)
    return lien


def sur_le_wifi(x, lien=None):
    """A station on the local Wi-Fi only (of the channel of `lien` when given), sharing and receiving."""
    if lien:
        x.appeler("importer_canal_prive", {"lien": lien})
    p = x.appeler("lire_parametres")
    p["messagerie"].update({"port": "", "wifi_local": True, "indicatif": x.nom})
    x.appeler("enregistrer_parametres", {"valeur": p})
    assert x.appeler("regler_partage", {"reglages": {"limite_mo": 500, "reception_auto": True}}) is None
    relier(x)


def relier(x):
    reponse = x.appeler("connecter_radio")
    assert reponse is None, (x.nom, reponse)


def sans_erreur_de_liste(appareil):
    """The device read back whole the lists it saved (they are encrypted on disk)."""
    vue = appareil.appeler("etat_partage")
    assert isinstance(vue, dict) and not vue.get("erreur"), (appareil.nom, vue)
    return vue


def partager(r, a, nom, octets):
    source = aleatoire(os.path.join(r.dossier, nom), octets)
    envoi = envoi_fichier(os.path.join(r.dossier, "envoi"), nom, source)
    assert appeler_binaire(a, "partager_fichier", envoi) is None
    os.remove(envoi)
    return source


def a_un_quart(r, a, b, nom, taille):
    """A file shared by a slowed alpha, once a quarter of it reached b."""
    brider(a, "200mbit")
    source = partager(r, a, nom, taille)
    b.appeler("actualiser_partage")
    attendre(lambda: (dans_etat(b, nom, ["en-cours"]) or {}).get("fait", 0) > taille // 4, 60,
             "a quarter of %s reaches %s" % (nom, b.nom))
    return source


def arrets(r):
    """kill -9 of the receiving station mid-file, then of the sending one,
    and a receiving disk that fills up: at each restart the saved lists are
    whole, no partial file is shown as received, and the file completes
    from its partial length with the bytes the other shared."""
    a, b = r.ajouter("alpha"), r.ajouter("bravo")
    lien = lister_par_wifi(r, [a, b])
    attendre(lambda: terminaux(a) == [("bravo", True)] and terminaux(b) == [("alpha", True)], 60,
             "the two stations list each other")
    port = a.appeler("etat_partage")["port"]
    taille = 200 * 1000 * 1000

    # The receiver killed midway.
    source = a_un_quart(r, a, b, "atlas.mbtiles", taille)
    b.tuer()
    partiel = partiels(b)
    assert len(partiel) == 1 and 0 < partiel[0] < taille, partiel
    recus = os.path.join(b.racine, "recus")
    assert not os.path.isdir(recus) or not os.listdir(recus), os.listdir(recus)
    b.demarrer()
    sans_erreur_de_liste(b)
    apres = reception(b, "atlas.mbtiles")
    assert apres["etat"] in ("en-attente", "en-cours") and apres.get("chemin") is None, apres
    compter(b, a.ip, port)
    sh("ip", "netns", "exec", a.ns, "tc", "qdisc", "del", "dev", "eth0", "root")
    relier(b)
    attendre(lambda: dans_etat(b, "atlas.mbtiles", ["termine", "erreur", "interrompu"]), 90,
             "the file completes after bravo's restart")
    fin = reception(b, "atlas.mbtiles")
    assert fin["etat"] == "termine", fin
    assert sha256sum(en_clair(b, fin)) == sha256sum(source), fin
    reste = taille - partiel[0]
    venu = compteur(b, "tarvik_compte")
    assert venu <= reste * 1.02 + 1000000, "killed at %d of %d, yet %d bytes came after" % (partiel[0], taille, venu)
    print("bravo killed at %d bytes; restarted, it resumed there (%d bytes came)" % (partiel[0], venu))

    # The sender killed midway.
    source = a_un_quart(r, a, b, "releves.csv", taille)
    a.tuer()
    attendre(lambda: dans_etat(b, "releves.csv", ["en-attente", "erreur", "termine", "interrompu"]), 60,
             "bravo sees alpha gone")
    coupe = reception(b, "releves.csv")
    assert coupe["etat"] == "en-attente", coupe
    a.demarrer()
    envois = [e for e in sans_erreur_de_liste(a)["envois"] if e["nom"] == "releves.csv"]
    assert len(envois) == 1, envois
    relier(a)
    b.appeler("actualiser_partage")
    attendre(lambda: dans_etat(b, "releves.csv", ["termine", "erreur", "interrompu"]), 120,
             "the second file completes after alpha's restart")
    fin = reception(b, "releves.csv")
    assert fin["etat"] == "termine", fin
    assert sha256sum(en_clair(b, fin)) == sha256sum(source), fin
    print("alpha killed mid-file: bravo waited (%s), then completed it" % coupe["erreur"])

    # A receiving disk of 40 MB for a file of 60 MB.
    partage = os.path.join(r.dossier, "charlie", "donnees", "radio", "partage")
    c = r.ajouter("charlie", enveloppe=[
        "unshare", "-m", "--propagation", "private", "sh", "-c",
        'mkdir -p "$1" && mount -t tmpfs -o size=40m tarvik "$1" && shift && exec "$@"', "sh", partage])
    c.membre("Chloé")
    sur_le_wifi(c, lien)
    attendre(lambda: ("alpha", True) in terminaux(c), 60, "charlie lists alpha")
    # Every file alpha offers is larger than charlie's disk: each one fills it.
    partager(r, a, "photos.tar", 60 * 1000 * 1000)
    c.appeler("actualiser_partage")
    grands = ("atlas.mbtiles", "releves.csv", "photos.tar")
    attendre(lambda: all(dans_etat(c, n, ["termine", "erreur", "interrompu"]) for n in grands), 90,
             "the transfers to the small disk end")
    for nom in grands:
        plein = reception(c, nom)
        assert plein["etat"] == "erreur" and plein["erreur"] == "Espace insuffisant : le disque s'est rempli pendant " \
            "la réception de %s, fichier partiel supprimé." % nom, plein
    sans_erreur_de_liste(c)  # the room freed, the list is saved
    assert c.prenoms() == ["Chloé"], c.prenoms()
    source = partager(r, a, "notes.txt", 1000 * 1000)
    c.appeler("actualiser_partage")
    attendre(lambda: dans_etat(c, "notes.txt", ["termine", "erreur", "interrompu"]), 60, "a small file reaches charlie")
    petit = reception(c, "notes.txt")
    assert petit["etat"] == "termine" and sha256sum(en_clair(c, petit)) == sha256sum(source), petit
    print("disk full: %s; the list saved, a small file received after" % reception(c, "photos.tar")["erreur"])


def horloges(r):
    """Two devices whose monotonic clocks are 13 hours apart (time
    namespaces): the household converges, a conflict goes to the greater
    stamp, and a file shared over the Wi-Fi arrives whole."""
    decalages = {"alpha": -3 * 3600, "bravo": 10 * 3600}
    cle = cle_foyer()
    a, b = (r.ajouter(n, enveloppe=["unshare", "-T", "--monotonic", str(d), "--boottime", str(d)])
            for n, d in decalages.items())
    for x in (a, b):
        x.rejoindre(cle)
    ident = a.membre("Ana")
    b.membre("Bastien")
    attendre(lambda: egaux([a, b]) and len(a.prenoms()) == 2, 60, "convergence across the clocks")
    b.couper()
    id_b = int(b.sql("SELECT id FROM membres WHERE prenom = 'Ana';").strip())
    a.membre("Ana-alpha", ident)
    b.membre("Ana-bravo", id_b)
    gagnant = max([(tampon(a, ident), "Ana-alpha"), (tampon(b, id_b), "Ana-bravo")])
    b.retablir()
    attendre(lambda: egaux([a, b]), 60, "convergence after the conflict")
    for x in (a, b):
        assert x.prenoms() == sorted(["Bastien", gagnant[1]]), (x.nom, x.prenoms(), gagnant)
    lignes = a.sql("SELECT count(*) FROM synchro_lignes;")
    time.sleep(12)  # a few more sync rounds: nothing sent again as new
    assert a.sql("SELECT count(*) FROM synchro_lignes;") == lignes and egaux([a, b]), lignes
    lister_par_wifi(r, [a, b])
    attendre(lambda: terminaux(a) == [("bravo", True)] and terminaux(b) == [("alpha", True)], 60,
             "the two stations list each other")
    source = partager(r, a, "notes.txt", 3 * 1000 * 1000)
    b.appeler("actualiser_partage")
    attendre(lambda: dans_etat(b, "notes.txt", ["termine", "erreur", "interrompu"]), 60, "the file reaches bravo")
    recu = reception(b, "notes.txt")
    assert recu["etat"] == "termine" and sha256sum(en_clair(b, recu)) == sha256sum(source), recu
    print("clocks 13 h apart: converged, %s won, the file arrived whole" % gagnant[1])


def gouttes(r):
    """A stranger keeps ten connections to each household port, each
    dripping a byte every 2 s: within its deadline and its two places an
    address, it cannot stop the sync nor the sharing of a file."""
    (a, b), _ = foyer_de(["alpha", "bravo"], r)
    canal_prive(a, b)
    connecter_stations(a, b)
    a.membre("Ana")
    attendre(lambda: egaux([a, b]) and b.prenoms() == ["Ana"], 60, "first convergence")
    pirate = r.pirate()
    attaque, _ = pirate.lancer("gouttes", *["%s:%d" % (x.ip, port) for x in (a, b) for port in (48871, 48869)])
    time.sleep(4)  # every place it can take is taken
    a.membre("Apres")
    b.membre("Bastien")
    t = attendre(lambda: egaux([a, b]) and len(a.prenoms()) == 3, 25, "the two devices sync while hellos drip")
    print("synced %.1f s after two edits, under the attack" % t)
    t, _ = partager_notes(a, b)
    attaque.stdin.write("bilan\n")
    attaque.stdin.flush()
    bilan = json.loads(attaque.stdout.readline())
    print("a shared file came in %.1f s; the stranger opened %d connections, %d of them closed on it"
          % (t, bilan["ouvertes"], bilan["fermees"]))


def rejeu(r):
    """A stranger sends an old announcement of the device that serves
    again, from its own address, to the one that connects: the latter keeps
    to the address its sessions authenticated at and goes on syncing."""
    (a, b), _ = foyer_de(["alpha", "bravo"], r)
    client, serveur = sorted((a, b), key=Appareil.numero)
    pirate = r.pirate()
    attaque, _ = pirate.lancer("rejeu", serveur.ip, client.ip)  # the server's announcement, before any edit
    client.membre("Ana")
    attendre(lambda: egaux([a, b]) and serveur.prenoms() == ["Ana"], 60, "first convergence")
    attaque.stdin.write("rejouer\n")
    attaque.stdin.flush()
    time.sleep(3)
    serveur.membre("Bastien")
    t = attendre(lambda: egaux([a, b]) and len(client.prenoms()) == 2, 20, "an edit reaches the connecting device")
    client.membre("Chloé")
    attendre(lambda: egaux([a, b]) and len(serveur.prenoms()) == 3, 20, "and one leaves it")
    attaque.stdin.write("bilan\n")
    attaque.stdin.flush()
    bilan = json.loads(attaque.stdout.readline())
    assert bilan["sessions"] == 0, "%s connected to the stranger %d times" % (client.nom, bilan["sessions"])
    erreur = client.appeler("appareils_lies")["foyer"]["erreur"] or ""
    assert pirate.ip not in erreur, erreur
    print("synced in %.1f s while the announcement was replayed; the stranger was never reached" % t)


def memoire(r):
    """A stranger that heard a hello's group opens eight sessions to each
    device and announces 48 MiB frames: refused before they authenticate,
    they cost the devices no memory, and the household syncs meanwhile."""
    (a, b), _ = foyer_de(["alpha", "bravo"], r)
    a.membre("Ana")
    attendre(lambda: egaux([a, b]) and b.prenoms() == ["Ana"], 60, "first convergence")
    avant = {x.nom: x.memoire() for x in (a, b)}
    pirate = r.pirate()
    bilans = {}
    for x in (a, b):
        attaque, _ = pirate.lancer("memoire", "%s:48871" % x.ip, 8)
        attaque.stdin.write("bilan\n")
        attaque.stdin.flush()
        bilans[x.nom] = json.loads(attaque.stdout.readline())["envoyes"]
    time.sleep(1)
    apres = {x.nom: x.memoire() for x in (a, b)}
    for x in (a, b):
        hausse = apres[x.nom] - avant[x.nom]
        print("%s: %+.1f MiB with the stranger's sessions held; it sent %s bytes"
              % (x.nom, hausse / 1048576.0, bilans[x.nom]))
        assert hausse < 64 << 20, "%s took %.1f MiB" % (x.nom, hausse / 1048576.0)
    b.membre("Bastien")
    attendre(lambda: egaux([a, b]) and len(a.prenoms()) == 2, 20, "the household syncs meanwhile")


def quitter(r):
    """A device that leaves the household forgets the private channel its
    sharing and the group's texts ride on: a file alpha offers to the
    household afterwards never reaches it, nor do rows or texts, while
    alpha still lists its own offers."""
    (a, b), _ = foyer_de(["alpha", "bravo"], r)
    lister_par_wifi(r, [a, b])
    attendre(lambda: terminaux(a) == [("bravo", True)] and terminaux(b) == [("alpha", True)], 60,
             "the two stations list each other")
    partager(r, a, "avant.txt", 50000)
    b.appeler("actualiser_partage")
    attendre(lambda: dans_etat(b, "avant.txt", ["termine"]), 60, "a file shared before leaving reaches bravo")
    a.appeler("envoyer_texte_radio", {"texte": "Avant le départ"})
    attendre(lambda: len(textes(b, "Avant le départ")) == 1, 30, "a text sent before leaving reaches bravo")

    vue = b.appeler("quitter_foyer", {})
    assert isinstance(vue, dict) and vue["foyer"] is None and vue["groupe"] is None, vue
    assert b.appeler("canal_prive")["groupe"] is None
    # The station reads the channel's key every 3 s: its link closes then.
    attendre(lambda: terminaux(b) == [], 10, "bravo's Wi-Fi link closes")
    partager(r, a, "apres.txt", 50000)
    a.membre("Apres")
    a.appeler("envoyer_texte_radio", {"texte": "Après le départ"})
    for _ in range(3):  # past the 15 s poll of the catalogues, twice
        b.appeler("actualiser_partage")
        time.sleep(12)
    assert reception(b, "apres.txt") is None, reception(b, "apres.txt")
    assert textes(b, "Après le départ") == [], textes(b, "Après le départ")
    assert "Apres" not in b.prenoms(), b.prenoms()
    assert terminaux(b) == [], terminaux(b)
    assert ("bravo", True) not in terminaux(a), terminaux(a)
    assert "apres.txt" in [e["nom"] for e in a.appeler("etat_partage")["envois"]]
    print("after leaving, bravo received neither the file, the row nor the text; its channel is forgotten")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("scenario", choices=["convergence", "petite_modification", "partition", "conflit", "pertes", "etrangers", "wifi",
                                         "invitation", "wifi_messages", "transferts", "arrets",
                                         "invitation", "wifi_messages", "transferts", "arrets",
                                         "horloges", "appairage_arrets", "gouttes", "rejeu", "memoire", "quitter"])
    p.add_argument("--serveur", required=True)
    args = p.parse_args()
    if os.geteuid() != 0:
        raise SystemExit("network namespaces need root")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    r = Reseau(os.path.abspath(args.serveur))
    try:
        globals()[args.scenario](r)
    except BaseException:
        for a in r.appareils:  # what each device says, to tell why
            try:
                print(a.nom, json.dumps(a.appeler("appareils_lies"), ensure_ascii=False), a.prenoms(), file=sys.stderr)
            except BaseException as e:
                print(a.nom, "unreadable:", e, file=sys.stderr)
        raise
    finally:
        r.fermer()


main()
