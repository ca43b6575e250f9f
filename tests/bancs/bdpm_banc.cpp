// The French medicine database beside python3, in one run: loading four
// windows-1252 files of the real size (15,000 products, 30,000 composition
// lines, 15,000 conditions, 10,000 generic-group lines) into the index, and
// the French equivalents of a question naming three medicines. python3
// decodes, splits and indexes the same files with the same rules and runs
// the same lookup; it times itself and prints the median of its runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "moteur/commun/texte.h"
#include "moteur/doses/bdpm.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik::doses;

// One set of generated files feeds both sides: charger_bdpm and equivalents_france are timed
// directly, while a python script assembled here is run once and reports two medians. Before
// replaying a python time, the benchmark compares that side's counts with those of the C++
// functions and skips with an error if they differ, so the times stand for matching results. The
// list of medicines is written into the script from medicaments_de_base(), which leaves one place
// to change it.
constexpr int nombre_produits = 15000;

// Latin-1 letters as windows-1252 bytes.
const char* substances[] = {"PARAC\xC9TAMOL", "IBUPROF\xC8NE", "COD\xC9INE (PHOSPHATE DE)", "AMOXICILLINE",
                            "CAF\xC9INE", "MORPHINE (SULFATE DE)", "LOP\xC9RAMIDE", "ARNICA POUR PR\xC9PARATIONS HOM\xC9OPATHIQUES"};
// A hex escape swallows every hex digit after it, so a d, e or f following an accented byte is
// written as an escape too: \xE9 followed by a plain d would be read as the single value E9D, too
// large for a char.
const char* conditions[] = {"Liste I", "Liste II", "prescription m\xE9\x64icale obligatoire",
                            "r\xE9serv\xE9 \xE0 l'usage HOSPITALIER", "Stup\xE9\x66iant"};

// The first call wipes what an earlier run left and writes the files; later calls return the path.
// The streams close when the lambda ends, so a caller receives complete files.
const fs::path& dossier_banc() {
    static const fs::path donnees = [] {
        const fs::path d = fs::temp_directory_path() / "tarvik-banc-bdpm";
        fs::remove_all(d);
        fs::create_directories(d / "bibliotheque" / "bdpm");
        std::ofstream produits(d / "bibliotheque/bdpm/CIS_bdpm.txt", std::ios::binary);
        std::ofstream compositions(d / "bibliotheque/bdpm/CIS_COMPO_bdpm.txt", std::ios::binary);
        std::ofstream cpd(d / "bibliotheque/bdpm/CIS_CPD_bdpm.txt", std::ios::binary);
        std::ofstream gener(d / "bibliotheque/bdpm/CIS_GENER_bdpm.txt", std::ios::binary);
        for (int i = 0; i < nombre_produits; ++i) {
            // This eight-digit number, unique to each product, is the key that joins the four
            // files.
            const std::string cis = std::to_string(60000000 + i);
            // Twelve fields per line, the marketing state at index 6, the holder at 10 and the
            // surveillance flag at 11. One product in ten is not marketed, which leaves 13,500 for
            // the lookup to consider. The name draws on the first seven substances, without the
            // homeopathic one.
            produits << cis << "\tPRODUIT " << i << " " << substances[i % 7] << " " << (i % 9 + 1) * 100
                     << " mg, comprim\xE9 pellicul\xE9\tcomprim\xE9 pellicul\xE9\torale\tAutorisation active\t"
                     << "Proc\xE9\x64ure nationale\t" << (i % 10 == 0 ? "Non commercialis\xE9\x65" : "Commercialis\xE9\x65")
                     << "\t12/03/2015\t\t\t LABORATOIRE " << i % 300 << "\t" << (i % 50 == 0 ? "Oui" : "Non") << "\r\n";
            // Product 0 gets substances 0 and 3, product 7 gets 7 and 2. Because the name uses
            // modulo 7 and this line modulo 8, name and composition often disagree, so a search by
            // name would give other results than one by composition. When i is a multiple of 5 the
            // second line is marked FT, which the python loader rejects.
            for (int k = 0; k < 2; ++k)
                compositions << cis << "\tcomprim\xE9\t" << 1000 + i % 4000 << "\t" << substances[(i + 3 * k) % 8] << "\t"
                             << (k + 1) * 250 << " mg\tun comprim\xE9\t" << (k == 1 && i % 5 == 0 ? "FT" : "SA") << "\t"
                             << k + 1 << "\r\n";
            // By the remainder of i by 3, a product has no condition, two or one: 0 + 10,000 +
            // 5,000 lines. The two conditions of one product differ, since their indexes are 2
            // apart modulo 5.
            if (i % 3 != 0) cpd << cis << "\t" << conditions[i % 5] << "\r\n";
            if (i % 3 == 1) cpd << cis << "\t" << conditions[(i + 2) % 5] << "\r\n";
            // Two products out of three are listed, in pairs: 3 and 4 share group 1, and 5 is left
            // out. The type i % 5 also takes the value 3, which is absent from the script's table
            // and exercises its fallback label.
            if (i % 3 != 2) gener << i / 3 << "\t" << substances[i % 7] << " 500 mg - PRODUIT " << i << "\t" << cis
                                  << "\t" << i % 5 << "\t" << i % 7 << "\r\n";
        }
        return d;
    }();
    return donnees;
}

