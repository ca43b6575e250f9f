// The household sheet on the radio map over a store in memory: the group
// asked first, the name or the call sign, the member and resource tables,
// the position asked only when wanted, one own sheet however it is
// published.
#include <gtest/gtest.h>


#include "app/carte/position.h"
#include "app/parametres/etat_parametres.h"
#include "tests/app/carte/poste_carte_double.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// The folder and the station are members with their own initialisers, so both exist before the
// constructor's body registers states that use them. The call sign carries spaces on both sides by
// default: a sheet that reads "F4ABC" therefore shows that it was trimmed.
struct BancFoyers : test::BancCommandes {
    explicit BancFoyers(std::string indicatif = "  F4ABC  ") {
        Parametres p = Parametres::par_defaut();
        p.messagerie.indicatif = std::move(indicatif);
        p.messagerie.latitude = 45.5;
        p.messagerie.longitude = 4.25;
        etats.enregistrer(std::make_shared<EtatParametres>(dossier / "parametres.json",
                                                           dossier / "parametres-personnels.json", p));
        etats.enregistrer<PosteCarte>(poste);
    }
    test::Reponse partager(json partage) { return appeler("partager_foyer_radio", {{"partage", std::move(partage)}}); }
    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<test::PosteEnMemoire> poste = std::make_shared<test::PosteEnMemoire>();
};

// The spaces around the first name are deliberate: the sheet must hold "Camille".
json membres(std::size_t n, const char* categorie = "adulte") {
    json m = json::array();
    for (std::size_t k = 0; k < n; ++k) m.push_back({{"prenom", " Camille "}, {"categorie", categorie}});
    return m;
}

// The defaults make a sheet that is accepted as it stands, so each test changes just the argument
// it is about.
json partage(json m, json r = json::array(), const char* nom = "Les Tilleuls", bool position = false) {
    return {{"nom", nom}, {"position", position}, {"membres", std::move(m)}, {"ressources", std::move(r)}};
}

// Commands give an identifier as a decimal string, which is turned back into a number to find the
// object. std::get throws if that object's body is something other than a household sheet, so the
// test fails there rather than comparing the wrong thing.
const radio::FicheFoyer& fiche(const test::PosteEnMemoire& p, const json& id) {
    return std::get<radio::FicheFoyer>(p.objet(std::stoull(id.get<std::string>()))->corps);
}

