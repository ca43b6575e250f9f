// The title search on archives written by libzim's own writer
// (python3-libzim, ecrire_titres_libzim.py): the spellings it must join, the
// cuts, a brute-force oracle over 30,000 titles, and libzim's own title
// suggestions (python3-libzim and kiwix-search) for plain prefixes.
#include "moteur/wikipedia/recherche_titres.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "moteur/commun/texte.h"
#include "moteur/wikipedia/texte_html.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/chemins.h"

namespace tarvik::wikipedia {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Stops one folder higher than the scripts of the full-text tests, because the fixture needs both
// the wikipedia and the zim folders.
const fs::path scripts = fs::path(tarvik::test::donnees_test()).parent_path() / "moteur";

// Keeps the order of the results, which the tests compare along with the titles.
std::vector<std::string> titres_de(const std::vector<TitreTrouve>& r) {
    std::vector<std::string> t;
    for (const auto& x : r) t.push_back(x.titre);
    return t;
}

class RechercheTitres : public testing::Test {
protected:
    // Writes the archives once for the whole suite. The tests can share the folder because they
    // only read the archives; the one file a test adds is its list of prefixes.
    static void SetUpTestSuite() {
        dossier_ = new test::DossierTemporaire;
        const auto s = test::lancer(test::programme_python() + " " +
                                    test::guillemets((scripts / "wikipedia/ecrire_titres_libzim.py").string()) + " " +
                                    test::guillemets(dossier_->chemin().string()) + " 2>&1");
        ASSERT_EQ(s.code, 0) << s.texte;
        // The archive without any listing comes from the reader's own fixture writer.
        const auto f = test::lancer(test::programme_python() + " " +
                                    test::guillemets((scripts / "zim/fabrique_zim.py").string()) + " " +
                                    test::guillemets((*dossier_ / "fabrique").string()) + " 2>&1");
        ASSERT_EQ(f.code, 0) << f.texte;
    }
    static void TearDownTestSuite() {
        delete dossier_;
        dossier_ = nullptr;
    }
    // Opens the archive anew at each call and hands it over by value. The name is given without
    // its extension.
    static zim::ArchiveZim ouvrir(const std::string& nom) { return zim::ouvrir_zim(*dossier_ / (nom + ".zim")); }

    static inline test::DossierTemporaire* dossier_ = nullptr;
};

TEST_F(RechercheTitres, CasseAccentsLigaturesApostrophesEtSoulignesSontJoints) {
    const auto a = ouvrir("cas");
    // Titles with the same folded form are ordered by their bytes: ETE comes before Été because E
    // is 0x45 and É starts with 0xC3. Blanks around the query are ignored, and a query made only
    // of blanks answers nothing instead of every title.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cas{
        {"ete", {"ETE", "Été", "Eté (orthographe)", "été indien"}},
        {"  Été ", {"ETE", "Été", "Eté (orthographe)", "été indien"}},
        {"coeur", {"Cœur", "Coeur d'Alene"}},
        // œ answers the two letters together only.
        {"co", {"Coeur d'Alene", "Coq"}},
        {"saint etienne", {"Saint Étienne", "Saint_Etienne"}},
        {"saint_", {"Saint Étienne", "Saint_Etienne"}},
        {"l'eau", {"L’eau"}},
        {"PARIS", {"Paris"}},
        {"xyz", {}},
        {"   ", {}},
        {"", {}},
    };
    for (const auto& [requete, attendus] : cas)
        EXPECT_EQ(titres_de(chercher_titres_zim(a, requete)), attendus) << requete;
}

TEST_F(RechercheTitres, UnRenvoiVersLaMemeCibleSEfface) {
    const auto a = ouvrir("cas");
    // PARIS leads to the path Paris, the article's title: one result.
    EXPECT_EQ(chercher_titres_zim(a, "paris"), (std::vector<TitreTrouve>{{"Paris", "Paris", std::nullopt}}));
    // The path Albert_Einstein differs from the title Albert Einstein: both stay, the article first.
    EXPECT_EQ(chercher_titres_zim(a, "albert"),
              (std::vector<TitreTrouve>{{"Albert_Einstein", "Albert Einstein", std::nullopt},
                                        {"ALBERT_EINSTEIN", "ALBERT EINSTEIN", "Albert_Einstein"}}));
    // For a redirect, the JSON has the target path under redirige_vers, after the path and the
    // title.
    EXPECT_EQ(titre_trouve_json({"PARIS", "PARIS", "Paris"}).dump(),
              R"({"chemin":"PARIS","titre":"PARIS","redirige_vers":"Paris"})");
}

