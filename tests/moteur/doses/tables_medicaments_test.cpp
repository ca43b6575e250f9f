#include "moteur/doses/tables_medicaments.h"

#include <gtest/gtest.h>


#include "moteur/commun/texte.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/chemins.h"

namespace tarvik::doses {
namespace {


const std::string dossier_tables = tarvik::test::dossier_scripts() + "/../sources/medicaments/";

std::vector<std::string> noms_de(const Correspondance& c) {
    std::vector<std::string> noms;
    for (const auto& n : c.noms) noms.push_back(n.nom);
    return noms;
}

const Correspondance& ligne(std::string_view generique) {
    for (const auto& c : correspondances())
        if (c.generique_us == generique) return c;
    throw std::runtime_error("absent: " + std::string(generique));
}

TEST(TablesMedicaments, ClesDansLOrdreEtLuesCommePython) {
    // python3's csv module reads the same rows, in the same order.
    const std::string cles_py = test::lancer(test::programme_python() + " -c \"import csv,sys\nfor r in csv.DictReader(open(sys.argv[1], "
                                       "encoding='utf-8')): print(r['generique_us'] + chr(9) + r['delivrance'])\" " +
                                       dossier_tables + "correspondances.csv").texte;
    std::string cles;
    for (const auto& c : correspondances()) cles += c.generique_us + "\t" + std::string(mot_delivrance(c.delivrance)) + "\n";
    EXPECT_EQ(cles, cles_py);
    ASSERT_EQ(correspondances().size(), 140u);
    EXPECT_EQ(correspondances().front().generique_us, "acenocoumarol");
    EXPECT_EQ(correspondances()[5].generique_us, "acetaminophen / codeine");
    EXPECT_EQ(correspondances().back().generique_us, "zopiclone");

    const std::string substances_py =
        test::lancer(test::programme_python() + " -c \"import csv,sys\nfor r in csv.DictReader(open(sys.argv[1], encoding='utf-8')): "
               "print(r['substance'] + chr(9) + r['noms'])\" " + dossier_tables + "substances.csv").texte;
    std::string lues;
    for (const auto& s : substances()) lues += s.substance + "\t" + s.noms + "\n";
    EXPECT_EQ(lues, substances_py);
    ASSERT_EQ(substances().size(), 152u);
    EXPECT_EQ(substances()[140].substance, "sennosides, USP");
    EXPECT_EQ(substances().back().substance, "zopiclone");
    for (const auto& s : substances()) EXPECT_TRUE(elements_liste(s.noms).front() == s.substance) << s.substance;
}

TEST(TablesMedicaments, LignesExemplaires) {
    const auto& a = ligne("acetaminophen");
    EXPECT_EQ(a.rxcui, "161");
    EXPECT_EQ(a.delivrance, Delivrance::les_deux);
    EXPECT_EQ(a.marques_us, (std::vector<std::string>{"Tylenol", "Feverall", "Mapap", "Panadol", "Acephen", "Pharbetol"}));
    EXPECT_EQ(noms_de(a), (std::vector<std::string>{"acetaminophen", "Tylenol", "Feverall", "Mapap", "Panadol", "Acephen",
                                                    "Pharbetol", "paracétamol", "acétaminophène", "Doliprane", "Dafalgan",
                                                    "Efferalgan", "Dolko", "Claradol"}));
    EXPECT_EQ(a.noms[7].jetons, (std::vector<std::string>{"paracetamol"}));
    EXPECT_EQ(a.date_verification, "2026-11-23");

    const auto& sro = ligne("oral rehydration salts");
    EXPECT_FALSE(sro.rxcui);
    EXPECT_EQ(sro.delivrance, Delivrance::sans_ordonnance);
    EXPECT_TRUE(sro.marques_us.empty());
    EXPECT_EQ(noms_de(sro).back(), "SRO");

    EXPECT_EQ(ligne("codeine").rxcui, "2670");
    EXPECT_EQ(ligne("codeine").noms.size(), 1u);
    EXPECT_EQ(ligne("lindane").delivrance, Delivrance::a_verifier);
    EXPECT_EQ(ligne("clofenotane").delivrance, Delivrance::non_commercialise);
    EXPECT_EQ(noms_de(ligne("clofenotane")), (std::vector<std::string>{"clofenotane", "DDT", "chlorophenothane"}));
    EXPECT_EQ(noms_de(ligne("acetaminophen / codeine")).back(), "co-codamol");
    EXPECT_EQ(ligne("acetaminophen / codeine").noms[0].jetons, (std::vector<std::string>{"acetaminophen", "codeine"}));
    EXPECT_EQ(jetons_nom("povidone-iodine"), (std::vector<std::string>{"povidone", "iodine"}));

    // A row the tables do not give in full carries no status of its own.
    EXPECT_EQ(ligne("warfarin").delivrance, Delivrance::a_verifier);
    EXPECT_TRUE(ligne("warfarin").marques_us.empty());
}

TEST(TablesMedicaments, LignesIllisiblesSautees) {
    const std::string texte =
        "delivrance,generique_us,marques_us,rxcui,date_verification,termes_etrangers,autre\n"
        "les-deux,alpha,\"A, B|| C ||\",1,2026-01-01,x|y|z| — ,rien\n"
        "en-vente-libre,beta,,,,,\n"  // not a dispensing word
        "sur-ordonnance,gamma\n"      // missing columns
        "sur-ordonnance,\"delta,,,,,\n"
        "sur-ordonnance,\xC3\x28psilon,,,,,\n"
        "sans-ordonnance,\"sennosides, USP\",,,,,\r\n";
    const auto lignes = lire_lignes_correspondance(texte);
    ASSERT_EQ(lignes.size(), 2u);
    const auto c = correspondance_de(lignes[0]);
    EXPECT_EQ(c.marques_us, (std::vector<std::string>{"A, B", "C"}));
    // A name that folds to nothing ("—") could never be matched: not a name.
    EXPECT_EQ(noms_de(c), (std::vector<std::string>{"alpha", "A, B", "C", "x", "y", "z"}));
    EXPECT_EQ(c.noms[1].jetons, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(lignes[1].generique_us, "sennosides, USP");
    EXPECT_EQ(lignes[1].delivrance, Delivrance::sans_ordonnance);
    EXPECT_TRUE(lire_lignes_correspondance("generique_us,rxcui\nalpha,1\n").empty());
}

TEST(TablesMedicaments, ListeDeBase) {
    const auto base = medicaments_de_base();
    ASSERT_EQ(base.size(), 61u);
    EXPECT_EQ(base[0].nom_affiche, "paracétamol");
    EXPECT_EQ(base[0].noms.size(), 8u);
    EXPECT_EQ(base[1].cles_bdpm[1], "acetylsalicylate");
    EXPECT_EQ(base[53].nom_affiche, "povidone iodée (Bétadine)");
    EXPECT_EQ(base[60].noms.back(), "methergine");
    for (const auto& m : base)
        for (std::string_view n : m.noms) EXPECT_EQ(replier_accents(n), n) << m.nom_affiche;
    EXPECT_EQ(noms_iode_supplementaires().size(), 5u);
    EXPECT_EQ(noms_rehydratation_supplementaires().size(), 8u);
}

}  // namespace
}  // namespace tarvik::doses
