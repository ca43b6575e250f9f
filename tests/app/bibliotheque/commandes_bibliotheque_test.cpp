#include <gtest/gtest.h>

#include "app/bibliotheque/etat_import.h"
#include "app/chemins/chemins.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/bibliotheque.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

const std::string entete =
    "id,titre,domaine,langue,editeur,edition,licence,conditions,redistribuable,url,date_verification,fichier,"
    "remarques\n";

class CommandesBibliotheque : public ::testing::Test {
protected:
    CommandesBibliotheque() {
        banc.etats.enregistrer(std::make_shared<Chemins>(Chemins{racine(), donnees()}));
        banc.etats.enregistrer(std::make_shared<EtatImport>(racine(), donnees(), nullptr));
        for (std::size_t i = 0; i < Cle32::taille; ++i) cle.data()[i] = static_cast<std::uint8_t>(200 - i);
    }
    fs::path racine() const { return dossier.chemin() / "racine"; }
    fs::path donnees() const { return dossier.chemin() / "racine/donnees"; }
    void bibliotheque() {
        tarvik::test::creer_index_bibliotheque(donnees(), tarvik::test::sql_fixture("bibliotheque.sql"));
        tarvik::test::creer_base_personnelle(donnees(), cle, tarvik::test::sql_fixture("personnel.sql"));
        chiffrement::enregistrer_dossier_protege(donnees(), &cle);
    }
    static std::vector<std::int64_t> ids(const test::Reponse& r) {
        std::vector<std::int64_t> v;
        for (const auto& p : r.resultat.value_or(json::array())) v.push_back(p["id"].get<std::int64_t>());
        return v;
    }

    tarvik::test::DossierTemporaire dossier;
    Cle32 cle;
    test::BancCommandes banc;
};

TEST_F(CommandesBibliotheque, SearchReadAndReadOnAnswerPassagesLus) {
    bibliotheque();
    const auto r = banc.appeler("rechercher_bibliotheque", {{"texte", "eau"}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(ids(r).size(), 4u);
    EXPECT_TRUE(r.texte.find(R"({"id":)") == 1) << r.texte;
    EXPECT_EQ(ids(banc.appeler("rechercher_bibliotheque", {{"texte", "eau"}, {"document", "perso-notes"}})),
              (std::vector<std::int64_t>{std::int64_t{1} << 40}));
    EXPECT_EQ(ids(banc.appeler("rechercher_bibliotheque", {{"texte", "les pas"}})), std::vector<std::int64_t>{});
    EXPECT_EQ(ids(banc.appeler("lire_source", {{"document", "code"}, {"page", 12}, {"article", "12"}})),
              (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(ids(banc.appeler("lire_suite", {{"document", "guide"}, {"passage", 2}})),
              (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(banc.appeler("lire_source", {{"document", "code"}}).erreur.value_or(""),
              "Indiquez une page ou un article.");
    EXPECT_TRUE(banc.appeler("lire_source", {{"document", "code"}, {"page", "12"}}).erreur);
    EXPECT_TRUE(banc.appeler("lire_suite", {{"document", "guide"}}).erreur);
    const auto documents = banc.appeler("documents");
    ASSERT_TRUE(documents.resultat);
    EXPECT_EQ(documents.resultat->size(), 4u);
}

// No library pack: the index is made empty, so the commands answer.
TEST_F(CommandesBibliotheque, WithoutTheIndexAnEmptyOneIsMadeAndTheCommandsAnswer) {
    EXPECT_EQ(banc.appeler("documents").texte, "[]");
    EXPECT_TRUE(fs::exists(donnees() / "index/pelmun.sqlite"));
    EXPECT_EQ(banc.appeler("rechercher_bibliotheque", {{"texte", "eau"}}).texte, "[]");
    EXPECT_EQ(banc.appeler("lire_source", {{"document", "code"}}).erreur, "Indiquez une page ou un article.");
}

TEST_F(CommandesBibliotheque, SourcesReadTheDataFolderFirstThenTheRootThenThePersonalRows) {
    // Before any library pack there is no register: no source, and no failure naming a path.
    const auto manquant = banc.appeler("sources");
    ASSERT_TRUE(manquant.resultat) << manquant.erreur.value_or("");
    EXPECT_EQ(manquant.texte, "[]");

    dossier.ecrire("racine/sources/registre.csv", entete + "racine,R,,,,,,,,,,,\n");
    auto r = banc.appeler("sources");
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    EXPECT_EQ(r.texte,
              R"([{"id":"racine","titre":"R","domaine":"","langue":"","editeur":"","edition":"","licence":"",)"
              R"("conditions":"","redistribuable":"","url":"","date_verification":"","fichier":"","remarques":""}])");

    dossier.ecrire("racine/donnees/registre.csv", entete + "donnees,D,,,,,,,,,,,\n");
    chiffrement::enregistrer_dossier_protege(donnees(), &cle);
    const std::string perso = entete + "perso-a,A,foyer,fr,,,Usage personnel,,non,,2024-05-01,import-personnel/perso-a.txt,\n";
    chiffrement::ecrire_fichier_protege(donnees() / "import-personnel/registre.csv",
                                        std::span(reinterpret_cast<const std::uint8_t*>(perso.data()), perso.size()), &cle);
    r = banc.appeler("sources");
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    ASSERT_EQ(r.resultat->size(), 2u);
    EXPECT_EQ((*r.resultat)[0]["id"], "donnees");
    EXPECT_EQ((*r.resultat)[1]["id"], "perso-a");

    dossier.ecrire("racine/donnees/registre.csv", "id,titre\ndonnees,D\n");
    r = banc.appeler("sources");
    ASSERT_TRUE(r.erreur);
    EXPECT_NE(r.erreur->find("colonne « domaine » absente"), std::string::npos) << *r.erreur;
}

TEST_F(CommandesBibliotheque, PersonalDocumentsAreTheRegistryRowsInOrderReadWithTheOpenFoldersKey) {
    auto r = banc.appeler("documents_personnels");
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    EXPECT_EQ(r.texte, "[]");

    chiffrement::enregistrer_dossier_protege(donnees(), &cle);
    const std::string perso = entete + "perso-b,B,,,,,,,,,,import-personnel/perso-b.md,\n" +
                              "perso-a,A,foyer,fr,,,Usage personnel,,non,,2024-05-01,import-personnel/perso-a.txt,\n";
    chiffrement::ecrire_fichier_protege(donnees() / "import-personnel/registre.csv",
                                        std::span(reinterpret_cast<const std::uint8_t*>(perso.data()), perso.size()), &cle);
    r = banc.appeler("documents_personnels");
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    ASSERT_EQ(r.resultat->size(), 2u);
    EXPECT_EQ((*r.resultat)[0]["id"], "perso-b");
    EXPECT_EQ((*r.resultat)[1]["fichier"], "import-personnel/perso-a.txt");
    EXPECT_TRUE(r.texte.starts_with(R"([{"id":"perso-b","titre":"B","domaine":)")) << r.texte;

    chiffrement::enregistrer_dossier_protege(donnees(), nullptr);
    r = banc.appeler("documents_personnels");
    ASSERT_TRUE(r.erreur);
    EXPECT_NE(r.erreur->find("est chiffré et la clé n'est pas ouverte."), std::string::npos) << *r.erreur;
}

}  // namespace
}  // namespace tarvik::app