TEST_F(RechercheTitres, AuPlusTrenteDansLOrdreDesTitresPlies) {
    const auto r = titres_de(chercher_titres_zim(ouvrir("cas"), "lac"));
    std::vector<std::string> attendus;
    // The spelling changes with the remainder by three: Lac 00, LAC 01, lac 02, Lac 03. Sorting by
    // raw bytes would group the three spellings; the expected order follows the numbers, and it
    // stops at thirty.
    for (int i = 0; i < 30; ++i)
        attendus.push_back(std::string(i % 3 == 0   ? "Lac"
                                       : i % 3 == 1 ? "LAC"
                                                    : "lac") +
                           " " + (i < 10 ? "0" : "") + std::to_string(i));
    EXPECT_EQ(r, attendus);
}

TEST_F(RechercheTitres, SoixanteParPlageEtDeuxCentCinquanteSixTravaux) {
    const auto a = ouvrir("formes");
    // Laca folds before LacB00 but lies 71st in the range of "Lac": out of reach.
    const auto lac = titres_de(chercher_titres_zim(a, "lac"));
    // Up to 60 titles are taken from the range, in the order of the listing, and only then sorted
    // and cut to thirty. The uppercase B sorts before the lowercase a in bytes, which is why Laca
    // comes so late.
    ASSERT_EQ(lac.size(), 30u);
    EXPECT_EQ(lac.front(), "LacB00");
    EXPECT_EQ(lac.back(), "LacB29");
    // Seven forms of "a" in three letters: the expansion stops after the
    // first five first letters (the last ones of the row, taken first),
    // before "a" and "A", whose titles would sort first.
    const auto aaa = titres_de(chercher_titres_zim(a, "aaa"));
    // Expanding everything would take 7 + 49 + 343 = 399 partial forms, beyond the limit of 256.
    // The answer still fills its thirty places, from the branches explored before the cut.
    ASSERT_EQ(aaa.size(), 30u);
    for (const auto& t : aaa) EXPECT_TRUE(t.starts_with("À")) << t;
    EXPECT_EQ(aaa.front(), "ÀAA");
}

TEST_F(RechercheTitres, UneArchiveSansListeNeDonneRien) {
    const auto a = zim::ouvrir_zim(*dossier_ / "fabrique/sans_liste.zim");
    // Checks the sample first: the listing must really be empty for the next check to mean
    // anything. The search then gives an empty answer, not an error.
    ASSERT_EQ(a.liste_titres().positions(), 0u);
    EXPECT_TRUE(chercher_titres_zim(a, "article").empty());
}

// The same rules stated again, independently of the search: each folded
// query character stands for the title characters of its row, or for
// itself and its upper case; oe, ae and ss also for one ligature.
std::vector<std::pair<std::string, std::size_t>> formes(const std::vector<std::string>& q, std::size_t k) {
    // The keys are folded characters, so the query must be folded before it comes here. Each row
    // holds all the title characters its key accepts, the key included.
    static const std::map<std::string, std::string> rangees{
        {"a", "aAàÀâÂäÄáÁãÃåÅ"}, {"c", "cCçÇ"},   {"e", "eEéÉèÈêÊëË"}, {"i", "iIîÎïÏíÍìÌ"}, {"o", "oOôÔöÖóÓòÒõÕøØ"},
        {"u", "uUùÙûÛüÜúÚ"},     {"y", "yYÿŸýÝ"}, {"n", "nNñÑ"},       {"'", "'’‘ʼ"},       {" ", " _"}};
    static const std::map<std::string, std::string> ligatures{{"oe", "œŒ"}, {"ae", "æÆ"}, {"ss", "ß"}};
    // Pairs of a piece of title and the number of query characters it uses up: 1 for a letter, 2
    // for a ligature.
    std::vector<std::pair<std::string, std::size_t>> f;
    if (const auto r = rangees.find(q[k]); r != rangees.end()) {
        for (const auto& c : caracteres_utf8(r->second)) f.emplace_back(c, 1);
    } else {
        f.emplace_back(q[k], 1);
        std::string haut;
        // The root locale keeps the upper case independent of the machine's language. A character
        // without case, such as a digit, comes back unchanged and is not added twice.
        icu::UnicodeString::fromUTF8(q[k]).toUpper(icu::Locale::getRoot()).toUTF8String(haut);
        if (haut != q[k]) f.emplace_back(haut, 1);
    }
    // The ligature is added to the single letters and does not replace them. For "coeur" at k = 1,
    // the row of o comes with a count of 1, then œ and Œ with a count of 2, which go straight to
    // the u. The last character has no successor and so no ligature.
    if (k + 1 < q.size())
        if (const auto l = ligatures.find(q[k] + q[k + 1]); l != ligatures.end())
            for (const auto& c : caracteres_utf8(l->second)) f.emplace_back(c, 2);
    return f;
}

