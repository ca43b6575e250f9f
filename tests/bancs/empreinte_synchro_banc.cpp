// The fingerprint of the row log and the summary a session starts with,
// over 100,000 and 1,000,000 log entries of one keyed file, and beside them,
// in the same run, the sqlcipher shell running the same query piped to a
// Python packer (the same bytes) and sha256sum. Each shell run's digest is
// checked against this program's, so both sides did the same work. The
// files are left in TARVIK_BANC_EMPREINTE when it is set.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "moteur/base/sqlite.h"
#include "moteur/commun/sha256.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/synchro_foyer/sommaire.h"

namespace {

namespace fs = std::filesystem;
using tarvik::base::Connexion;
namespace sf = tarvik::synchro_foyer;

constexpr const char* cle_banc = "PRAGMA key = \"x'000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F'\";";

struct Dossier {
    fs::path chemin;
    bool garder;
    ~Dossier() {
        std::error_code ignore;
        if (!garder) fs::remove_all(chemin, ignore);
    }
};

const Dossier& dossier() {
    static const Dossier d = [] {
        const char* choisi = std::getenv("TARVIK_BANC_EMPREINTE");
        Dossier x{choisi ? fs::path(choisi)
                         : fs::temp_directory_path() / ("tarvik-banc-empreinte-" + std::to_string(getpid())),
                  choisi != nullptr};
        fs::create_directories(x.chemin);
        return x;
    }();
    return d;
}

Connexion ouvrir(const fs::path& p) {
    auto c = Connexion::ouvrir(p, Connexion::Acces::lecture_ecriture_creation);
    c.executer(cle_banc);
    return c;
}

// A household whose log holds `n` entries (random uids, one in ten a tombstone).
const fs::path& base(std::int64_t n) {
    static std::map<std::int64_t, fs::path> bases;
    auto& p = bases[n];
    if (!p.empty()) return p;
    p = dossier().chemin / ("journal-" + std::to_string(n) + ".sqlite");
    if (fs::exists(p)) return p;
    auto c = ouvrir(p);
    tarvik::foyer::preparer_base_foyer(c);
    c.executer("BEGIN; DELETE FROM synchro_lignes;"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n) +
               ") INSERT INTO synchro_lignes (uid, tab, rid, lamport, appareil) SELECT lower(hex(randomblob(16))), "
               "'stock_articles', iif(i % 10 = 0, NULL, i), i * 3, 4503599627370000 + i % 7 FROM n; COMMIT;");
    return p;
}

// The Python side: reads the shell's "uid|lamport|appareil" lines and writes the same bytes.
constexpr const char* empaqueteur_empreinte = R"(import sys
o = sys.stdout.buffer
for l in sys.stdin.buffer:
    u, a, b = l.rstrip(b"\n").split(b"|")
    o.write(u + int(a).to_bytes(8, "little", signed=True) + int(b).to_bytes(8, "little", signed=True))
)";
constexpr const char* empaqueteur_sommaire = R"(import sys
def v(n, o):
    while n >= 0x80:
        o.append(n & 0x7F | 0x80); n >>= 7
    o.append(n)
def z(n, o): v((n << 1) ^ (n >> 63) if n >= 0 else ((n << 1) ^ -1) & 0xFFFFFFFFFFFFFFFF, o)
lignes = sys.stdin.buffer.read().splitlines()
o = bytearray()
v(len(lignes), o)
for l in lignes:
    u, a, b = l.split(b"|")
    v(len(u), o); o += u; z(int(a), o); z(int(b), o)
sys.stdout.buffer.write(o)
)";

fs::path script(const char* nom, const char* texte) {
    const fs::path p = dossier().chemin / nom;
    std::ofstream(p) << texte;
    return p;
}

std::string executer(const std::string& commande) {
    std::string sortie;
    FILE* f = ::popen(commande.c_str(), "r");
    if (!f) return sortie;
    std::array<char, 256> tampon{};
    while (std::fgets(tampon.data(), tampon.size(), f)) sortie += tampon.data();
    ::pclose(f);
    return sortie.substr(0, 64);
}

std::string commande_shell(const fs::path& fichier, const char* requete, const fs::path& empaqueteur) {
    const fs::path entree = dossier().chemin / "requete.sql";
    std::ofstream(entree) << ".output /dev/null\n" << cle_banc << "\nSELECT count(*) FROM sqlite_master;\n.output stdout\n"
                          << requete << "\n";
    return "sqlcipher -batch -list '" + fichier.string() + "' < '" + entree.string() + "' | " TARVIK_PYTHON " '" +
           empaqueteur.string() + "' | sha256sum";
}

std::string hex(const std::array<std::uint8_t, 32>& o) {
    static const char* chiffres = "0123456789abcdef";
    std::string s;
    for (auto x : o) s += {chiffres[x >> 4], chiffres[x & 15]};
    return s;
}

void empreinte(benchmark::State& etat) {
    auto c = ouvrir(base(etat.range(0)));
    std::uint64_t e = 0;
    for (auto _ : etat) benchmark::DoNotOptimize(e = sf::empreinte_synchro(c));
    etat.counters["entrees"] = static_cast<double>(etat.range(0));
}
BENCHMARK(empreinte)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void shell_empreinte(benchmark::State& etat) {
    const fs::path& p = base(etat.range(0));
    std::uint64_t attendue = 0;
    {
        auto c = ouvrir(p);
        attendue = sf::empreinte_synchro(c);
    }
    const std::string commande = commande_shell(p, "SELECT uid, lamport, appareil FROM synchro_lignes ORDER BY uid;",
                                                script("empreinte.py", empaqueteur_empreinte));
    std::string digest;
    for (auto _ : etat) digest = executer(commande);
    std::uint64_t lue = 0;
    for (int i = 7; i >= 0 && digest.size() == 64; --i)
        lue = lue << 8 | std::stoull(digest.substr(static_cast<std::size_t>(2 * i), 2), nullptr, 16);
    if (lue != attendue) etat.SkipWithError("the shell's digest differs");
}
BENCHMARK(shell_empreinte)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void sommaire(benchmark::State& etat) {
    auto c = ouvrir(base(etat.range(0)));
    for (auto _ : etat) {
        auto corps = sf::sommaire_synchro(c);
        benchmark::DoNotOptimize(corps.data());
    }
}
BENCHMARK(sommaire)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void shell_sommaire(benchmark::State& etat) {
    const fs::path& p = base(etat.range(0));
    std::string attendue;
    {
        auto c = ouvrir(p);
        const auto corps = sf::sommaire_synchro(c);
        tarvik::Sha256 sha;
        sha.ajouter(corps.data(), corps.size());
        attendue = hex(sha.terminer());
    }
    const std::string commande = commande_shell(p, "SELECT uid, lamport, appareil FROM synchro_lignes;",
                                                script("sommaire.py", empaqueteur_sommaire));
    std::string digest;
    for (auto _ : etat) digest = executer(commande);
    if (digest != attendue) etat.SkipWithError("the shell's summary differs");
}
BENCHMARK(shell_sommaire)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
