// The address search at every keystroke of ten typed addresses, and 1,000
// nearest-address descriptions, on a synthetic national-size pack (1.5 M
// streets, 25 M addresses, written by scripts/adresses-synthetiques), beside
// the sqlite3 shell running the same final statements with `.timer on` on
// the same file, in the same run. The shell's figure is the sum of its
// "Run Time: real" lines; its process start is left out.
//
// The pack is kept at $TARVIK_ADRESSES_BANC (default: the temporary folder's
// tarvik-adresses-nationales.sqlite) and made there when missing (minutes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "moteur/carte/adresses.h"
#include "moteur/carte/description.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik;

const fs::path& base_nationale() {
    static const fs::path chemin = [] {
        const char* env = std::getenv("TARVIK_ADRESSES_BANC");
        fs::path p = env ? fs::path(env) : fs::temp_directory_path() / "tarvik-adresses-nationales.sqlite";
        if (!fs::exists(p)) {
            const std::string commande = std::string(TARVIK_PYTHON " '") + TARVIK_DONNEES_TEST +
                                         "/../../scripts/adresses-synthetiques' '" + p.string() + "'";
            if (std::system(commande.c_str()) != 0) std::fprintf(stderr, "could not make %s\n", p.c_str());
        }
        return p;
    }();
    return chemin;
}

std::string litteral(const std::string& texte) {
    std::string s = "'";
    for (char c : texte) s += c == '\'' ? std::string("''") : std::string(1, c);
    return s + "'";
}

// Every prefix, one character more at each keystroke, of ten addresses
// spread over the file: "1", "12", "12 ", "12 R", ... "12 Rue des Lilas".
const std::vector<std::string>& frappes() {
    static const std::vector<std::string> f = [] {
        auto cx = carte::ouvrir_base_adresses(base_nationale());
        std::vector<std::string> textes;
        for (std::int64_t k = 0; k < 10; ++k) {
            auto r = cx.preparer(
                "SELECT a.numero, a.suffixe, v.nom FROM voies v JOIN adresses a ON a.voie = v.id WHERE v.id = ?1 "
                "ORDER BY a.numero LIMIT 1 OFFSET 3");
            r.lier(1, 1 + k * 149999);
            if (!r.pas()) continue;
            const std::string adresse = carte::libelle_adresse(r.entier(0), r.texte(1), r.texte(2));
            for (std::size_t i = 1; i <= adresse.size(); ++i)
                if (i == adresse.size() || (static_cast<unsigned char>(adresse[i]) & 0xC0) != 0x80)
                    textes.push_back(adresse.substr(0, i));
        }
        return textes;
    }();
    return f;
}

struct Point {
    double lat, lon;
};

// 1,000 points 30 m north-east of addresses spread over the file.
const std::vector<Point>& points() {
    static const std::vector<Point> p = [] {
        auto cx = carte::ouvrir_base_adresses(base_nationale());
        std::vector<Point> v;
        for (std::int64_t i = 0; i < 1000; ++i) {
            auto r = cx.preparer("SELECT lat, lon FROM adresses WHERE rowid = ?1");
            r.lier(1, 1 + i * 24997);
            if (r.pas()) v.push_back({r.entier(0) / 1e6 + 0.0002, r.entier(1) / 1e6 + 0.0003});
        }
        return v;
    }();
    return p;
}

// The shell's script for the searches: each keystroke's street query, then
// the street and address reads of its first ten candidates, as the search
// ran them.
std::string script_recherche() {
    auto cx = carte::ouvrir_base_adresses(base_nationale());
    std::string s = ".timer on\n.output /dev/null\n";
    for (const auto& texte : frappes()) {
        const auto req = carte::analyser_adresse(texte);
        if (req.fts.empty()) continue;
        s += "SELECT rowid, rank FROM voies_fts WHERE voies_fts MATCH " + litteral(req.fts) + " LIMIT 500;\n";
        const auto voies = carte::voies_candidates(cx, req, std::nullopt);
        for (std::size_t i = 0; i < voies.size() && i < 10; ++i) {
            const auto id = std::to_string(voies[i]);
            s += "SELECT v.nom, v.code_postal, c.nom, c.insee, v.lon, v.lat FROM voies v JOIN communes c ON c.id = "
                 "v.commune WHERE v.id = " + id + ";\n";
            if (req.numero)
                s += "SELECT suffixe, lon, lat FROM adresses WHERE voie = " + id + " AND numero = " +
                     std::to_string(*req.numero) + " ORDER BY suffixe <> " + litteral(req.suffixe) +
                     ", suffixe LIMIT 1;\n";
        }
    }
    return s;
}