using Formes = std::vector<std::vector<std::pair<std::string, std::size_t>>>;  // by query character

// Computed once per query, because explorer goes through the same forms for thousands of titles.
Formes formes_requete(const std::vector<std::string>& q) {
    Formes f;
    for (std::size_t k = 0; k < q.size(); ++k) f.push_back(formes(q, k));
    return f;
}

struct Oracle {
    // The empty prefix is there from the start and counts as one, so that the size can be compared
    // with the search's limit of 256. As a set, it counts a prefix shared by many titles once.
    std::set<std::pair<std::string, std::size_t>> travaux{{"", 0}};  // (title prefix, query characters) reached
    std::map<std::string, std::vector<std::uint32_t>> plages;         // full form -> positions
    std::set<std::uint32_t> toutes;
};

// Walks one title along the query: the first t bytes have already matched the first k characters.
// It records each step reached, even if the title fails later, because the search also spends work
// on such partial forms.
void explorer(const std::string& titre, std::size_t t, const Formes& f, std::size_t k, std::uint32_t position,
              Oracle& o) {
    if (k > 0) o.travaux.emplace(titre.substr(0, t), k);
    // The whole query has matched, and what remains of the title is free. The key is the prefix as
    // the title spells it, so "Été" and "ete" are separate ranges, each with its own limit of 60.
    if (k == f.size()) {
        o.plages[titre.substr(0, t)].push_back(position);
        o.toutes.insert(position);
        return;
    }
    // t moves only over bytes that have just matched, so it cannot pass the end of the title,
    // where compare would throw.
    for (const auto& [morceau, n] : f[k])
        if (titre.compare(t, morceau.size(), morceau) == 0) explorer(titre, t + morceau.size(), f, k + n, position, o);
}

struct Liste {
    std::vector<TitreTrouve> entrees;  // by listing position
};

// Reads the entire listing in its own order, so that an index in entrees is a position. For a
// redirect it keeps the path at the end of the chain, not the first step.
Liste lire_liste(const zim::ArchiveZim& a) {
    Liste l;
    for (std::uint32_t p = 0; p < a.liste_titres().positions(); ++p) {
        const auto e = zim::lire_entree_zim(a, zim::entree_par_titre(a, p));
        std::optional<std::string> vers;
        if (e.genre == zim::GenreEntree::redirection) vers = zim::suivre_redirections_zim(a, e).chemin;
        l.entrees.push_back({e.chemin, e.titre, vers});
    }
    return l;
}

