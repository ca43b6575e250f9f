// The list of map objects shared by radio, built from the station's object
// store and its registry.
#include "app/poste_radio/objets_radio.h"

#include "app/poste_radio/lecture_partage.h"

#include <gtest/gtest.h>

#include "radio/messages.h"
#include "radio/poste/json_poste.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using radio::Contribution;
using radio::ObjetPartage;
using radio::PointPartage;
using radio::Retrait;
using radio::TrajetPartage;
using radio::Zone;

// Fills a radio state by hand, asks lister_objets_radio for its views and checks how points,
// zones, routes and contributions are merged into them. The tests store objects through stocker
// and, where origin or time matters, add a registre entry under the same identifier with the time
// in ms, the source station and the waiting flag. vue then picks one entry out of the result. The
// last test starts from a written file and goes through charger_etat_radio, so it covers the same
// path from the disk on.
constexpr std::uint32_t createur = 0x11;
// The creating node sits in the high 32 bits and the rank in the low 32. Widening before the shift
// keeps the node's bits: 0x11 with rank 1 gives 17 * 4294967296 + 1 = 73014444033, the text
// expected in the JSON below.
std::uint64_t id_de(std::uint32_t noeud, std::uint32_t rang) { return (std::uint64_t{noeud} << 32) | rang; }

// Coordinates are integers in ten-millionths of a degree, so 485000000 is listed as 48.5. Category
// 1 reads as "eau", and 1000 minutes become a report time of 60000000 ms.
PointPartage point(std::string nom) {
    PointPartage p;
    p.nom = std::move(nom);
    p.notes = "près du pont";
    p.latitude = 485000000;
    p.longitude = -22500000;
    p.categorie = 1;
    p.minutes = 1000;
    return p;
}

// The tests pass nature 1 for a confirmation. The minutes are the contribution's own time: 1500 is
// listed as 90000000 ms.
Contribution contribution(std::uint64_t cible, std::uint8_t nature, std::uint32_t minutes) {
    Contribution c;
    c.cible = cible;
    c.nature = nature;
    c.minutes = minutes;
    c.commentaire = "vu";
    return c;
}

// Stores the object as revision 1 of `auteur` (its creator unless told).
void stocker(EtatRadio& etat, std::uint64_t id, radio::CorpsObjet corps, std::optional<std::uint32_t> auteur = {}) {
    // A failed ASSERT returns from this helper, not from the test that called it. The default
    // author is the high half of the identifier, so small ids such as 1 or 10 are stored with
    // author 0.
    ASSERT_TRUE(etat.statut.objets.recevoir(
        ObjetPartage{id, 1, auteur.value_or(static_cast<std::uint32_t>(id >> 32)), std::move(corps)}));
}

// Returns a reference into the list. A caller that passes a temporary list has to use the view
// within the same expression or copy what it needs, as the tests here do.
const ObjetRadioVue& vue(const std::vector<ObjetRadioVue>& liste, std::uint64_t id) {
    for (const auto& v : liste)
        if (v.id == std::to_string(id)) return v;
    throw std::runtime_error("objet absent");
}

