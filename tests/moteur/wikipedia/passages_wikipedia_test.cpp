// The assistant's Wikipedia excerpts on archives written by libzim's own
// writer (python3-libzim), with and without their full-text index; the dose
// pattern against Python's re.
#include "moteur/wikipedia/passages_wikipedia.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "moteur/wikipedia/index_wikipedia.h"
#include "moteur/wikipedia/mots_vides.h"
#include "moteur/wikipedia/texte_html.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/chemins.h"

namespace tarvik::wikipedia {
namespace {

using nlohmann::json;
using bibliotheque::Passage;

// The script that writes the archives is found relative to the test data directory, through its
// parent, and not from the working directory.
const fs::path scripts = fs::path(tarvik::test::donnees_test()).parent_path() / "moteur/wikipedia";

// The year and month ending each name reappear in the expected document ids, so renaming an
// archive means changing the expectations too.
constexpr const char* FR = "wikipedia_fr_essai_2024-03.zim";
constexpr const char* MEDECINE = "wikipedia_fr_medecine_2023-10.zim";
constexpr const char* EN = "wikipedia_en_essai_2024-01.zim";

TEST(MotsVides, ListesPlieesChaqueMotUneFois) {
    // The totals are pinned, so adding or removing a stop word means updating them. Each entry
    // must equal its own folded form: words are folded before the lookup, and an entry with an
    // accent or a capital could never match.
    for (const auto& [liste, nombre] : {std::pair{mots_vides_francais(), 186u}, {mots_vides_anglais(), 158u}}) {
        EXPECT_EQ(liste.size(), nombre);
        std::set<std::string_view> vus;
        for (const std::string_view mot : liste) {
            EXPECT_FALSE(mot.empty());
            EXPECT_TRUE(vus.insert(mot).second) << mot;
            EXPECT_EQ(motif_sans_accents(mot), mot);
        }
    }
    // Compared folded: case and accents of the question do not matter.
    for (const char* mot : {"Être", "DÉJÀ", "Reconnaître", "Est-ce", "WHATS", "facon", "Façon"})
        EXPECT_TRUE(est_mot_vide(mot)) << mot;
    // The lookup takes whole words as they are listed: the plural "etres" does not match "être",
    // and "est ce" with a space is not "est-ce".
    for (const char* mot : {"hypothermie", "etres", "est ce", "l'eau", ""}) EXPECT_FALSE(est_mot_vide(mot)) << mot;
}

TEST(MotsVides, ApostrophesDroites) {
    // U+2019 and U+02BC become the ASCII apostrophe; U+2018 and U+00B4 are left alone, as is the
    // accented text around them.
    EXPECT_EQ(apostrophes_droites("l\u2019eau, l\u02BCair, l'été"), "l'eau, l'air, l'été");
    EXPECT_EQ(apostrophes_droites("\u2018cité\u2018 \u00B4"), "\u2018cité\u2018 \u00B4");
}

TEST(MotsDeQuestion, MotsEtRacines) {
    // A stem is the first six letters of the folded word, and a short word such as "abc" has none.
    // Folding comes first, so "œdèmes" becomes "oedemes" and then "oedeme". Repeated words count
    // once, whatever their case, but stems are not merged: two words sharing "deshyd" give it
    // twice. Numbers such as 2024 are dropped, while "12a" and the Arabic-Indic digits remain as
    // words.
    const struct {
        const char* question;
        std::vector<std::string> mots, racines;
    } cas[] = {
        {"Comment soigner l\u2019HYPOTHERMIE de l'enfant ? hypothermie, 2024 abc",
         {"hypothermie", "enfant", "abc"},
         {"hypoth", "enfant"}},
        {"Œdèmes pulmonaires et ŒDÈMES", {"œdèmes", "pulmonaires"}, {"oedeme", "pulmon"}},
        {"le 12 de 3000 qu'il", {}, {}},
        {"٣٤٥ 12a x-ray", {"٣٤٥", "12a", "ray"}, {}},
        {"Déshydratation déshydratés", {"déshydratation", "déshydratés"}, {"deshyd", "deshyd"}},
    };
    for (const auto& c : cas) {
        const auto mots = mots_de_question(c.question);
        // The stems are computed from the words just extracted, so a wrong word list can make both
        // checks fail.
        EXPECT_EQ(mots, c.mots) << c.question;
        EXPECT_EQ(racines_de_question(mots), c.racines) << c.question;
    }
}

// Our decisions equal Python's re.search with IGNORECASE on the pattern as written.
TEST(RegexDose, CommePythonRe) {
    // Python receives this copy, not the expression the program uses. A unit added on one side
    // only goes unnoticed unless one of the texts below contains it, so extend all three together.
    const std::string motif =
        "(?i)\\d\\s*(?:mg|µg|mcg|ng|g|ml|cl|ui|iu|mmol|meq|gouttes?|comprimés?|gélules?|ampoules?|sachets?|drops?|"
        "tablets?|capsules?|units?|puffs?)\\b";
    // The texts probe where regex engines differ. In Python, \d accepts decimal digits of other
    // scripts but not "²", \s accepts no-break spaces, and \b sees "é" and "_" as word characters,
    // so "5 mg-" matches and "5 mg_" does not. Ignoring case also equates "ſ" with "s" and the
    // micro sign with the Greek mu.
    const std::vector<std::string> textes = {
        "500 mg", "500mg", "5ml", "10 mg/kg", "2 comprimés", "1 comprimé", "2 COMPRIMÉS", "3 Gélules",
        "2 gouttes", "1 goutte", "4 tablets", "1 puff", "2 units", "3 mmol", "2 mEq", "2 g", "10 UI", "5 µg",
        "5 μg", "5 ΜG", "5\u00A0mg", "5\u202Fml", "5\tml", "5\nml", "5 ſachets", "10 Uİ", "35 °C", "2 gr",
        "5 mgx", "5 mgé", "5 mg_", "5 mg-", "mg 5", "année 2024 gagnée", "12 grammes", "٣ mg", "५ ml",
        "² mg", "5 ｍｇ", "５ mg", "3 ampoules.", "2sachets", "x2 drops", "deux mg", "1,5 ml", "5 Cl", "3 ng/l",
        "7 capsulesx", "2 comprimes", "2 gelules", "8 iu", "3 mcg", "1 g\u0301", "5 uı", "2 UNİTS", "1 comprİmé", "4 İU", "4 Iu"};
    test::DossierTemporaire dossier;
    json entree = {{"motif", motif}, {"textes", textes}};
    // The texts travel in a JSON file because they include tabs, line feeds and no-break spaces
    // that would be awkward on a command line.
    const fs::path fichier = dossier.ecrire("cas.json", entree.dump());
    const auto s = test::lancer(test::programme_python() +
                                " -c 'import json,re,sys; d=json.load(open(sys.argv[1])); "
                                "print(json.dumps([re.search(d[\"motif\"], t, re.IGNORECASE) is not None "
                                "for t in d[\"textes\"]]))' " +
                                test::guillemets(fichier.string()));
    ASSERT_EQ(s.code, 0) << s.texte;
    const auto python = json::parse(s.texte).get<std::vector<bool>>();
    // The loop below indexes both lists together, so their sizes must agree first.
    ASSERT_EQ(python.size(), textes.size());
    std::set<bool> vus;
    for (std::size_t i = 0; i < textes.size(); ++i) {
        EXPECT_EQ(regex_dose_wikipedia().cherche(textes[i]), python[i]) << textes[i];
        vus.insert(python[i]);
    }
    // Both answers must occur: if Python had matched all the texts or none, a constant function
    // would agree with it.
    EXPECT_EQ(vus.size(), 2u);
}

// Writes the archives once for the whole suite and gives each test its own data directory. A test
// copies in the archives it needs with `installer`, may index one with `indexer`, then calls
// `disponibles` to obtain the list that the searches take. `verifier` compares the passages found
// with the entry numbers recorded when the archives were written.
class PassagesWikipedia : public testing::Test {
protected:
    static void SetUpTestSuite() {
        sources_ = new test::DossierTemporaire;
        // The script prints one JSON object per archive, with its file name and a map from entry
        // path to entry number. Keeping that map spares the tests from hard-coding numbers that
        // depend on how the archive was laid out.
        for (const auto& l : test::lignes_libzim(scripts / "ecrire_passages_libzim.py", sources_->chemin())) {
            const auto j = json::parse(l);
            entrees_[j["fichier"]] = j["entrees"].get<std::map<std::string, std::uint32_t>>();
        }
    }
    static void TearDownTestSuite() {
        delete sources_;
        sources_ = nullptr;
    }