// Every title matched by scanning, at most 60 per form, then sorted by the
// folded title, articles first, bytes; same targets under one folded title
// once; 30.
std::vector<TitreTrouve> oracle(const Liste& l, const Oracle& o) {
    // Positions in a set are merged without duplicates, whichever form they come from. Those of
    // each form were added by rising position, so the first 60 are the start of its range.
    std::set<std::uint32_t> positions;
    for (const auto& [forme, p] : o.plages)
        for (std::size_t i = 0; i < std::min<std::size_t>(p.size(), 60); ++i) positions.insert(p[i]);
    std::vector<TitreTrouve> r;
    for (const auto p : positions) r.push_back(l.entrees[p]);
    // False sorts before true, so an article precedes the redirects that share its folded title;
    // the bytes of the title settle the rest.
    const auto cle = [](const TitreTrouve& t) {
        return std::make_tuple(motif_sans_accents(t.titre), t.redirige_vers.has_value(), t.titre);
    };
    std::stable_sort(r.begin(), r.end(), [&](const auto& x, const auto& y) { return cle(x) < cle(y); });
    std::vector<TitreTrouve> sortie;
    for (const auto& t : r) {
        // An article stands for its own title, a redirect for the path it leads to. PARIS leading
        // to Paris therefore equals the article Paris and is dropped, while a path written with an
        // underscore differs from its title and stays.
        const auto cible = [](const TitreTrouve& x) { return x.redirige_vers.value_or(x.titre); };
        // Comparing with the last title kept is the whole test: a repeat separated from its twin
        // by another result stays.
        if (!sortie.empty() && motif_sans_accents(sortie.back().titre) == motif_sans_accents(t.titre) &&
            cible(sortie.back()) == cible(t))
            continue;
        if (sortie.size() < 30) sortie.push_back(t);
    }
    return sortie;
}

TEST_F(RechercheTitres, EgaleAuBalayageDeTrenteMilleTitres) {
    const auto a = ouvrir("titres");
    const Liste liste = lire_liste(a);
    ASSERT_EQ(liste.entrees.size(), 30000u);
    // A fixed seed, so that a failure comes back with the same queries.
    std::mt19937 hasard(65);
    std::uniform_int_distribution<std::size_t> tirage(0, liste.entrees.size() - 1);
    // The length runs from 1 to 8 with i % 8, and the form changes with i % 4: upper case, folded,
    // as written, or between blanks. For i = 4 the query is five characters in upper case; for i =
    // 7 it is eight, with a space before and a tab after.
    for (int i = 0; i < 300; ++i) {
        const auto c = caracteres_utf8(liste.entrees[tirage(hasard)].titre);
        std::string requete;
        for (std::size_t j = 0; j < std::min<std::size_t>(c.size(), 1 + i % 8); ++j) requete += c[j];
        if (i % 4 == 0) {
            std::string haut;
            icu::UnicodeString::fromUTF8(requete).toUpper(icu::Locale::getRoot()).toUTF8String(haut);
            requete = haut;
        } else if (i % 4 == 1) {
            requete = motif_sans_accents(requete);
        }
        if (i % 4 == 3) requete = " " + requete + "\t";

        MesureTitres mesure;
        const auto trouves = chercher_titres_zim(a, requete, &mesure);
        // A tenth of the listing at most: reading the 30,000 titles one by one would give the
        // right answer and still fail here.
        EXPECT_LT(mesure.lectures, 3000u) << requete << ": a scan, not a narrowing";

        const Formes f = formes_requete(caracteres_utf8(motif_sans_accents(rogner_blancs(requete))));
        std::set<char> premiers;
        // Keeps only the first byte of each form, to discard most titles cheaply. A title rejected
        // this way could not have matched the first character, so no step is lost from travaux.
        for (const auto& [morceau, n] : f[0]) premiers.insert(morceau[0]);
        Oracle o;
        for (std::uint32_t p = 0; p < liste.entrees.size(); ++p) {
            const std::string& titre = liste.entrees[p].titre;
            if (!titre.empty() && premiers.contains(titre[0])) explorer(titre, 0, f, 0, p, o);
        }
        // Up to 256 steps, the search must have explored everything and has to equal the oracle,
        // order included. Beyond that, its choice depends on where it stopped, so only the truth
        // of each answer is checked.
        if (o.travaux.size() <= 256) {
            EXPECT_EQ(trouves, oracle(liste, o)) << requete;
        } else {
            // The cut search answers true matches only.
            std::set<std::string> vrais;
            for (const auto p : o.toutes) vrais.insert(liste.entrees[p].titre);
            for (const auto& t : trouves) EXPECT_TRUE(vrais.contains(t.titre)) << requete << ": " << t.titre;
        }
    }
}

