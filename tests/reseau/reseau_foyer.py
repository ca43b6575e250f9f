#!/usr/bin/python3
"""Household devices over a real network, each one `tarvik-serveur-essai`
(the whole core) in a network namespace of its own.

The run makes namespaces whose names hold its process id: one with a
bridge, and one per device joined to it by a veth pair, with 10.77.N.0/24
(N from the process id) and a default route, so that broadcasts to
255.255.255.255 cross the bridge and never the host's network. A device may
instead take 198.51.100.7, an address outside the local ranges. nftables
rules in a device's namespace cut it off (a partition) or drop 30 % of what
it receives. Everything is removed at the end, whatever happens (finally,
and on SIGTERM or SIGINT). Needs root, iproute2, nftables, curl and the
sqlcipher shell.

usage: reseau_foyer.py SCENARIO --serveur PATH
SCENARIO: convergence, partition, conflit, pertes, etrangers, wifi"""
import argparse
import base64
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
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


class Appareil:
    def __init__(self, nom, numero, serveur, racine, ip=None):
        self.nom, self.ns = nom, "%s%d" % (PREFIXE, numero)
        self.ip = ip or "10.77.%d.%d" % (RESEAU, numero)
        self.racine = racine
        sh("ip", "netns", "add", self.ns)
        sh("ip", "-n", self.ns, "link", "add", "eth0", "type", "veth", "peer", "name", "b%d" % numero,
           "netns", PONT)
        sh("ip", "-n", PONT, "link", "set", "b%d" % numero, "master", "br0", "up")
        for commande in (["link", "set", "lo", "up"], ["link", "set", "eth0", "up"],
                         ["addr", "add", self.ip + "/24", "dev", "eth0"],
                         ["route", "add", "default", "dev", "eth0"]):
            sh("ip", "-n", self.ns, *commande)
        os.makedirs(racine + "/donnees", exist_ok=True)
        self.processus = subprocess.Popen(
            ["ip", "netns", "exec", self.ns, serveur, "--racine", racine, "--cle-base", racine + "/cle"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        ligne = self.processus.stdout.readline()
        if not ligne.startswith("port "):
            raise SystemExit("%s did not start: %r" % (nom, ligne))
        self.port = int(ligne.split()[1])
        with open(racine + "/cle", encoding="utf-8") as f:
            self.cle_base = f.read().strip()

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
        return json.loads(r.stdout) if r.stdout.strip() else None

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

    def arreter(self):
        if self.processus.poll() is None:
            self.processus.stdin.close()
            try:
                self.processus.wait(10)
            except subprocess.TimeoutExpired:
                self.processus.kill()
                self.processus.wait()


class Reseau:
    def __init__(self, serveur):
        self.serveur = serveur
        self.dossier = tempfile.mkdtemp(prefix="tarvik-reseau-")
        self.appareils = []
        sh("ip", "netns", "add", PONT)
        sh("ip", "-n", PONT, "link", "add", "br0", "type", "bridge")
        sh("ip", "-n", PONT, "link", "set", "br0", "up")

    def ajouter(self, nom, ip=None):
        a = Appareil(nom, len(self.appareils) + 1, self.serveur, "%s/%s" % (self.dossier, nom), ip)
        self.appareils.append(a)
        return a

    def fermer(self):
        for a in self.appareils:
            try:
                a.arreter()
            except Exception:
                pass
        for ns in [a.ns for a in self.appareils] + [PONT]:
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


def terminaux(appareil):
    return [(t["indicatif"], t["a_jour"]) for t in appareil.appeler("etat_radio")["wifi"]["terminaux"]]


def wifi(r):
    a, b, c = r.ajouter("alpha"), r.ajouter("bravo"), r.ajouter("charlie")
    lien = a.appeler("creer_canal_prive", {"nom": "Foyer", "prereglage": "long-fast"})["groupe"]["lien"]
    b.appeler("importer_canal_prive", {"lien": lien})
    c.appeler("creer_canal_prive", {"nom": "Autre", "prereglage": "long-fast"})
    sh("ip", "-n", PONT, "addr", "add", "10.77.%d.250/24" % RESEAU, "dev", "br0")
    sh("ip", "-n", PONT, "route", "add", "default", "dev", "br0")
    espion = subprocess.Popen(["ip", "netns", "exec", PONT, "python3", "-c", ESPION], stdin=subprocess.PIPE,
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


def main():
    p = argparse.ArgumentParser()
    p.add_argument("scenario", choices=["convergence", "partition", "conflit", "pertes", "etrangers", "wifi"])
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