    // Archives are copied, so a test can delete its own without spoiling those shared by the
    // suite.
    void installer(const std::vector<std::string>& fichiers) {
        fs::create_directories(donnees_ / "wikipedia");
        for (const auto& f : fichiers) fs::copy_file(sources_->chemin() / f, donnees_ / "wikipedia" / f);
    }
    // A failed assertion here returns from this method only; the calling test goes on without a
    // complete index.
    void indexer(const std::string& fichier) {
        EtatWikipedia etat(donnees_.chemin());
        SortiesIndexation sorties;
        // Reports 2^40 free bytes whatever the real disk holds, so the outcome does not depend on
        // the machine's free space.
        sorties.octets_libres = [](const fs::path&) { return std::optional<std::uint64_t>(std::uint64_t{1} << 40); };
        ASSERT_TRUE(std::holds_alternative<IndexComplet>(indexer_archive(etat, sorties, fichier)));
    }
    // The list reflects the directory at the time of the call. Call it again after indexing or
    // removing an archive, since an earlier list does not show the change.
    std::vector<WikipediaDisponible> disponibles() {
        std::vector<fs::path> chemins;
        for (const auto& f : archives_wikipedia(donnees_.chemin())) chemins.push_back(donnees_ / "wikipedia" / f);
        return wikipedias_disponibles(chemins, donnees_ / "index");
    }
    // Archive numbers are looked up by file name because they are assigned by the listing, not
    // chosen by the tests. The zero returned for an unknown name only satisfies the signature, as
    // the test has already been marked failed.
    static std::uint16_t numero(const std::vector<WikipediaDisponible>& d, const std::string& fichier) {
        for (const auto& a : d)
            if (a.fichier == fichier) return a.numero;
        ADD_FAILURE() << fichier;
        return 0;
    }

