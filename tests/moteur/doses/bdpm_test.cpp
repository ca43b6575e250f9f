#include "moteur/doses/bdpm.h"

#include <gtest/gtest.h>

#include <ctime>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/kit.h"

namespace tarvik::doses {
namespace {

int executer(const std::string& commande) { return test::lancer(commande).code; }


std::string ligne(std::initializer_list<std::string_view> champs) {
    std::string l;
    for (std::string_view c : champs) l += std::string(l.empty() ? "" : "\t") + std::string(c);
    return l + "\r\n";
}

// A product line of CIS_bdpm.txt.
std::string produit(std::string_view cis, std::string_view denomination, std::string_view etat = "Commercialisée",
                    std::string_view surveillance = "Non") {
    return ligne({cis, denomination, "comprimé", "orale", "Autorisation active", "Procédure nationale", etat,
                  "01/01/2000", "", "", " LABORATOIRE ÉTÉ ", surveillance});
}
std::string composition(std::string_view cis, std::string_view substance, std::string_view dosage,
                        std::string_view nature = "SA") {
    return ligne({cis, "comprimé", "1", substance, dosage, "un comprimé", nature, "1"});
}

struct Fichiers {
    std::string compositions, conditions, generiques, specialites;
};

// Paracetamol in 1, 4 (with codeine) and 7; ibuprofen in 2; a homeopathic
// strain in 3; propacetamol in 5; paracetamol no longer marketed in 6.
Fichiers fichiers_exemple() {
    Fichiers f;
    f.compositions = composition("1", "PARACÉTAMOL", "500 mg") + composition("1", "PARACÉTAMOL", "500 mg") +
                     composition("1", "PARACÉTAMOL", "500 mg", "FT") + composition("2", "IBUPROFÈNE", "200 mg") +
                     composition("3", "ARNICA MONTANA POUR PRÉPARATIONS HOMÉOPATHIQUES", "4CH") +
                     composition("4", "PARACÉTAMOL", "400 mg") + composition("4", "CODÉINE (PHOSPHATE DE)", "20 mg") +
                     composition("5", "PROPACÉTAMOL (CHLORHYDRATE DE)", "1 g") + composition("6", "PARACÉTAMOL", "1 g") +
                     composition("7", "PARACÉTAMOL", "", "SA") + "trop\tcourt\n";
    f.conditions = ligne({"4", "Liste I"}) + ligne({"4", "réservé à l'usage HOSPITALIER"}) + ligne({"4", "Liste I"}) +
                   ligne({"7", "prescription médicale obligatoire"}) + ligne({"2", ""});
    f.generiques = ligne({"10", "PARACÉTAMOL 500 mg - DOLIPRANE", "1", "0", "1"}) +
                   ligne({"11", "IBUPROFÈNE 200 mg", "2", "7"}) + ligne({"11", "IBUPROFÈNE 200 mg - ADVIL", "2", "4"});
    f.specialites = produit("1", "DOLIPRANE 500 mg, comprimé") + produit("2", "ADVIL 200 mg, comprimé enrobé") +
                    produit("3", "ARNICA MONTANA BOIRON, granules") +
                    produit("4", "CODOLIPRANE ADULTES, comprimé", "Commercialisée", "Oui") +
                    produit("5", "PRO-DAFALGAN 1 g, poudre") + produit("6", "PARACÉTAMOL ANCIEN 1 g", "Non commercialisée") +
                    produit("7", "DAFALGAN, comprimé") + produit("7", "DOUBLON") + "1\tcourt\n";
    return f;
}

// Writes the four files, converted by iconv(1) when `encodage` is set.
void ecrire_bdpm(const test::DossierTemporaire& dossier, const Fichiers& f, const std::string& encodage,
                 const std::string& marque) {
    const std::pair<const char*, const std::string*> noms[] = {{"CIS_COMPO_bdpm.txt", &f.compositions},
                                                               {"CIS_CPD_bdpm.txt", &f.conditions},
                                                               {"CIS_GENER_bdpm.txt", &f.generiques},
                                                               {"CIS_bdpm.txt", &f.specialites}};
    for (const auto& [nom, texte] : noms) {
        const fs::path utf8 = dossier.ecrire(std::string("utf8/") + nom, *texte);
        const fs::path cible = dossier / (std::string("bibliotheque/bdpm/") + nom);
        fs::create_directories(cible.parent_path());
        const std::string commande = "{ printf '" + marque + "'; iconv -f UTF-8 -t " + encodage + " '" + utf8.string() +
                                     "'; } > '" + cible.string() + "'";
        ASSERT_EQ(executer(commande), 0) << commande;
    }
}

std::string resume(const IndexBdpm& index) {
    std::string r;
    for (const auto& s : index.specialites) {
        r += s.cis + "|" + s.denomination + "|" + s.etat_commercialisation + "|" + s.titulaires + "|" +
             (s.surveillance_renforcee ? "S" : "-") + "|" + joindre(s.compositions, "+") + "|" +
             joindre(s.conditions, "+") + "|" + (s.generique ? s.generique->first + "/" + s.generique->second : "") + "\n";
    }
    return r;
}

TEST(Bdpm, ChargementQuelQueSoitLEncodage) {
    const std::string attendu =
        "1|DOLIPRANE 500 mg, comprimé|Commercialisée|LABORATOIRE ÉTÉ|-|paracétamol 500 mg pour un comprimé||"
        "PARACÉTAMOL 500 mg - DOLIPRANE/princeps\n"
        "2|ADVIL 200 mg, comprimé enrobé|Commercialisée|LABORATOIRE ÉTÉ|-|ibuprofène 200 mg pour un comprimé||"
        "IBUPROFÈNE 200 mg - ADVIL/générique substituable\n"
        "3|ARNICA MONTANA BOIRON, granules|Commercialisée|LABORATOIRE ÉTÉ|-|||\n"
        "4|CODOLIPRANE ADULTES, comprimé|Commercialisée|LABORATOIRE ÉTÉ|S|paracétamol 400 mg pour un comprimé+"
        "codéine (phosphate de) 20 mg pour un comprimé|Liste I+réservé à l'usage HOSPITALIER+Liste I|\n"
        "5|PRO-DAFALGAN 1 g, poudre|Commercialisée|LABORATOIRE ÉTÉ|-|propacétamol (chlorhydrate de) 1 g pour un "
        "comprimé||\n"
        "6|PARACÉTAMOL ANCIEN 1 g|Non commercialisée|LABORATOIRE ÉTÉ|-|paracétamol 1 g pour un comprimé||\n"
        "7|DAFALGAN, comprimé|Commercialisée|LABORATOIRE ÉTÉ|-|paracétamol pour un comprimé|prescription médicale "
        "obligatoire|\n"
        "7|DOUBLON|Commercialisée|LABORATOIRE ÉTÉ|-|||\n";
    const Fichiers f = fichiers_exemple();
    const std::pair<const char*, const char*> encodages[] = {{"WINDOWS-1252", ""},
                                                             {"UTF-8", ""},
                                                             {"UTF-8", "\\357\\273\\277"},
                                                             {"UTF-16LE", "\\377\\376"},
                                                             {"UTF-16BE", "\\376\\377"}};
    for (const auto& [encodage, marque] : encodages) {
        SCOPED_TRACE(std::string(encodage) + " " + marque);
        test::DossierTemporaire dossier;
        ecrire_bdpm(dossier, f, encodage, marque);
        const auto index = charger_bdpm(dossier.chemin());
        ASSERT_TRUE(index);
        EXPECT_EQ(resume(*index), attendu);
        // python3 counts the same products: lines of at least 11 fields.
        const std::string python = test::lancer(
            (test::programme_python() + " -c \"import sys\nb=open(sys.argv[1],'rb').read()\nt=b.decode('utf-8-sig') if b[:3]==b'\\xef\\xbb\\xbf' "
                        "else b.decode('utf-16') if b[:2] in (b'\\xff\\xfe',b'\\xfe\\xff') else b.decode('cp1252') "
                        "if sys.argv[2]=='WINDOWS-1252' else b.decode('utf-8')\nprint(sum(1 for l in t.split('\\n') "
                        "if len(l.split('\\t'))>=11))\" '") +
            (dossier / "bibliotheque/bdpm/CIS_bdpm.txt").string() + "' " + encodage).texte;
        EXPECT_EQ(python, std::to_string(index->specialites.size()) + "\n");
    }
}

TEST(Bdpm, FichiersManquantsEtDate) {
    test::DossierTemporaire dossier;
    EXPECT_FALSE(charger_bdpm(dossier.chemin()));
    Fichiers f = fichiers_exemple();
    ecrire_bdpm(dossier, f, "UTF-8", "");
    const fs::path bdpm = dossier / "bibliotheque/bdpm";
    fs::remove(bdpm / "CIS_CPD_bdpm.txt");
    fs::remove(bdpm / "CIS_GENER_bdpm.txt");
    // Late in the UTC day: a local calendar ahead of UTC would say the 6th.
    test::VariableTemporaire fuseau("TZ", "Pacific/Kiritimati");
    ::tzset();
    ASSERT_EQ(executer("touch -d '2027-03-05 23:30:00 UTC' '" + (bdpm / "CIS_bdpm.txt").string() + "'"), 0);
    auto index = charger_bdpm(dossier.chemin());
    ASSERT_TRUE(index);
    EXPECT_EQ(index->mise_a_jour, "05/03/2027");
    EXPECT_TRUE(index->specialites[3].conditions.empty());
    EXPECT_FALSE(index->specialites[0].generique);
    EXPECT_EQ(index->specialites[0].compositions.size(), 1u);
    EXPECT_EQ(date_bdpm(-1), std::nullopt);
    EXPECT_EQ(date_bdpm(0), "01/01/1970");
    fs::remove(bdpm / "CIS_bdpm.txt");
    EXPECT_FALSE(charger_bdpm(dossier.chemin()));
    std::string message;
    try {
        lire_fichier_bdpm(bdpm / "CIS_bdpm.txt");
    } catch (const Erreur& e) {
        message = e.what();
    }
    EXPECT_TRUE(message.starts_with("lecture de " + (bdpm / "CIS_bdpm.txt").string() + ": "));
}

TEST(Bdpm, DecodageEtChamps) {
    EXPECT_EQ(texte_bdpm("caf\xE9 \x81!"), "café \xEF\xBF\xBD!");  // 0x81 has no windows-1252 character
    EXPECT_EQ(texte_bdpm(std::string_view("\xFF\xFE" "a\0\0\xD8" "b\0", 8)), "a\xEF\xBF\xBD" "b");  // a lone surrogate
    EXPECT_EQ(texte_bdpm(std::string("\xFE\xFF\0a\0", 5)), "a\xEF\xBF\xBD");  // cut in the middle of a unit
    EXPECT_EQ(texte_bdpm("\xEF\xBB\xBF" "caf\xC3\xA9 \xFF"), "café \xEF\xBF\xBD");
    EXPECT_EQ(texte_bdpm("d\xC3\xA9j\xC3\xA0"), "déjà");
    EXPECT_EQ(champs_tabules(" a \t\tb\r\r"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(champs_tabules(""), (std::vector<std::string>{""}));
}

IndexBdpm index_exemple() {
    const Fichiers f = fichiers_exemple();
    return indexer_bdpm({f.compositions, f.conditions, f.generiques, f.specialites});
}

TEST(Bdpm, EquivalentsFrance) {
    const auto index = index_exemple();
    auto e = equivalents_france("prendre du doliprane", index, medicaments_de_base());
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].cite, "doliprane");
    EXPECT_EQ(e[0].nom_france, "paracétamol");
    // 1 and 4 and 7: not 5 (propacetamol) nor 6 (no longer marketed); 7's second line has no composition.
    EXPECT_EQ(e[0].commercialisees, 3u);
    EXPECT_EQ(e[0].sans_ordonnance, 1u);
    EXPECT_EQ(e[0].exemples, (std::vector<std::string>{"DOLIPRANE 500 mg, comprimé", "DAFALGAN, comprimé",
                                                       "CODOLIPRANE ADULTES, comprimé"}));
    EXPECT_EQ(e[0].conditions, (std::vector<std::string>{"Liste I", "réservé à l'usage HOSPITALIER"}));

    e = equivalents_france("acetaminophen ou paracetamol et ibuprofen", index, medicaments_de_base());
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].cite, "acetaminophen");
    EXPECT_EQ(e[1].nom_france, "ibuprofène");
    EXPECT_EQ(e[1].exemples, std::vector<std::string>{"ADVIL 200 mg, comprimé enrobé"});
    // A name that occurs only inside a word, and a row without products.
    EXPECT_TRUE(equivalents_france("paracetamolique", index, medicaments_de_base()).empty());
    e = equivalents_france("de la morphine", index, medicaments_de_base());
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].commercialisees, 0u);
    EXPECT_TRUE(e[0].exemples.empty());
}