TEST(FoyersRadio, MembresNomsEtRessources) {
    BancFoyers banc;
    // Sixteen is the largest household accepted; seventeen, below, is refused.
    const auto seize = banc.partager(partage(membres(16)));
    ASSERT_TRUE(seize.resultat) << *seize.erreur;
    EXPECT_EQ(fiche(*banc.poste, *seize.resultat).membres.size(), 16u);
    EXPECT_EQ(fiche(*banc.poste, *seize.resultat).membres[0].prenom, "Camille");
    EXPECT_EQ(banc.partager(partage(membres(17))).erreur, "Une fiche de foyer compte au plus 16 membres.");
    EXPECT_EQ(banc.partager(partage(membres(1, "Adulte"))).erreur, "catégorie de membre inconnue : Adulte");
    EXPECT_EQ(banc.partager(partage(membres(1), {{{"code", "bois"}, {"valeur", 1}}})).erreur, "ressource inconnue : bois");

    // Water is given twice, 50 then 20, and after food. The sheet must hold {1, 20} then {2,
    // 2000}: the last value given for a code wins and the list is ordered by code number. The name
    // is blank, so the station's call sign stands in for it.
    const auto r = banc.partager(partage(membres(1), {{{"code", "nourriture"}, {"valeur", 2000}},
                                                      {{"code", "eau"}, {"valeur", 50}},
                                                      {{"code", "eau"}, {"valeur", 20}}},
                                         "   "));
    ASSERT_TRUE(r.resultat) << *r.erreur;
    EXPECT_EQ(*r.resultat, *seize.resultat) << "the own sheet is replaced";
    const auto& f = fiche(*banc.poste, *r.resultat);
    EXPECT_EQ(f.nom, "F4ABC");
    EXPECT_EQ(f.ressources, (std::vector<radio::RessourceFiche>{{1, 20}, {2, 2000}}));
    EXPECT_FALSE(f.position);

    // One character over the limit: the first 60 are kept and the ellipsis is added after them.
    // The sheet also has no member at all, which is accepted.
    const std::string long_nom(61, 'n');
    const auto coupe = banc.partager(partage(membres(0), json::array(), long_nom.c_str()));
    EXPECT_EQ(fiche(*banc.poste, *coupe.resultat).nom, std::string(60, 'n') + "…");

    // A member's year: a number up to 65535, or null, or absent.
    EXPECT_TRUE(banc.partager(partage({{{"prenom", "A"}, {"categorie", "bebe"}, {"annee_naissance", 2024}}})).resultat);
    EXPECT_TRUE(banc.partager(partage({{{"prenom", "A"}, {"categorie", "bebe"}, {"annee_naissance", 65536}}})).erreur);
    // A missing name is an error, whereas a blank one falls back on the call sign.
    auto sans_nom = partage(membres(1));
    sans_nom.erase("nom");
    EXPECT_TRUE(banc.partager(sans_nom).erreur);

    const auto liste = banc.appeler("foyers_radio");
    ASSERT_TRUE(liste.resultat) << *liste.erreur;
    // After all these calls a single sheet is left, and it is the last one accepted, with the year
    // 2024: the refused ones after it changed nothing.
    ASSERT_EQ(liste.resultat->size(), 1u);
    // Looked for in the raw text because parsed JSON sorts its keys and would hide the order
    // written.
    EXPECT_EQ(liste.texte.find(R"([{"id":")"), 0u);
    EXPECT_EQ((*liste.resultat)[0]["membres"][0]["annee_naissance"], 2024);
    EXPECT_EQ((*liste.resultat)[0]["position"], json(nullptr));
}

TEST(FoyersRadio, SansGroupeNiNom) {
    // A call sign made of spaces counts as none.
    BancFoyers banc("   ");
    banc.poste->groupe = false;
    // Several things are wrong at once here: no group, 17 members, no name, and a position wanted
    // with no source registered. The answer must be about the group, which fixes the order of the
    // checks.
    EXPECT_EQ(banc.partager(partage(membres(17), json::array(), "", true)).erreur,
              "Ce poste n'a pas de groupe : créez-en un ou rejoignez-en un dans Paramètres, Messagerie.");
    banc.poste->groupe = true;
    EXPECT_EQ(banc.partager(partage(membres(1), json::array(), " ")).erreur,
              "Donnez un nom au foyer, ou un indicatif au poste dans Paramètres, Messagerie.");
    // Both refusals came before anything was handed to the station.
    EXPECT_EQ(banc.poste->nombre("confier_fiche"), 0u);
}

// Without `position` no position source is asked: no Localisation state is
// registered, and the sheet is published; with it, the fixed position of the
// settings is the station's.
TEST(FoyersRadio, PositionSeulementQuandDemandee) {
    BancFoyers banc;
    ASSERT_TRUE(banc.partager(partage(membres(1))).resultat);
    const auto sans_etat = banc.partager(partage(membres(1), json::array(), "T", true));
    ASSERT_TRUE(sans_etat.erreur);
    EXPECT_NE(sans_etat.erreur->find("localisation"), std::string::npos) << *sans_etat.erreur;
    tarvik::test::HorlogeFixe horloge(1'700'000'000'000);
    banc.etats.enregistrer(std::make_shared<Localisation>(horloge));
    const auto r = banc.partager(partage(membres(1), json::array(), "T", true));
    ASSERT_TRUE(r.resultat) << *r.erreur;
    // The sheet holds ten-millionths of a degree: 45.5 becomes 455,000,000 and 4.25 becomes
    // 42,500,000. The list below turns them back into degrees, latitude first.
    EXPECT_EQ(fiche(*banc.poste, *r.resultat).position, (radio::Sommet{455'000'000, 42'500'000}));
    EXPECT_EQ((*banc.appeler("foyers_radio").resultat)[0]["position"], json({45.5, 4.25}));
}

}  // namespace
}  // namespace tarvik::app