    struct Attendu {
        std::string fichier, date, chemin;
        // Rank of the passage within its article, counted from zero; the lead is 0 in the articles
        // used here.
        std::uint64_t position;
        std::string repere;
    };
    // Each passage's id, document id and anchor, in order.
    void verifier(const std::vector<Passage>& passages, const std::vector<WikipediaDisponible>& d,
                  const std::vector<Attendu>& attendus) {
        ASSERT_EQ(passages.size(), attendus.size());
        for (std::size_t i = 0; i < attendus.size(); ++i) {
            const Attendu& a = attendus[i];
            const std::uint64_t e = entrees_.at(a.fichier).at(a.chemin);
            // The id packs three numbers and negates the result: the position in bits 0 to 7, the
            // entry number from bit 8 and the archive number from bit 40. Position 3 of entry 5 in
            // archive 1 gives 3 + 1280 + 2^40, hence -1099511629059. Eight bits hold 0 to 255,
            // which is enough for the 256 passages an article may give, and a 32-bit entry number
            // ends just below bit 40.
            EXPECT_EQ(passages[i].id, -static_cast<std::int64_t>(a.position | e << 8 |
                                                                 std::uint64_t{numero(d, a.fichier)} << 40))
                << i;
            EXPECT_EQ(passages[i].document_id, "wikipedia:" + a.date + ":" + a.fichier + "#" + a.chemin) << i;
            EXPECT_EQ(passages[i].repere, a.repere) << i;
        }
    }