TEST(ObjetsRadio, APointWithItsContributionsInTheViewsKeyOrder) {
    EtatRadio etat;
    const std::uint64_t p = id_de(createur, 1);
    stocker(etat, p, point("Source"));
    etat.statut.registre[p] = {60'000'000, 0x22, false};
    // Its minutes are 0, so the listed time falls back to the registry's 70000000, which is also
    // the point's last activity. Nature 2 is an update and leaves confirme false, although it
    // comes from another node.
    stocker(etat, id_de(0x22, 9), Contribution{p, 2, std::uint8_t{1}, std::nullopt, 0, "débit faible"});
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
    stocker(etat, p, point("Abri"));
    // It leaves confirme false but still moves the report time from 1000 to 2000 minutes, that is
    // 120000000 ms.
    stocker(etat, id_de(createur, 2), contribution(p, 1, 2000));  // the creator confirming itself
    etat.statut.registre[id_de(createur, 2)] = {0, createur, false};
    EXPECT_FALSE(vue(lister_objets_radio(etat), p).confirme);
    EXPECT_EQ(vue(lister_objets_radio(etat), p).signale_le_ms, 2000u * 60'000);

    stocker(etat, id_de(0x33, 3), contribution(p, 1, 1500));  // earlier than the stored report time
    etat.statut.registre[id_de(0x33, 3)] = {0, 0x33, false};
    const ObjetRadioVue v = vue(lister_objets_radio(etat), p);
    EXPECT_TRUE(v.confirme);
    EXPECT_EQ(v.signale_le_ms, 2000u * 60'000) << "only a later confirmation moves it";
    ASSERT_EQ(v.contributions.size(), 2u);
    EXPECT_EQ(v.contributions[0].le_ms, 1500u * 60'000) << "oldest first";

    // This station's own confirmation is stored as from node 0: it confirms
    // another node's point only.
    stocker(etat, id_de(createur, 5), point("Puits"));
    stocker(etat, id_de(createur, 6), contribution(id_de(createur, 5), 1, 2000));
    // The origin is read from de, where 0 stands for statut.noeud, and not from the identifier,
    // whose high half still names createur. With noeud equal to createur the point confirms
    // itself; with 0x55 the same stored data count as a confirmation.
    etat.statut.registre[id_de(createur, 6)] = {0, 0, false};
    etat.statut.noeud = createur;
    EXPECT_FALSE(vue(lister_objets_radio(etat), id_de(createur, 5)).confirme);
    etat.statut.noeud = 0x55;
    EXPECT_TRUE(vue(lister_objets_radio(etat), id_de(createur, 5)).confirme);

    // Its current version published by another station: confirmed without any contribution.
    stocker(etat, id_de(createur, 4), point("Relais"), 0x44);
    EXPECT_TRUE(vue(lister_objets_radio(etat), id_de(createur, 4)).confirme);
}

// Point 1 has a note, coordinates and a time, but none of these make a block. A single text, code
// or attribute is enough to produce the whole one, with codes left at 0 shown as actif, normale
// and constate.
TEST(ObjetsRadio, InformationBlockIsNullOnlyWhenEverythingIsEmpty) {
    EtatRadio etat;
    PointPartage texte = point("Texte"), code = point("Code"), attribut = point("Attribut");
    // A texte2 written directly, without appliquer_infos_spot, comes back as the hours, with
    // quantity and contact empty.
    texte.texte2 = "matin";
    code.acces = 4;
    code.fiabilite = 2;
    attribut.attributs = {"a-traiter"};
    stocker(etat, 1, point("Vide"));
    stocker(etat, 2, texte);
    stocker(etat, 3, code);
    stocker(etat, 4, attribut);
    const auto liste = lister_objets_radio(etat);
    EXPECT_FALSE(vue(liste, 1).infos);
    ASSERT_TRUE(vue(liste, 2).infos && vue(liste, 3).infos && vue(liste, 4).infos);
    EXPECT_EQ(vue(liste, 2).infos->dump(),
              R"({"etat":"actif","gravite":"normale","fiabilite":"constate","acces":"","quantite":"",)"
              R"("horaires":"matin","contact":"","attributs":[]})");
    EXPECT_EQ(vue(liste, 3).infos->dump(),
              R"({"etat":"actif","gravite":"normale","fiabilite":"incertain","acces":"bloque","quantite":"",)"
              R"("horaires":"","contact":"","attributs":[]})");
    EXPECT_EQ((*vue(liste, 4).infos)["attributs"], nlohmann::ordered_json::array({"a-traiter"}));
}

// The share form's quantity, hours and contact come back in their own
// members after the spot has crossed the air to another station.
TEST(ObjetsRadio, ASharedSpotsTextsComeBackInTheirMembers) {
    // The cases leave different texts empty, so a value that slid into a neighbouring member would
    // show: with the hours alone given, quantite and contact must come back empty.
    const struct {
        const char *quantite, *horaires, *contact;
    } cas[] = {{"20 L", "8h-12h", "Paul"}, {"", "nuit", ""}, {"3 lits", "", "06 00"}};
    for (const auto& c : cas) {
        PointPartage p = point("Puits");
        appliquer_infos_spot(
            lire_infos_spot({{"quantite", c.quantite}, {"horaires", c.horaires}, {"contact", c.contact}}), p);
        // The list is built from the decoded copy, so it shows what survives the radio format.
        // std::get throws if the decoded message is not a shared object.
        const auto air = radio::decoder_message_radio(radio::encoder_message_radio(ObjetPartage{7, 1, createur, p}));
        EtatRadio etat;
        stocker(etat, 7, std::get<ObjetPartage>(air).corps);
        const auto infos = vue(lister_objets_radio(etat), 7).infos;
        ASSERT_TRUE(infos) << c.quantite;
        EXPECT_EQ((*infos)["quantite"], c.quantite);
        EXPECT_EQ((*infos)["horaires"], c.horaires);
        EXPECT_EQ((*infos)["contact"], c.contact);
    }
}

// Of the seven objects stored, four are listed: the orphan contribution 13, the withdrawal 14 and
// the household sheet 16 give no entry.
TEST(ObjetsRadio, ZonesRoutesOrphansAndTheActivityOrder) {
    EtatRadio etat;
    stocker(etat, 10, Zone{7, "Secteur", {{1, 2}, {3, 4}, {5, 6}}});
    stocker(etat, 11, TrajetPartage{"Repli", {{10, 20}}, {0, 3, 200}});
    stocker(etat, 12, point("Sans réception"));
    stocker(etat, 13, contribution(999, 0, 5));  // its target is not in the store
    stocker(etat, 14, Retrait{});
    stocker(etat, 15, Zone{250, "Hors table", {}});
    stocker(etat, 16, radio::FicheFoyer{"Famille", 0, std::nullopt, {}, {}});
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
    // The point's own 1000 minutes do not count as activity: without a registry entry its origin,
    // time and last activity are all 0.
    const ObjetRadioVue& sans = vue(liste, 12);
    EXPECT_EQ(sans.de, 0u);
    EXPECT_EQ(sans.le_ms, 0u);
    EXPECT_FALSE(sans.en_attente);
    EXPECT_EQ(sans.derniere_activite_ms, 0u);
    for (const auto& v : liste) EXPECT_TRUE(v.contributions.empty()) << v.id;
}

TEST(ObjetsRadio, ObjectsLoadedFromTheStationFilesReachTheList) {
    tarvik::test::DossierTemporaire d;
    const std::uint64_t id = id_de(createur, 3);
    // Builds one stored line: the encoded object in hexadecimal, the station it came from, the
    // time in ms and the waiting flag. Both lines share one identifier and differ in revision,
    // name and time.
    const auto ligne = [&](std::uint64_t revision, const char* nom, std::uint64_t le_ms) {
        const ObjetPartage o{id, revision, createur, Zone{2, nom, {{1, 2}}}};
        return radio::ecrire_objet_enregistre(
            {radio::en_hexadecimal(radio::encoder_message_radio(radio::MessageAir(o))), 0x22, le_ms, true});
    };
    // The greater revision comes first in the file, so a loader that let the last line win for the
    // object would give "Ancien".
    d.ecrire("radio/objets.jsonl", ligne(2, "Nouveau", 5000) + "\n" + ligne(1, "Ancien", 7000) + "\n");
    const auto etat = charger_etat_radio(d.chemin());
    const auto liste = lister_objets_radio(*etat);
    ASSERT_EQ(liste.size(), 1u);
    // The stored revision is the greater one; the activity entry is the later line's.
    EXPECT_EQ(liste[0].nom, "Nouveau");
    EXPECT_EQ(liste[0].categorie, "danger");
    EXPECT_EQ(liste[0].de, 0x22u);
    EXPECT_EQ(liste[0].le_ms, 7000u);
    EXPECT_TRUE(liste[0].en_attente);
}

}  // namespace
}  // namespace tarvik::app