// The text reaches the script through a shell command between double quotes, which protect its
// apostrophes; a double quote, dollar sign, backquote or backslash added here would need escaping.
constexpr const char* question = "Puis-je donner du doliprane, de l'ibuprofene ou de la codeine ?";

void BM_charger_bdpm(benchmark::State& etat) {
    const fs::path& d = dossier_banc();
    // Every iteration reads the files again, and the returned index is destroyed within the timed
    // statement.
    for (auto _ : etat) benchmark::DoNotOptimize(charger_bdpm(d));
}
BENCHMARK(BM_charger_bdpm)->Unit(benchmark::kMillisecond);

void BM_equivalents_france(benchmark::State& etat) {
    // Loading and accent folding stay outside the loop, so the lookup alone is timed.
    const auto index = charger_bdpm(dossier_banc());
    const std::string q = tarvik::replier_accents(question);
    for (auto _ : etat) benchmark::DoNotOptimize(equivalents_france(q, *index, medicaments_de_base()));
}
BENCHMARK(BM_equivalents_france)->Unit(benchmark::kMillisecond);

// The base list as python literals.
std::string base_python() {
    // Wraps a text in single quotes and escapes the apostrophes in it: d'eau becomes 'd\'eau'. No
    // other character is escaped.
    auto chaine = [](std::string_view x) {
        std::string r = "'";
        for (char c : x) r += c == '\'' ? std::string("\\'") : std::string(1, c);
        return r + "'";
    };
    // Python accepts the comma left after the last element, and an empty span gives [].
    auto liste = [&](std::span<const std::string_view> l) {
        std::string r = "[";
        for (std::string_view x : l) r += chaine(x) + ",";
        return r + "]";
    };
    std::string s = "BASE = [\n";
    for (const auto& m : medicaments_de_base())
        s += "  (" + chaine(m.nom_affiche) + ", " + liste(m.noms) + ", " + liste(m.cles_bdpm) + "),\n";
    return s + "]\n";
}

// The generated files contain bytes that are not valid UTF-8, so lire falls through to cp1252.
// mots pads both sides with spaces to match whole words: codeine is not found inside codeines.
// Equivalents are sorted with non-prescription products first, then by fewer compositions, then by
// shorter name in bytes. The final print is a contract with mesure_python: two times, the product
// count, then one count per medicine recognised, in the order of BASE.
constexpr const char* script_python = R"(
import os, sys, time, unicodedata
D = os.path.join(sys.argv[1], 'bibliotheque', 'bdpm')
QUESTION = sys.argv[2]
def lire(nom):
    b = open(os.path.join(D, nom), 'rb').read()
    if b[:3] == b'\xef\xbb\xbf': return b[3:].decode('utf-8', 'replace')
    try: return b.decode('utf-8')
    except UnicodeDecodeError: pass
    if b[:2] in (b'\xff\xfe', b'\xfe\xff'): return b.decode('utf-16', 'replace')
    return b.decode('cp1252', 'replace')
def replier(s):
    s = unicodedata.normalize('NFD', s.lower())
    s = ''.join(c for c in s if not unicodedata.combining(c)).replace('\u0153', 'oe').replace('\u00e6', 'ae')
    return ' '.join(''.join(c if c.isalnum() else ' ' for c in s).split())
def champs(l):
    return [x.strip() for x in l.rstrip('\r').split('\t')]
def charger():
    comp = {}
    for l in lire('CIS_COMPO_bdpm.txt').split('\n'):
        f = champs(l)
        if len(f) < 7 or f[6] != 'SA' or 'homeopath' in replier(f[3]): continue
        t = f[3].lower() + (' ' + f[4] if f[4] else '') + (' pour ' + f[5] if f[5] else '')
        li = comp.setdefault(f[0], [])
        if t not in li: li.append(t)
    cond = {}
    for l in lire('CIS_CPD_bdpm.txt').split('\n'):
        f = champs(l)
        if len(f) >= 2 and f[1]: cond.setdefault(f[0], []).append(f[1])
    types = {'0': 'princeps', '1': 'générique', '2': 'générique par complémentarité posologique', '4': 'générique substituable'}
    gen = {}
    for l in lire('CIS_GENER_bdpm.txt').split('\n'):
        f = champs(l)
        if len(f) >= 4: gen[f[2]] = (f[1], types.get(f[3], 'groupe générique'))
    produits = []
    for l in lire('CIS_bdpm.txt').split('\n'):
        f = champs(l)
        if len(f) < 11: continue
        c = comp.pop(f[0], [])
        produits.append({'cis': f[0], 'denomination': f[1], 'etat': f[6], 'titulaires': f[10],
                         'surveillance': len(f) >= 12 and f[11] == 'Oui', 'compositions': c,
                         'repliees': [replier(x) for x in c], 'conditions': cond.pop(f[0], []),
                         'generique': gen.pop(f[0], None)})
    return produits