// An ASCII prefix, ignoring ASCII case, a space and an underscore alike.
bool commence_par(std::string_view titre, std::string_view prefixe) {
    if (titre.size() < prefixe.size()) return false;
    for (std::size_t i = 0; i < prefixe.size(); ++i) {
        // Adds 32 to the ASCII capitals, as in Q to q, and turns the underscore into a space.
        // Other bytes are compared as they are, so accents must be identical.
        const auto bas = [](char c) { return c == '_' ? ' ' : c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (bas(titre[i]) != bas(prefixe[i])) return false;
    }
    return true;
}

TEST_F(RechercheTitres, LesSuggestionsDeLibzimQuiCommencentParLePrefixeSontParmiLesNotres) {
    const fs::path archive = *dossier_ / "titres.zim";
    const auto a = zim::ouvrir_zim(archive);
    const Liste liste = lire_liste(a);
    std::vector<std::string> prefixes;
    std::mt19937 hasard(650);
    std::uniform_int_distribution<std::size_t> tirage(0, liste.entrees.size() - 1);
    while (prefixes.size() < 40) {
        const std::string& t = liste.entrees[tirage(hasard)].titre;
        // Lengths go from 2 to 6 with the number of prefixes already kept; a rejected title does
        // not change the length sought.
        const std::size_t n = 2 + prefixes.size() % 5;
        // The first n bytes must be plain ASCII letters. Cutting by bytes then cannot split a
        // character, and no folding of accents is involved in the comparison with libzim.
        if (t.size() < n || !std::all_of(t.begin(), t.begin() + static_cast<long>(n),
                                         [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }))
            continue;
        prefixes.push_back(minuscules(t.substr(0, n)));
    }
    std::ofstream((*dossier_ / "prefixes.txt").string()) << joindre(prefixes, "\n") << "\n";
    const auto s = test::lancer(test::programme_python() + " " +
                                test::guillemets((scripts / "wikipedia/chercher_libzim.py").string()) + " " +
                                test::guillemets(archive.string()) + " titres 50 < " +
                                test::guillemets((*dossier_ / "prefixes.txt").string()));
    ASSERT_EQ(s.code, 0) << s.texte;
    std::map<std::string, std::vector<std::string>> libzim;
    std::istringstream lignes(s.texte);
    for (std::string l; std::getline(lignes, l);) {
        const auto j = json::parse(l);
        libzim[j["requete"]] = j["titres"].get<std::vector<std::string>>();
    }
    // The same prefix can be drawn twice, and the map keeps it once, hence the comparison with a
    // set.
    ASSERT_EQ(libzim.size(), std::set<std::string>(prefixes.begin(), prefixes.end()).size());
    std::size_t comparees = 0;
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        const std::string& p = prefixes[i];
        // A copy, since the titles from kiwix-search are appended to it and the map may serve the
        // same prefix again.
        auto leurs = libzim[p];
        // One prefix in two also goes to kiwix-search, with -s for title suggestions: twenty
        // launches rather than forty.
        if (i % 2 == 0) {
            const auto k = test::lancer("/usr/bin/kiwix-search -s " + test::guillemets(archive.string()) + " " +
                                        test::guillemets(p) + " 2>/dev/null");
            ASSERT_EQ(k.code, 0) << p;
            std::istringstream flux(k.texte);
            for (std::string t; std::getline(flux, t);) leurs.push_back(t);
        }
        const auto nos = chercher_titres_zim(a, p);
        const auto titres = titres_de(nos);
        for (const auto& t : leurs) {
            // Suggestions that match in some other way, for instance on a later word of the title,
            // are outside what our search promises.
            if (!commence_par(t, p)) continue;
            ++comparees;
            // Ours may have stopped at thirty before it.
            const bool coupe = nos.size() == 30 && motif_sans_accents(t) >= motif_sans_accents(nos.back().titre);
            // A title may be absent only if our list is full and the title sorts at or after its
            // last entry. Equality counts as cut, because titles with the same folded form can
            // fall on either side of the limit.
            EXPECT_TRUE(coupe || std::find(titres.begin(), titres.end(), t) != titres.end()) << p << ": " << t;
        }
    }
    // More than forty comparisons for forty prefixes; otherwise the loop could pass after skipping
    // nearly everything.
    EXPECT_GT(comparees, prefixes.size()) << "libzim's suggestions should share our prefixes";
}

}  // namespace
}  // namespace tarvik::wikipedia