    // Merges only neighbouring passages of one document. A document that came back after another
    // would be listed twice, so the result also shows whether articles are kept together.
    static std::vector<std::string> documents(const std::vector<Passage>& passages) {
        std::vector<std::string> d;
        for (const auto& p : passages)
            if (d.empty() || d.back() != p.document_id) d.push_back(p.document_id);
        return d;
    }

    // A pointer rather than an object, so that the directory is created and removed with the suite
    // and not during static initialisation and exit.
    static inline test::DossierTemporaire* sources_ = nullptr;
    static inline std::map<std::string, std::map<std::string, std::uint32_t>> entrees_;
    test::DossierTemporaire donnees_;
};

TEST_F(PassagesWikipedia, ArticlesParTitre) {
    installer({FR});
    const auto d = disponibles();
    ASSERT_EQ(d.size(), 1u);
    // The longest title wins: "coup de chaleur" does not also return "Chaleur", which is found
    // when asked for alone. A plural finds the singular title, and an article named twice is
    // returned once.
    const struct {
        const char* question;
        std::vector<std::string> chemins;
    } cas[] = {
        {"Que faire contre l'hypothermie ?", {"Hypothermie"}},
        {"L\u2019hypothermie", {"Hypothermie"}},
        {"hypothermies", {"Hypothermie"}},
        {"hypothermie accidentelle ou hypothermie", {"Hypothermie"}},
        {"la page Accueil", {}},  // the main page, behind the header's W/mainPage redirect
        {"froid", {}},            // disambiguation
        {"couverture", {}},       // an image
        {"coup de chaleur", {"Coup_de_chaleur"}},
        {"chaleur", {"Chaleur"}},
        {"éthanol", {"Éthanol"}},
        {"déshydratation paracétamol", {"Déshydratation", "Paracétamol"}},
        {"que le de 2024 l'", {}},
        {"", {}},
    };
    for (const auto& c : cas) {
        std::vector<std::uint32_t> attendus;
        // Expectations are entry numbers in order, so the articles must follow the order in which
        // the question names them.
        for (const auto& chemin : c.chemins) attendus.push_back(entrees_.at(FR).at(chemin));
        EXPECT_EQ(articles_par_titre(*d[0].archive, c.question), attendus) << c.question;
    }
}

TEST_F(PassagesWikipedia, SansIndexLesTroisMeilleursPassages) {
    installer({FR});
    const auto d = disponibles();
    // Passages come out by rank and not in reading order, which is why the positions below run 3,
    // 0, 1.
    const auto p = passages_wikipedia("Que faire contre l'hypothermie ?", Langue::francais, d);
    // Traitement holds both stems; Symptômes and Prévention tie and the
    // earlier wins; Frissons has no stem; the level-3 Références, Voir aussi
    // and the appendix after it are never cut.
    verifier(p, d,
             {{FR, "2024-03", "Hypothermie", 3, "section « Traitement »"},
              {FR, "2024-03", "Hypothermie", 0, "introduction"},
              {FR, "2024-03", "Hypothermie", 1, "section « Symptômes »"}});
    ASSERT_EQ(p.size(), 3u);
    // This lead is kept although it contains "35 °C": a number followed by a unit is refused only
    // when the unit is one of the dose pattern's.
    EXPECT_EQ(p[1].texte,
              "L'hypothermie est une baisse de la température centrale du corps au-dessous de 35 °C, le plus "
              "souvent par exposition prolongée au froid.");
    // These fields carry nothing for a Wikipedia passage: year and page stay empty and the score
    // is zero, even though the passages are ranked.
    for (const auto& x : p) {
        EXPECT_EQ(x.titre, "Hypothermie");
        EXPECT_EQ(x.langue, "fr");
        EXPECT_FALSE(x.annee);
        EXPECT_FALSE(x.page);
        EXPECT_EQ(x.score, 0.0f);
    }
}

// A refused passage still uses up its position. Paracétamol therefore starts at 1, its lead having
// been 0, and the ids of the remaining passages do not depend on what was refused.
TEST_F(PassagesWikipedia, UnPassageQuiDonneUneDoseNeSortJamais) {
    installer({FR});
    const auto d = disponibles();
    // Paracétamol states a dose in its lead, Déshydratation ("5ml") in a section.
    verifier(passages_wikipedia("paracétamol ou déshydratation", Langue::francais, d), d,
             {{FR, "2024-03", "Paracétamol", 1, "section « Effets »"},
              {FR, "2024-03", "Déshydratation", 0, "introduction"},
              {FR, "2024-03", "Déshydratation", 2, "section « Prévention »"}});
}

TEST_F(PassagesWikipedia, LaLangueDeLaReponseChoisitLesArchives) {
    installer({FR, MEDECINE, EN});
    const auto d = disponibles();
    // The English treatment section states a dose ("2 tablets").
    verifier(passages_wikipedia("How to treat hypothermia?", Langue::anglais, d), d,
             {{EN, "2024-01", "Hypothermia", 0, "introduction"},
              {EN, "2024-01", "Hypothermia", 1, "section \"Signs and symptoms\""},
              {EN, "2024-01", "Hypothermia", 2, "section \"Signs and symptoms, Mild\""}});
    // The language argument decides, not the language of the question: the English archive is
    // present and has the article, yet an answer in French ignores it.
    EXPECT_TRUE(passages_wikipedia("hypothermia", Langue::francais, d).empty());
    // No archive in the answer's language: nothing, whatever the others hold.
    fs::remove(donnees_ / "wikipedia" / EN);
    // The question names the article in both languages, so the French archives would answer if the
    // search fell back on them. The list is rebuilt to take the removal into account.
    EXPECT_TRUE(passages_wikipedia("hypothermie hypothermia", Langue::anglais, disponibles()).empty());
}

TEST_F(PassagesWikipedia, TitresPuisPleinTexteDesArchivesIndexees) {
    installer({FR, MEDECINE});
    // Each archive holds one of the two words as a title, Hypothermie in the first and
    // Grelottement in the second, so both must contribute.
    const std::string question = "hypothermie grelottement";
    const auto prefixe = [](const char* fichier, const char* date) {
        return "wikipedia:" + std::string(date) + ":" + fichier + "#";
    };
    // Without an index, the title lookup alone, archive by archive.
    EXPECT_EQ(documents(passages_wikipedia(question, Langue::francais, disponibles())),
              (std::vector<std::string>{prefixe(FR, "2024-03") + "Hypothermie",
                                        prefixe(MEDECINE, "2023-10") + "Grelottement"}));
    // Only one archive is indexed, so the next call has to combine an archive with full text and
    // one without.
    indexer(FR);
    // The indexed archive's titles, then its full-text hits (Hypothermie
    // again counts once; the main page is not refused there), then the
    // titles of the archive without index.
    const auto d = disponibles();
    const auto p = passages_wikipedia(question, Langue::francais, d);
    // Engelure and Accueil were absent from the result before indexing, so they come from the full
    // text alone.
    EXPECT_EQ(documents(p), (std::vector<std::string>{prefixe(FR, "2024-03") + "Hypothermie",
                                                      prefixe(FR, "2024-03") + "Engelure",
                                                      prefixe(FR, "2024-03") + "Accueil",
                                                      prefixe(MEDECINE, "2023-10") + "Grelottement"}));
    // The ranking depends on the question: the same article gave positions 3, 0, 1 for the other
    // wording.
    verifier(std::vector<Passage>(p.begin(), p.begin() + 3), d,
             {{FR, "2024-03", "Hypothermie", 0, "introduction"},
              {FR, "2024-03", "Hypothermie", 1, "section « Symptômes »"},
              {FR, "2024-03", "Hypothermie", 3, "section « Traitement »"}});
    // Stop words and numbers only: no full-text query, no title.
    EXPECT_TRUE(passages_wikipedia("que le de 2024", Langue::francais, d).empty());
}

TEST_F(PassagesWikipedia, UneLigneDIndexHorsDeLArchiveFaitEchouerLAppel) {
    installer({FR});
    indexer(FR);
    const fs::path index = chemin_index_wikipedia(donnees_ / "index", donnees_ / "wikipedia" / FR);
    const fs::path copie = donnees_ / "index.copie";
    // The intact index is set aside first and put back at each turn, so that only one bad row is
    // present at a time.
    fs::copy_file(index, copie);
    // 5000 lies past the archive's last entry. 8589934592 is 2^33, whose low 32 bits are zero:
    // narrowed to 32 bits before the range check, it would pass for entry 0.
    for (const auto& [rowid, message] : {std::pair{"5000", "entrée 5000 hors de l'archive"},
                                         {"8589934592", "entrée 8589934592 hors de l'archive"}}) {
        fs::copy_file(copie, index, fs::copy_options::overwrite_existing);
        {
            // The inner block ends the connection's lifetime before the search opens the index.
            auto db = base::Connexion::ouvrir(index, base::Connexion::Acces::lecture_ecriture_creation);
            // The row number serves as the entry number, and the text contains the searched word
            // so that the query reaches this row.
            db.executer(std::string("INSERT INTO textes (rowid, titre, texte) VALUES (") + rowid +
                        ", 'grelottement', 'grelottement grelottement')");
        }
        try {
            const auto p = passages_wikipedia("grelottement", Langue::francais, disponibles());
            // Reaching this line means the call returned instead of throwing. Passages from the
            // valid rows would not do either: one bad row must fail the whole call.
            ADD_FAILURE() << rowid << ": " << p.size() << " passages";
        } catch (const Erreur& e) {
            EXPECT_EQ(e.texte(Langue::francais), message);
        }
    }
}

TEST_F(PassagesWikipedia, OutilPassagesWikipedia) {
    installer({FR, EN});
    // Error output is discarded so that the text parsed below is the JSON alone. Quoting keeps the
    // question's apostrophe and spaces in one shell argument.
    const auto lancer = [&](const std::string& langue, const std::string& question) {
        return test::lancer(tarvik::test::programme_zim() + " passages-wikipedia " +
                            test::guillemets(donnees_.chemin().string()) + " " + langue + " " +
                            test::guillemets(question) + " 2>/dev/null");
    };
    const auto s = lancer("fr", "Que faire contre l'hypothermie ?");
    ASSERT_EQ(s.code, 0) << s.texte;
    // ordered_json keeps the keys as written, whereas plain json would sort them and make the
    // check of their order meaningless.
    const auto j = nlohmann::ordered_json::parse(s.texte);
    // The expected values come from a direct call on the same data directory, so this test covers
    // the tool's output format and leaves the choice of passages to the tests above.
    const auto attendus = passages_wikipedia("Que faire contre l'hypothermie ?", Langue::francais, disponibles());
    ASSERT_EQ(j.size(), attendus.size());
    // Key order is read from the first object only.
    std::vector<std::string> cles;
    for (const auto& [cle, valeur] : j[0].items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"id", "document_id", "titre", "annee", "langue", "page", "repere",
                                              "texte", "score"}));
    for (std::size_t i = 0; i < attendus.size(); ++i) {
        EXPECT_EQ(j[i]["id"], attendus[i].id);
        EXPECT_EQ(j[i]["document_id"], attendus[i].document_id);
        EXPECT_EQ(j[i]["repere"], *attendus[i].repere);
        EXPECT_EQ(j[i]["texte"], attendus[i].texte);
        EXPECT_TRUE(j[i]["annee"].is_null());
        EXPECT_TRUE(j[i]["page"].is_null());
        EXPECT_EQ(j[i]["score"], 0.0);
    }
    EXPECT_EQ(lancer("en", "How to treat hypothermia?").texte.substr(0, 1), "[");
    // A language other than the two supported ends with status 2, the status wrong operands also
    // give in the text subcommands.
    EXPECT_EQ(lancer("de", "hypothermie").code, 2);
}

}  // namespace
}  // namespace tarvik::wikipedia
