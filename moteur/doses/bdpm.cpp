/*
 * Turns the tab-separated texts of the medicine database into an index of products, then finds in
 * it the French products that match the medicines a question names. charger_bdpm reads each file
 * through lire_fichier_bdpm, which settles the encoding, and hands the texts to indexer_bdpm,
 * which joins them on the product code. equivalents_france then only reads that index. Its word
 * matching works on text folded by replier_accents: names, keys and compositions are folded here,
 * the question by the caller.
 */
#include "moteur/doses/bdpm.h"

#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <tuple>
#include <unordered_map>

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"

namespace tarvik::doses {

namespace {

constexpr std::string_view remplacement = "\xEF\xBF\xBD";

// `octets` from `encodage` to UTF-8; each malformed sequence becomes one
// U+FFFD and decoding goes on after its first unit (`pas` bytes).
std::string decoder(std::string_view octets, const char* encodage, std::size_t pas) {
    iconv_t cd = ::iconv_open("UTF-8", encodage);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw Erreur::systeme(std::string("iconv ") + encodage, errno);
    std::string sortie;
    char tampon[16384];
    char* entree = const_cast<char*>(octets.data());
    std::size_t reste = octets.size();
    // Each turn converts as much as fits in the buffer and appends it before looking at the
    // result, so what was converted ahead of an error is kept. A full buffer (E2BIG) is no error:
    // the next turn goes on from where iconv left `entree` and `reste`.
    while (reste > 0) {
        char* vers = tampon;
        std::size_t place = sizeof tampon;
        const std::size_t r = ::iconv(cd, &entree, &reste, &vers, &place);
        sortie.append(tampon, static_cast<std::size_t>(vers - tampon));
        if (r != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        sortie += remplacement;
        if (errno == EINVAL) break;  // a sequence cut by the end of the file
        // Bounded by what is left, since `reste` is unsigned and would wrap to a huge count. With
        // `pas` 2, UTF-16 decoding stays aligned on its units after an error.
        const std::size_t saut = std::min(pas, reste);
        entree += saut;
        reste -= saut;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    ::iconv_close(cd);
    return sortie;
}


// Each line of a text, LF-separated.
template <typename F>
void chaque_ligne(std::string_view texte, F&& f) {
    // A text ending in a line feed gives no extra empty line, but an empty line in the middle is
    // passed on. A last line without a line feed is passed too: substr with npos takes the rest.
    while (!texte.empty()) {
        const std::size_t fin = texte.find('\n');
        f(texte.substr(0, fin));
        if (fin == std::string_view::npos) return;
        texte.remove_prefix(fin + 1);
    }
}

// Any code not listed gets the neutral label. The views point to string literals, so they outlive
// the call.
std::string_view type_generique(std::string_view code) {
    if (code == "0") return "princeps";
    if (code == "1") return "générique";
    if (code == "2") return "générique par complémentarité posologique";
    if (code == "4") return "générique substituable";
    return "groupe générique";
}

// `mot` occurs in `texte` as whole words: " mot " within " texte ".
bool contient_mots(std::string_view texte, std::string_view mot) {
    if (mot.empty()) return false;
    // A hit inside a longer word does not end the search, which resumes one byte further. "fer" in
    // "transferrine fer" fails at position 5, after an "s", then succeeds at 13. Only a space or
    // an end of the text bounds a word, hence the need for folded text.
    for (std::size_t p = texte.find(mot); p != std::string_view::npos; p = texte.find(mot, p + 1)) {
        const bool debut = p == 0 || texte[p - 1] == ' ';
        const bool fin = p + mot.size() == texte.size() || texte[p + mot.size()] == ' ';
        if (debut && fin) return true;
    }
    return false;
}

// One condition containing one of these folded fragments is enough. A product with no condition
// gives false and is therefore counted among those without prescription.
bool sur_ordonnance(const SpecialiteBdpm& s) {
    return std::any_of(s.conditions.begin(), s.conditions.end(), [](const std::string& c) {
        const std::string r = replier_accents(c);
        return r.find("liste") != std::string::npos || r.find("stupefiant") != std::string::npos ||
               r.find("prescription") != std::string::npos || r.find("reserve") != std::string::npos;
    });
}

// Chooses the conditions worth quoting, a different test from sur_ordonnance: "liste" must open
// the text, "hospital" counts here, and "prescription" alone does not.
bool condition_notable(std::string_view condition) {
    const std::string r = replier_accents(condition);
    return r.starts_with("liste") || r.find("stupefiant") != std::string::npos ||
           r.find("hospital") != std::string::npos;
}

}  // namespace

std::string texte_bdpm(std::string_view octets) {
    // The mark goes even from valid UTF-8: left in, it would stick to the
    // first record's CIS code and cut that record off from its product.
    if (octets.starts_with("\xEF\xBB\xBF")) return utf8_avec_remplacement(octets.substr(3));
    // Tested before the UTF-16 marks without hiding them, as the bytes FF and FE never occur in
    // valid UTF-8. The single-byte encoding comes last because it has no mark to recognise it by.
    if (est_utf8_valide(octets)) return std::string(octets);
    if (octets.starts_with("\xFF\xFE")) return decoder(octets.substr(2), "UTF-16LE", 2);
    if (octets.starts_with("\xFE\xFF")) return decoder(octets.substr(2), "UTF-16BE", 2);
    return decoder(octets, "WINDOWS-1252", 1);
}

std::string lire_fichier_bdpm(const fs::path& chemin) {
    const Octets octets = lire_fichier(chemin);
    return texte_bdpm({reinterpret_cast<const char*>(octets.data()), octets.size()});
}

std::vector<std::string> champs_tabules(std::string_view ligne) {
    while (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    std::vector<std::string> champs;
    // Gives at least one field, even for an empty line, and keeps empty fields so that positions
    // hold: "a", TAB, TAB, "b" gives "a", "", "b". Callers check the count before they index.
    while (true) {
        const std::size_t fin = ligne.find('\t');
        champs.push_back(rogner_blancs(ligne.substr(0, fin)));
        if (fin == std::string_view::npos) return champs;
        ligne.remove_prefix(fin + 1);
    }
}

IndexBdpm indexer_bdpm(const TextesBdpm& textes) {
    // The three side tables are built first, keyed by product code, so that the pass over the
    // products can take its data from them whatever the order of lines in each file.
    std::unordered_map<std::string, std::vector<std::string>> compositions;
    chaque_ligne(textes.compositions, [&](std::string_view ligne) {
        const auto f = champs_tabules(ligne);
        if (f.size() < 7 || f[6] != "SA") return;
        if (replier_accents(f[3]).find("homeopath") != std::string::npos) return;
        // Builds one readable text per substance: "PARACÉTAMOL", "500 mg" and "un comprimé" give
        // "paracétamol 500 mg pour un comprimé". An empty dosage or reference is left out with its
        // linking word.
        std::string texte = minuscules(f[3]);
        if (!f[4].empty()) texte += " " + f[4];
        if (!f[5].empty()) texte += " pour " + f[5];
        auto& liste = compositions[f[0]];
        // Equal texts of one product are kept once, in file order; the length of this list later
        // ranks the products.
        if (std::find(liste.begin(), liste.end(), texte) == liste.end()) liste.push_back(std::move(texte));
    });
    std::unordered_map<std::string, std::vector<std::string>> conditions;
    if (textes.conditions)
        chaque_ligne(*textes.conditions, [&](std::string_view ligne) {
            auto f = champs_tabules(ligne);
            if (f.size() >= 2 && !f[1].empty()) conditions[f[0]].push_back(std::move(f[1]));
        });
    std::unordered_map<std::string, std::pair<std::string, std::string>> generiques;
    if (textes.generiques)
        chaque_ligne(*textes.generiques, [&](std::string_view ligne) {
            auto f = champs_tabules(ligne);
            // The code is the third column here, not the first. When it comes back on a later
            // line, that line replaces the group.
            if (f.size() >= 4) generiques[f[2]] = {std::move(f[1]), std::string(type_generique(f[3]))};
        });

    IndexBdpm index;
    chaque_ligne(textes.specialites, [&](std::string_view ligne) {
        auto f = champs_tabules(ligne);
        // Field 10 is read below, so eleven fields are the minimum. The twelfth is optional and
        // its absence means no reinforced surveillance.
        if (f.size() < 11) return;
        SpecialiteBdpm s;
        s.cis = f[0];
        s.denomination = std::move(f[1]);
        s.forme = std::move(f[2]);
        s.voies = std::move(f[3]);
        s.statut_amm = std::move(f[4]);
        s.etat_commercialisation = std::move(f[6]);
        s.titulaires = std::move(f[10]);
        s.surveillance_renforcee = f.size() >= 12 && f[11] == "Oui";
        // A code on two product lines gets its compositions, conditions and group on the first.
        if (auto c = compositions.find(s.cis); c != compositions.end()) {
            s.compositions = std::move(c->second);
            compositions.erase(c);
        }
        if (auto c = conditions.find(s.cis); c != conditions.end()) {
            s.conditions = std::move(c->second);
            conditions.erase(c);
        }
        if (auto g = generiques.find(s.cis); g != generiques.end()) {
            s.generique = std::move(g->second);
            generiques.erase(g);
        }
        // Folded once at indexing, so that each question does not fold them again. It must follow
        // the move of the compositions above, or the list would be empty.
        for (const auto& c : s.compositions) s.compositions_repliees.push_back(replier_accents(c));
        index.specialites.push_back(std::move(s));
    });
    return index;
}

std::optional<std::string> date_bdpm(std::int64_t secondes) {
    if (secondes < 0) return std::nullopt;
    const std::time_t t = static_cast<std::time_t>(secondes);
    std::tm tm{};
    if (!::gmtime_r(&t, &tm)) return std::nullopt;
    char date[32];
    // tm_mon counts from 0 and tm_year from 1900: 86400 seconds give "02/01/1970".
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return std::string(date);
}

std::optional<IndexBdpm> charger_bdpm(const fs::path& donnees) {
    const fs::path dossier = donnees / "bibliotheque" / "bdpm";
    // Turns a read error into an absent text, which leaves each caller below to decide whether the
    // file is required.
    auto lire = [&](const char* nom) -> std::optional<std::string> {
        try {
            return lire_fichier_bdpm(dossier / nom);
        } catch (const Erreur&) {
            return std::nullopt;
        }
    };
    TextesBdpm textes;
    auto compositions = lire("CIS_COMPO_bdpm.txt");
    if (!compositions) return std::nullopt;
    textes.compositions = std::move(*compositions);
    textes.conditions = lire("CIS_CPD_bdpm.txt");
    textes.generiques = lire("CIS_GENER_bdpm.txt");
    auto specialites = lire("CIS_bdpm.txt");
    if (!specialites) return std::nullopt;
    textes.specialites = std::move(*specialites);
    IndexBdpm index = indexer_bdpm(textes);
    struct stat st {};
    // The date shown is that of the products file alone; if stat fails, the index is still
    // returned, without a date.
    if (::stat((dossier / "CIS_bdpm.txt").c_str(), &st) == 0) index.mise_a_jour = date_bdpm(st.st_mtim.tv_sec);
    return index;
}

std::vector<EquivalentFrance> equivalents_france(std::string_view question_repliee, const IndexBdpm& index,
                                                 std::span<const MedicamentDeBase> base) {
    std::vector<EquivalentFrance> resultats;
    for (const auto& ligne : base) {
        // The first of the row's names found in the question is the one cited, following the order
        // of the row and not that of the question.
        const auto nom = std::find_if(ligne.noms.begin(), ligne.noms.end(), [&](std::string_view n) {
            return contient_mots(question_repliee, replier_accents(n));
        });
        if (nom == ligne.noms.end()) continue;
        std::vector<std::string> cles;
        for (std::string_view c : ligne.cles_bdpm) cles.push_back(replier_accents(c));

        struct Trouve {
            // Points into `index.specialites`, which stays unchanged during the call; the records
            // returned hold copies.
            const SpecialiteBdpm* s;
            bool ordonnance;
        };
        std::vector<Trouve> trouves;
        for (const auto& s : index.specialites) {
            // The comparison is on unfolded text, so the prefix stops before the accent of
            // "Commercialisée". "Non commercialisée" does not pass.
            if (!s.etat_commercialisation.starts_with("Commercialis")) continue;
            const bool contient = std::any_of(s.compositions_repliees.begin(), s.compositions_repliees.end(),
                                              [&](const std::string& c) {
                                                  return std::any_of(cles.begin(), cles.end(), [&](const auto& k) {
                                                      return contient_mots(c, k);
                                                  });
                                              });
            if (contient) trouves.push_back({&s, sur_ordonnance(s)});
        }
        // Puts products without prescription first (false sorts before true), then those with
        // fewer compositions, then those with the shorter name in bytes; ties keep index order. A
        // one-substance product thus comes before a combination of the same prescription status.
        std::stable_sort(trouves.begin(), trouves.end(), [](const Trouve& a, const Trouve& b) {
            const auto cle = [](const Trouve& t) {
                return std::tuple(t.ordonnance, t.s->compositions.size(), t.s->denomination.size());
            };
            return cle(a) < cle(b);
        });

        // A row named in the question gives a record even when no product matched; its counts are
        // then 0 and its lists empty.
        EquivalentFrance e;
        e.cite = std::string(*nom);
        e.nom_france = std::string(ligne.nom_affiche);
        e.commercialisees = trouves.size();
        e.sans_ordonnance = static_cast<std::uint64_t>(
            std::count_if(trouves.begin(), trouves.end(), [](const Trouve& t) { return !t.ordonnance; }));
        // Relies on the sort above: the three examples are the best ranked, while the counts cover
        // every match.
        for (std::size_t i = 0; i < trouves.size() && i < 3; ++i) e.exemples.push_back(trouves[i].s->denomination);
        for (const auto& t : trouves)
            for (const auto& c : t.s->conditions)
                if (condition_notable(c)) e.conditions.push_back(c);
        // std::unique only removes neighbours, so equal conditions must first be brought together
        // by sorting.
        std::sort(e.conditions.begin(), e.conditions.end());
        e.conditions.erase(std::unique(e.conditions.begin(), e.conditions.end()), e.conditions.end());
        e.mise_a_jour = index.mise_a_jour;
        resultats.push_back(std::move(e));
    }
    return resultats;
}

}  // namespace tarvik::doses
