// The list of map objects shared by radio, built from the station's item
// and reception stores.
#include "app/poste_radio/objets_radio.h"

#include <gtest/gtest.h>

namespace tarvik::app {
namespace {

constexpr std::uint64_t createur = 0x11;
std::uint64_t id_de(std::uint32_t noeud, std::uint32_t rang) { return (std::uint64_t{noeud} << 32) | rang; }

PointRadio point(std::string nom, std::uint32_t emetteur = createur) {
    PointRadio p;
    p.emetteur = emetteur;
    p.nom = std::move(nom);
    p.note = "près du pont";
    p.position = {485000000, -22500000};
    p.categorie = 1;
    p.signale_min = 1000;
    return p;
}

ContributionRadio contribution(std::uint64_t cible, std::uint8_t genre, std::uint64_t le_min) {
    ContributionRadio c;
    c.cible = cible;
    c.genre = genre;
    c.le_min = le_min;
    c.texte = "vu";
    return c;
}

const ObjetRadioVue& vue(const std::vector<ObjetRadioVue>& liste, std::uint64_t id) {
    for (const auto& v : liste)
        if (v.id == std::to_string(id)) return v;
    throw std::runtime_error("objet absent");
}

TEST(ObjetsRadio, APointWithItsContributionsInTheViewsKeyOrder) {
    EtatRadio etat;
    const std::uint64_t p = id_de(createur, 1);
    etat.objets[p] = point("Source");
    etat.statut.registre[p] = {60'000'000, 0x22, false};
    etat.objets[id_de(0x22, 9)] = ContributionRadio{p, 2, std::uint8_t{1}, std::nullopt, "débit faible", 0};
    etat.statut.registre[id_de(0x22, 9)] = {70'000'000, 0x22, true};
    EXPECT_EQ(objets_radio_en_json(lister_objets_radio(etat)).dump(),
              R"([{"id":"73014444033","forme":"point","categorie":"eau","nom":"Source","note":"près du pont",)"
              R"("coordonnees":[[48.5,-2.25]],"de":34,"le_ms":60000000,"en_attente":false,"profils":[],)"
              R"("signale_le_ms":60000000,"confirme":false,"infos":null,"contributions":[)"
              R"({"id":"146028888073","cible":"73014444033","genre":"mise-a-jour","etat":"partiel","gravite":null,)"
              R"("texte":"débit faible","de":34,"le_ms":70000000,"en_attente":true}],"derniere_activite_ms":70000000}])");
}

TEST(ObjetsRadio, AConfirmationFromAnotherNodeConfirmsThePointAndMovesItsReportTime) {
    EtatRadio etat;
    const std::uint64_t p = id_de(createur, 1);
    etat.objets[p] = point("Abri");
    etat.objets[id_de(createur, 2)] = contribution(p, 1, 2000);  // the creator confirming itself
    etat.statut.registre[id_de(createur, 2)] = {0, createur, false};
    EXPECT_FALSE(vue(lister_objets_radio(etat), p).confirme);
    EXPECT_EQ(vue(lister_objets_radio(etat), p).signale_le_ms, 2000u * 60'000);

    etat.objets[id_de(0x33, 3)] = contribution(p, 1, 1500);  // earlier than the stored report time
    etat.statut.registre[id_de(0x33, 3)] = {0, 0x33, false};
    const ObjetRadioVue v = vue(lister_objets_radio(etat), p);
    EXPECT_TRUE(v.confirme);
    EXPECT_EQ(v.signale_le_ms, 2000u * 60'000) << "only a later confirmation moves it";
    ASSERT_EQ(v.contributions.size(), 2u);
    EXPECT_EQ(v.contributions[0].le_ms, 1500u * 60'000) << "oldest first";

    // This station's own confirmation is stored as from node 0: it confirms
    // another node's point only.
    etat.objets[id_de(createur, 5)] = point("Puits");
    etat.objets[id_de(createur, 6)] = contribution(id_de(createur, 5), 1, 2000);
    etat.statut.registre[id_de(createur, 6)] = {0, 0, false};
    etat.statut.noeud = createur;
    EXPECT_FALSE(vue(lister_objets_radio(etat), id_de(createur, 5)).confirme);
    etat.statut.noeud = 0x55;
    EXPECT_TRUE(vue(lister_objets_radio(etat), id_de(createur, 5)).confirme);

    // Relayed by another station: confirmed without any contribution.
    etat.objets[id_de(createur, 4)] = point("Relais", 0x44);
    EXPECT_TRUE(vue(lister_objets_radio(etat), id_de(createur, 4)).confirme);
}

TEST(ObjetsRadio, InformationBlockIsNullOnlyWhenEverythingIsEmpty) {
    EtatRadio etat;
    PointRadio vide = point("Vide");
    PointRadio quantite = point("Quantité");
    quantite.infos.quantite = "200 L";
    etat.objets[1] = vide;
    etat.objets[2] = quantite;
    const auto liste = lister_objets_radio(etat);
    EXPECT_FALSE(vue(liste, 1).infos);
    ASSERT_TRUE(vue(liste, 2).infos);
    EXPECT_EQ(vue(liste, 2).infos->dump(),
              R"({"etat":"actif","gravite":"normale","fiabilite":"constate","acces":"","quantite":"200 L",)"
              R"("horaires":"","contact":"","attributs":[]})");
}

TEST(ObjetsRadio, ZonesRoutesOrphansAndTheActivityOrder) {
    EtatRadio etat;
    etat.objets[10] = ZoneRadio{0, "Secteur", 7, {{1, 2}, {3, 4}, {5, 6}}};
    etat.objets[11] = TrajetRadio{0, "Repli", {0, 3, 200}, {{10, 20}}};
    etat.objets[12] = point("Sans réception");
    etat.objets[13] = contribution(999, 0, 5);  // its target is not in the store
    etat.objets[14] = AutreObjetRadio{};
    etat.objets[15] = ZoneRadio{0, "Hors table", 250, {}};
    etat.statut.registre[11] = {9000, 0, false};
    const auto liste = lister_objets_radio(etat);
    std::vector<std::string> ordre;
    for (const auto& v : liste) ordre.push_back(v.id);
    // 11 is the most recent; 10, 12 and 15 are all at 0 and keep the store's order.
    EXPECT_EQ(ordre, (std::vector<std::string>{"11", "10", "12", "15"}));
    EXPECT_EQ(vue(liste, 10).categorie, "contaminee");
    EXPECT_EQ(vue(liste, 10).coordonnees.size(), 3u);
    EXPECT_FALSE(vue(liste, 10).signale_le_ms);
    EXPECT_EQ(vue(liste, 11).categorie, "itineraire");
    EXPECT_EQ(vue(liste, 11).profils, (std::vector<std::string>{"pied", "hors-piste", "pied"}))
        << "a number no vocabulary knows reads as its first word";
    EXPECT_EQ(vue(liste, 15).categorie, "autre");
    const ObjetRadioVue& sans = vue(liste, 12);
    EXPECT_EQ(sans.de, 0u);
    EXPECT_EQ(sans.le_ms, 0u);
    EXPECT_FALSE(sans.en_attente);
    EXPECT_EQ(sans.derniere_activite_ms, 0u);
    for (const auto& v : liste) EXPECT_TRUE(v.contributions.empty()) << v.id;
}

}  // namespace
}  // namespace tarvik::app