def mots(texte, mot):
    return (' ' + mot + ' ') in (' ' + texte + ' ')
def ordonnance(p):
    return any(any(k in replier(c) for k in ('liste', 'stupefiant', 'prescription', 'reserve')) for c in p['conditions'])
def notable(c):
    r = replier(c)
    return r.startswith('liste') or 'stupefiant' in r or 'hospital' in r
def equivalents(q, produits):
    res = []
    for nom_affiche, noms, cles in BASE:
        cite = next((n for n in noms if mots(q, replier(n))), None)
        if cite is None: continue
        cles = [replier(k) for k in cles]
        tr = [(p, ordonnance(p)) for p in produits if p['etat'].startswith('Commercialis')
              and any(mots(c, k) for c in p['repliees'] for k in cles)]
        tr.sort(key=lambda t: (t[1], len(t[0]['compositions']), len(t[0]['denomination'].encode())))
        res.append((cite, nom_affiche, len(tr), sum(1 for t in tr if not t[1]), [t[0]['denomination'] for t in tr[:3]],
                    sorted(set(c for t in tr for c in t[0]['conditions'] if notable(c)))))
    return res
def mediane(f, n):
    d = []
    for _ in range(n):
        t = time.perf_counter(); r = f(); d.append(time.perf_counter() - t)
    d.sort()
    return d[len(d) // 2], r
t_charger, produits = mediane(charger, 5)
q = replier(QUESTION)
t_equivalents, r = mediane(lambda: equivalents(q, produits), 5)
print(t_charger, t_equivalents, len(produits), ' '.join(str(x[2]) for x in r))
)";

// Negative times mean that no measure was obtained; both python benchmarks test for this before
// using anything else.
struct MesurePython {
    double charger = -1, equivalents = -1;
    std::size_t produits = 0;
    std::string comptes;  // the number of marketed products of each medicine named
};

// The static lets the two python benchmarks share a single run of the script.
const MesurePython& mesure_python() {
    static const MesurePython m = [] {
        MesurePython r;
        const fs::path script = fs::temp_directory_path() / "tarvik-banc-bdpm.py";
        // The list goes ahead of the script, which reads it as the global BASE. The temporary
        // stream closes at the end of this statement, so the file is complete before python
        // starts.
        std::ofstream(script) << base_python() << script_python;
        const std::string commande =
            TARVIK_PYTHON " '" + script.string() + "' '" + dossier_banc().string() + "' \"" + question + "\"";
        std::FILE* flux = ::popen(commande.c_str(), "r");
        char reste[256] = "";
        // All four conversions must succeed. If no medicine is recognised the last field is empty,
        // three values are read, and the run counts as failed. The width 255 leaves room for the
        // final null in reste.
        if (flux && std::fscanf(flux, "%lf %lf %zu %255[^\n]", &r.charger, &r.equivalents, &r.produits, reste) != 4)
            r.charger = r.equivalents = -1;
        r.comptes = reste;
        if (flux) ::pclose(flux);
        fs::remove(script);
        return r;
    }();
    return m;
}

void BM_python3_charger(benchmark::State& etat) {
    const auto& m = mesure_python();
    if (m.charger < 0) {
        etat.SkipWithError("python3 did not run");
        return;
    }
    const auto index = charger_bdpm(dossier_banc());
    // A loading time is worth comparing only if both sides kept the same number of products.
    if (index->specialites.size() != m.produits) {
        etat.SkipWithError("python3 counted other products");
        return;
    }
    for (auto _ : etat) etat.SetIterationTime(m.charger);
}
BENCHMARK(BM_python3_charger)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_python3_equivalents(benchmark::State& etat) {
    const auto& m = mesure_python();
    if (m.equivalents < 0) {
        etat.SkipWithError("python3 did not run");
        return;
    }
    std::string comptes;
    for (const auto& e : equivalents_france(tarvik::replier_accents(question), *charger_bdpm(dossier_banc()),
                                            medicaments_de_base()))
        comptes += (comptes.empty() ? "" : " ") + std::to_string(e.commercialisees);
    // The counts are compared as one text, such as "12 7 9", so a different order or a missing
    // medicine is caught as well as a different number.
    if (comptes != m.comptes) {
        etat.SkipWithError("python3 found other equivalents");
        return;
    }
    for (auto _ : etat) etat.SetIterationTime(m.equivalents);
}
BENCHMARK(BM_python3_equivalents)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