TEST(Bdpm, TriDesExemples) {
    // Ten marketed paracetamol products, four without prescription; among
    // those, the fewest compositions then the shortest name come first.
    Fichiers f;
    const char* noms[] = {"ORDONNANCE A", "LONG NOM SANS ORDONNANCE", "DEUX SUBSTANCES", "COURT", "ORDO B",
                          "MOYEN NOM", "ORDO C", "ORDO D", "ORDO E", "ORDO F"};
    const bool libre[] = {false, true, true, true, false, true, false, false, false, false};
    for (int i = 0; i < 10; ++i) {
        const std::string cis = std::to_string(100 + i);
        f.specialites += produit(cis, noms[i]);
        f.compositions += composition(cis, "Paracétamol", "500 mg");
        if (i == 2) f.compositions += composition(cis, "Caféine", "50 mg");
        if (!libre[i]) f.conditions += ligne({cis, "Liste II"});
    }
    const auto index = indexer_bdpm({f.compositions, f.conditions, std::nullopt, f.specialites});
    const auto e = equivalents_france("paracetamol", index, medicaments_de_base());
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].commercialisees, 10u);
    EXPECT_EQ(e[0].sans_ordonnance, 4u);
    EXPECT_EQ(e[0].exemples, (std::vector<std::string>{"COURT", "MOYEN NOM", "LONG NOM SANS ORDONNANCE"}));
    EXPECT_EQ(e[0].conditions, std::vector<std::string>{"Liste II"});
}

}  // namespace
}  // namespace tarvik::doses