// The shell's script for the descriptions: for each point, the cell rows of
// every ring up to the one where the search stopped, each joined to its
// addresses (the search reads a street once; the shell rereads inner rings).
std::string script_description() {
    auto cx = carte::ouvrir_base_adresses(base_nationale());
    std::string s = ".timer on\n.output /dev/null\n";
    for (const auto& p : points()) {
        const auto a = carte::adresse_la_plus_proche(cx, p.lat, p.lon);
        const double w = 556.6 * std::cos(p.lat * 0.017453292519943295);
        std::int64_t fin = 8;
        for (std::int64_t r = 1; a && r <= 8; r *= 2)
            if (*a->distance_m <= static_cast<double>(r) * w) {
                fin = r;
                break;
            }
        const auto lc = carte::ligne_colonne_cellule(p.lat, p.lon);
        for (std::int64_t r = 1; r <= fin; r *= 2)
            for (std::int64_t l = lc.ligne - r; l <= lc.ligne + r; ++l)
                s += "SELECT a.numero, a.suffixe, a.lon, a.lat FROM cellules c JOIN adresses a ON a.voie = c.voie "
                     "WHERE c.cellule BETWEEN " + std::to_string(l * 100000 + lc.colonne - r) + " AND " +
                     std::to_string(l * 100000 + lc.colonne + r) + ";\n";
    }
    return s;
}

// Runs the script in the shell; the sum of its timer lines, or a negative
// value when it did not run.
double secondes_sqlite3(const std::string& script) {
    const fs::path fichier = fs::temp_directory_path() / "tarvik-adresses-banc.sql";
    std::ofstream(fichier) << script;
    const std::string commande = "sqlite3 -batch -readonly '" + base_nationale().string() + "' < '" + fichier.string() + "'";
    FILE* flux = ::popen(commande.c_str(), "r");
    if (!flux) return -1;
    double total = 0;
    char ligne[256];
    while (std::fgets(ligne, sizeof ligne, flux))
        if (double s = 0; std::sscanf(ligne, "Run Time: real %lf", &s) == 1) total += s;
    return ::pclose(flux) == 0 ? total : -1;
}

void BM_recherche_par_frappe(benchmark::State& etat) {
    auto cx = carte::ouvrir_base_adresses(base_nationale());
    const auto& f = frappes();
    for (auto _ : etat)
        for (const auto& texte : f) benchmark::DoNotOptimize(carte::chercher_adresses(cx, texte, std::nullopt));
    etat.counters["frappes"] = static_cast<double>(f.size());
    etat.counters["par_frappe"] = benchmark::Counter(static_cast<double>(f.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_recherche_par_frappe)->Unit(benchmark::kMillisecond);

void BM_sqlite3_recherche(benchmark::State& etat) {
    const auto script = script_recherche();
    for (auto _ : etat) {
        const double s = secondes_sqlite3(script);
        if (s < 0) {
            etat.SkipWithError("sqlite3 did not run");
            return;
        }
        etat.SetIterationTime(s);
    }
    etat.counters["par_frappe"] = benchmark::Counter(static_cast<double>(frappes().size()),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_sqlite3_recherche)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_descriptions(benchmark::State& etat) {
    auto cx = carte::ouvrir_base_adresses(base_nationale());
    const auto& p = points();
    for (auto _ : etat)
        for (const auto& x : p) benchmark::DoNotOptimize(carte::adresse_la_plus_proche(cx, x.lat, x.lon));
    etat.counters["points"] = static_cast<double>(p.size());
}
BENCHMARK(BM_descriptions)->Unit(benchmark::kMillisecond);

void BM_sqlite3_descriptions(benchmark::State& etat) {
    const auto script = script_description();
    for (auto _ : etat) {
        const double s = secondes_sqlite3(script);
        if (s < 0) {
            etat.SkipWithError("sqlite3 did not run");
            return;
        }
        etat.SetIterationTime(s);
    }
}
BENCHMARK(BM_sqlite3_descriptions)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
