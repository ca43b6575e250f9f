// Points, contributions and household sheets handed to the radio station,
// on a station state of the test's own, its files in a temporary folder.
#include "app/poste_radio/partage_carte.h"

#include <gtest/gtest.h>

#include "app/parametres/etat_parametres.h"
#include "moteur/foyer/ouverture.h"
#include "radio/poste/chargement_poste.h"
#include "radio/poste/ordres.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using tarvik::test::message_de;
using tarvik::test::repete;
namespace rp = radio::poste;

// Hands points, zones, contributions and household sheets to a radio state and checks what is
// stored, registered, written and sent. A point goes through preparer_point_radio, which reads the
// identifier, checks the input, stores the object under the next revision and marks it to go out
// before writing the files; a running station is also sent an order. Contributions to radio
// objects are stored and marked in the same way, whereas those on spots become rows of the
// household database. The fixture's clock moves when told, so revisions and times can be predicted
// exactly.
constexpr std::uint32_t propre = 0x0A0B0C0D;
constexpr std::uint32_t autre = 0x00C0FFEE;
// Divides evenly into 29450000 minutes, so an object's minute loses nothing against this time.
constexpr std::int64_t t0 = 1'767'000'000'000;  // ms, December 2025

// The constructor gives the store this station's node number, which ends up in new identifiers and
// as their author, and names a radio folder that does not exist yet. radio.poste stays empty until
// poste_factice fills it, so a test that does not call it runs against a stopped station.
class PartageCarte : public ::testing::Test {
protected:
    PartageCarte() {
        radio.dossier_radio = dossier / "donnees/radio";
        radio.statut.objets = radio::MagasinObjets(propre);
    }

    // A running station of the test's own: what is sent reaches the receiver.
    rp::RecepteurPoste poste_factice() {
        // No thread runs behind this station. A default std::thread is not joinable, so it can be
        // destroyed without a join, and orders stay in the channel until the test takes them with
        // essayer. A false fini counts as running.
        auto [emetteur, recepteur] = rp::canal_ordres<rp::OrdrePoste>();
        radio.poste.emplace(PosteEnMarche{emetteur, std::thread(), std::make_shared<std::atomic<bool>>(false)});
        // recepteur is a structured binding, which a return does not move by itself, hence the
        // explicit move.
        return std::move(recepteur);
    }

    // The note has blanks at both ends, which the stored point must have lost. The defaults
    // describe a valid point, so a test passes just the values it is about.
    std::string point(const std::string& nom, double latitude = 48.5, double longitude = -2.25,
                      const std::optional<std::string>& remplace = std::nullopt, const std::string& categorie = "eau",
                      const std::optional<InfosSpotVue>& infos = std::nullopt) {
        return preparer_point_radio(radio, nom, "  au pied du chêne ", categorie, latitude, longitude, infos, remplace,
                                    horloge);
    }

    // Returns a reference into the store, which the tests read before storing the next object. An
    // unknown identifier throws, so the test fails there instead of following a null pointer.
    const radio::ObjetPartage& stocke(const std::string& id) {
        const radio::ObjetPartage* o = radio.statut.objets.trouver(std::stoull(id));
        if (!o) throw std::runtime_error("objet absent : " + id);
        return *o;
    }
    // std::get throws when the entry holds another kind of body, such as a withdrawal.
    const radio::PointPartage& point_stocke(const std::string& id) {
        return std::get<radio::PointPartage>(stocke(id).corps);
    }

    tarvik::test::DossierTemporaire dossier;
    tarvik::test::HorlogeFixe horloge{t0};
    EtatRadio radio;
};

TEST_F(PartageCarte, APointIsBuiltCheckedAndStoredUnderTheNextRevision) {
    // Values at the edge: the trimmed name has 61 characters, one over the limit, and -90 and 180
    // are still accepted. In ten-millionths of a degree 180 is 1800000000, which fits in a signed
    // 32-bit integer.
    const std::string id = point("  " + repete("n", 61) + " ", -90, 180, std::nullopt, "Eau");
    const radio::ObjetPartage& o = stocke(id);
    EXPECT_EQ(o.revision, 1u);
    EXPECT_EQ(o.auteur, propre);
    // The low half of a new identifier is the revision just taken, here 1.
    EXPECT_EQ(o.id, (std::uint64_t{propre} << 32) | 1);
    const radio::PointPartage& p = point_stocke(id);
    EXPECT_EQ(p.nom, repete("n", 60) + "…");
    EXPECT_EQ(p.notes, "au pied du chêne");
    EXPECT_EQ(p.categorie, 0) << "a category differing only in case is \"autre\"";
    EXPECT_EQ(p.latitude, -900'000'000);
    EXPECT_EQ(p.longitude, 1'800'000'000);
    EXPECT_EQ(p.minutes, t0 / 60'000);
    EXPECT_EQ(p.etat, 0);
    EXPECT_TRUE(p.attributs.empty());
    // Without details the point counts as a dated point; access and an attribute make the one
    // below a spot.
    EXPECT_EQ(radio::genre_du_point(p), radio::GenreObjet::point_date);

    // Exactly 60 characters pass uncut; the ellipsis appears from 61 on.
    EXPECT_EQ(point_stocke(point(repete("n", 60))).nom, repete("n", 60));
    InfosSpotVue infos;
    infos.acces = "bloque";
    // The blank attribute is dropped, so one entry is stored out of two.
    infos.attributs = {" ", "garde"};
    const radio::PointPartage& detaille = point_stocke(point("Pont", 1, 2, std::nullopt, "eau", infos));
    EXPECT_EQ(detaille.acces, 4);
    EXPECT_EQ(detaille.attributs, std::vector<std::string>{"garde"});
    EXPECT_EQ(radio::genre_du_point(detaille), radio::GenreObjet::spot);
}

TEST_F(PartageCarte, RefusalsComeBeforeAnythingIsStoredOrWritten) {
    // NaN is neither below -90 nor above 90, so a plain comparison with the two limits would let
    // it through. An empty identifier is invalid and is not read as absent: std::nullopt is what
    // means no replacement.
    const struct {
        std::string nom;
        double latitude, longitude;
        std::optional<std::string> remplace;
        std::string message;
    } cas[] = {
        {"Puits", std::nan(""), 2, std::nullopt, "Coordonnées hors limites : NaN, 2"},
        {"Puits", 90.5, 0, std::nullopt, "Coordonnées hors limites : 90.5, 0"},
        {"Puits", 0, -180.25, std::nullopt, "Coordonnées hors limites : 0, -180.25"},
        {"Puits", 0, INFINITY, std::nullopt, "Coordonnées hors limites : 0, inf"},
        {" \t ", 1, 2, std::nullopt, "Donnez un nom au point ou à la zone."},
        {"Puits", 1, 2, "-42", "Identifiant invalide : -42"},
        {"Puits", 1, 2, "4 2", "Identifiant invalide : 4 2"},
        {"Puits", 1, 2, "", "Identifiant invalide : "},
        {"", 95, 2, "x", "Identifiant invalide : x"},  // the identifier is read first
    };
    // All nine calls share one state, so the checks after the loop cover them together: no object,
    // no registry entry, no revision used up and no folder created.
    for (const auto& c : cas) EXPECT_EQ(message_de([&] { point(c.nom, c.latitude, c.longitude, c.remplace); }), c.message);
    EXPECT_TRUE(radio.statut.objets.objets().empty());
    EXPECT_TRUE(radio.statut.registre.empty());
    EXPECT_EQ(radio.statut.objets.revision_max(), 0u);
    EXPECT_FALSE(fs::exists(radio.dossier_radio));
}

TEST_F(PartageCarte, SuccessiveObjectsTakeIncreasingRevisionsAndReachTheFiles) {
    // A revision seen from another station moves the counter on.
    ASSERT_TRUE(radio.statut.objets.recevoir({(std::uint64_t{autre} << 32) | 7, 41, autre, radio::Retrait{}}));
    // With 41 already seen, the three points take revisions 42, 43 and 44, which are also the low
    // halves of their identifiers.
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(std::stoull(point("Point " + std::to_string(i))));
        // Ninety seconds is not a whole number of minutes, so the second point's t0 + 90000
        // matches only if the registry keeps milliseconds.
        horloge.avancer_ms(90'000);
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const radio::ObjetPartage& o = *radio.statut.objets.trouver(ids[i]);
        EXPECT_EQ(o.revision, 42 + i);
        EXPECT_EQ(ids[i] >> 32, propre);
        EXPECT_EQ(ids[i] & 0xFFFFFFFF, o.revision);
        // A de of 0 marks an object made here, and a_diffuser says that it still has to go out.
        const ReceptionObjet& r = radio.statut.registre.at(ids[i]);
        EXPECT_EQ(r.le_ms, static_cast<std::uint64_t>(t0 + 90'000 * static_cast<std::int64_t>(i)));
        EXPECT_EQ(r.de, 0u);
        EXPECT_TRUE(r.a_diffuser);
    }
    // Reading the folder into a fresh state shows that the objects and their waiting marks were
    // written by the calls themselves, with no separate save.
    const radio::StatutPoste relu = radio::charger_statut_poste(radio.dossier_radio, horloge);
    for (const std::uint64_t id : ids) {
        ASSERT_NE(relu.objets.trouver(id), nullptr);
        EXPECT_EQ(*relu.objets.trouver(id), *radio.statut.objets.trouver(id));
        EXPECT_TRUE(relu.registre.at(id).a_diffuser);
    }
}

TEST_F(PartageCarte, AReplacementKeepsTheIdentifierAndAnUnknownOneMakesANewObject) {
    ASSERT_TRUE(radio.statut.objets.recevoir({42, 5, autre, radio::PointPartage{}}));
    radio.statut.registre[42] = {1000, autre, false};
    // "+42" is read as 42, and the identifier comes back without the sign. The replacement takes
    // revision 6, after the 5 received, and this station becomes author and origin in place of the
    // other one.
    EXPECT_EQ(point("Source", 1, 2, "+42"), "42");
    const radio::ObjetPartage& o = stocke("42");
    EXPECT_EQ(o.revision, 6u);
    EXPECT_EQ(o.auteur, propre);
    EXPECT_EQ(point_stocke("42").nom, "Source");
    EXPECT_EQ(radio.statut.registre.at(42).de, 0u);
    EXPECT_TRUE(radio.statut.registre.at(42).a_diffuser);

    const std::string nouveau = point("Ailleurs", 1, 2, "43");
    // 43 is not created. The object gets an identifier of this station, ending in 7 because the
    // revision counter is shared by the whole store and 6 went to object 42.
    EXPECT_EQ(nouveau, std::to_string((std::uint64_t{propre} << 32) | 7));
    EXPECT_EQ(radio.statut.objets.trouver(43), nullptr);

    // A withdrawn entry can be given an object again.
    ASSERT_TRUE(radio.statut.objets.recevoir({99, 1, autre, radio::Retrait{}}));
    EXPECT_EQ(point("Retour", 1, 2, "99"), "99");
    EXPECT_EQ(point_stocke("99").nom, "Retour");
}

TEST_F(PartageCarte, ARunningStationIsSentTheEntryAtOnce) {
    EXPECT_EQ(confier_au_poste(radio, radio::Zone{2, "Repli", {{1, 2}, {3, 4}, {5, 6}}}, std::nullopt, horloge),
              (std::uint64_t{propre} << 32) | 1);  // a stopped station: nothing sent, the entry waits marked

    // The channel is opened after the zone was stored, and the zone is not sent late: the one
    // order found below is the point's.
    rp::RecepteurPoste ordres = poste_factice();
    const std::string id = point("Abri");
    const auto ordre = ordres.essayer();
    ASSERT_TRUE(ordre);
    // get_if gives null for another kind of order, so this has to be checked before envoi is read.
    const auto* envoi = std::get_if<rp::Envoyer>(&*ordre);
    ASSERT_NE(envoi, nullptr);
    EXPECT_EQ(envoi->destination, 0xFFFFFFFFu);
    EXPECT_EQ(envoi->message, radio::MessageAir(stocke(id)));
    EXPECT_FALSE(ordres.essayer()) << "one order for one entry";

    *radio.poste->fini = true;  // its thread has ended
    point("Plus tard");
    EXPECT_FALSE(ordres.essayer());
}

TEST_F(PartageCarte, AFailedWriteFailsTheHandOverAndKeepsTheEntry) {
    // A plain file stands where a parent folder is needed, so the radio folder cannot be created.
    dossier.ecrire("fichier", "");
    radio.dossier_radio = dossier / "fichier/radio";
    // rfind from position 0 tests for a prefix; the rest of the message, with its path, is left
    // unchecked.
    EXPECT_EQ(message_de([&] { point("Abri"); }).rfind("création de ", 0), 0u);
    // The object is stored and marked before the write is tried, so the error does not lose it: it
    // stays in memory, still waiting to go out.
    ASSERT_EQ(radio.statut.objets.objets().size(), 1u);
    EXPECT_TRUE(radio.statut.registre.begin()->second.a_diffuser);
}

TEST_F(PartageCarte, ContributionsNeedSomethingToSayUnlessTheyConfirmOrClose) {
    const std::string cible = point("Source");
    const auto contribuer = [&](const std::string& id, const std::string& genre, std::optional<std::string> etat,
                                std::optional<std::string> gravite, const std::string& texte) {
        return contribuer_objet_carte(radio, id, genre, etat, gravite, texte, horloge);
    };
    const std::string vide = "Ajoutez un commentaire ou précisez un changement d'état.";
    // A confirmation or a closing says enough by its kind; the other kinds need a state, a
    // severity or a text that is not blank. Kinds are matched with their case, so "Confirmation"
    // is held to the ordinary rule.
    const struct {
        std::string genre;
        std::optional<std::string> etat, gravite;
        std::string texte;
        bool accepte;
    } cas[] = {
        {"confirmation", std::nullopt, std::nullopt, "", true},
        {"resolu", std::nullopt, std::nullopt, "  ", true},
        {"alerte", std::nullopt, std::nullopt, "", false},
        {"mise-a-jour", "   ", std::nullopt, "", false},  // a blank state is no state
        {"mise-a-jour", std::nullopt, "", " ", false},
        {"Confirmation", std::nullopt, std::nullopt, "", false},
        {"mise-a-jour", "partiel", std::nullopt, "", true},
        {"alerte", std::nullopt, "autre chose", "", true},  // a state given, though unknown
        {"", std::nullopt, std::nullopt, "débit faible", true},
    };
    for (const auto& c : cas) {
        const std::string m = message_de([&] { contribuer(cible, c.genre, c.etat, c.gravite, c.texte); });
        // sans_erreur is what message_de gives when nothing was thrown, so one comparison covers
        // both outcomes.
        EXPECT_EQ(m, c.accepte ? tarvik::test::sans_erreur : vide) << c.genre;
    }

    horloge.avancer_ms(120'000);
    // 161 characters after trimming give 160 and an ellipsis, the padded state becomes code 3 and
    // the blank severity is absent. Two minutes after t0 the stored minute is 29450002.
    const std::string id = contribuer("+" + cible, "mise-a-jour", " resolu ", "  ", "  " + repete("c", 161));
    const radio::ObjetPartage& o = stocke(id);
    const auto& c = std::get<radio::Contribution>(o.corps);
    EXPECT_EQ(c.cible, std::stoull(cible));
    EXPECT_EQ(c.nature, 2);
    EXPECT_EQ(c.etat, std::optional<std::uint8_t>(3));
    EXPECT_EQ(c.gravite, std::nullopt);
    EXPECT_EQ(c.commentaire, repete("c", 160) + "…");
    EXPECT_EQ(c.minutes, (t0 + 120'000) / 60'000);
    EXPECT_EQ(o.id & 0xFFFFFFFF, o.revision);
    EXPECT_TRUE(radio.statut.registre.at(o.id).a_diffuser);

    // Counted before the refusals. The withdrawal below replaces the body under the same
    // identifier, so the total is unchanged as long as no refused contribution is stored.
    const std::size_t avant = radio.statut.objets.objets().size();
    EXPECT_EQ(message_de([&] { contribuer("12345", "confirmation", std::nullopt, std::nullopt, ""); }),
              "Point ou zone introuvable.");
    // A withdrawn target still has its entry in the store, yet it is refused like an identifier
    // never seen.
    radio.statut.objets.publier_version(std::stoull(cible), radio::Retrait{});
    EXPECT_EQ(message_de([&] { contribuer(cible, "confirmation", std::nullopt, std::nullopt, ""); }),
              "Point ou zone introuvable.");
    EXPECT_EQ(message_de([&] { contribuer("-1", "confirmation", std::nullopt, std::nullopt, ""); }),
              "Identifiant invalide : -1");
    EXPECT_EQ(radio.statut.objets.objets().size(), avant);
}

TEST_F(PartageCarte, ASpotContributionIsOneRowWithItsTextAsWritten) {
    foyer::EtatFoyer foyer(foyer::ouvrir_base_foyer());
    // The owner keeps its own variable because parametres is a reference into it and must not
    // outlive it.
    const auto etat_parametres = creer_etat_parametres(dossier.chemin());
    EtatParametres& parametres = *etat_parametres;
    Parametres p = parametres_courants(parametres);
    p.messagerie.indicatif = "  F4ABC ";
    enregistrer_reglages(parametres, p);

    // Quotes, SQL words and non-ASCII characters must come back as plain text, trimmed at the ends
    // alone, which calls for values bound to the statement and not pasted into it.
    const std::string hostile = "'); DROP TABLE spot_contributions; -- \"«»\"";
    const std::int64_t id = enregistrer_contribution_spot(foyer, parametres, "local:3'--", "mise-a-jour", "  ", " eleve ",
                                                          "  " + hostile + "  ", horloge);
    horloge.regler_ms(-5);
    const std::int64_t second =
        enregistrer_contribution_spot(foyer, parametres, "radio:9", "resolu", std::nullopt, std::nullopt, "", horloge);
    EXPECT_GT(second, id);

    auto r = foyer.connexion.preparer(
        "SELECT id, cle_spot, auteur, genre, etat, gravite, texte, le_ms FROM spot_contributions ORDER BY id");
    // Each pas moves to the next row, and the last call must give false: the two accepted
    // contributions made exactly two rows.
    ASSERT_TRUE(r.pas());
    EXPECT_EQ(r.entier(0), id);
    EXPECT_EQ(r.texte(1), "local:3'--");
    EXPECT_EQ(r.texte(2), "F4ABC");
    EXPECT_EQ(r.texte(3), "mise-a-jour");
    // The blank state is stored as NULL, not as an empty text.
    EXPECT_TRUE(r.est_nul(4));
    EXPECT_EQ(r.texte(5), "eleve");
    EXPECT_EQ(r.texte(6), hostile);
    EXPECT_EQ(r.entier(7), t0);
    ASSERT_TRUE(r.pas());
    EXPECT_EQ(r.entier(7), 0) << "a clock before 1970 gives 0";
    EXPECT_FALSE(r.pas());

    EXPECT_EQ(message_de([&] {
                  enregistrer_contribution_spot(foyer, parametres, "radio:9", "alerte", " ", std::nullopt, " ", horloge);
              }),
              "Ajoutez un commentaire ou précisez un changement d'état.");
    foyer::EtatFoyer ferme;  // the in-memory stand-in of a closed household
    // The wording of the error is left open; what matters is that a contribution that could not be
    // stored is not reported as done.
    EXPECT_NE(message_de([&] {
                  enregistrer_contribution_spot(ferme, parametres, "radio:9", "resolu", std::nullopt, std::nullopt, "",
                                                horloge);
              }),
              tarvik::test::sans_erreur);
}

TEST_F(PartageCarte, ReceivedSheetsListOwnSheetsFirstThenTheNewest) {
    const auto fiche = [](std::string nom, std::uint32_t minutes) {
        radio::FicheFoyer f;
        f.nom = std::move(nom);
        f.minutes = minutes;
        return f;
    };
    radio::FicheFoyer propre_fiche = fiche("Chez nous", 100);
    propre_fiche.position = radio::Sommet{485000000, -22500000};
    // Member category 0 reads as "adulte" and 1 as "enfant", a birth year of 0 becomes null, and
    // resources 1 and 10 come out as "eau" and "puits".
    propre_fiche.membres = {{"Ana", 0, 1980}, {"Léo", 1, 0}};
    propre_fiche.ressources = {{1, 40}, {10, 1}};
    // Handed over by this station, so de is 0; with no station running, the sheet stays marked as
    // waiting.
    const std::uint64_t nous = confier_au_poste(radio, propre_fiche, std::nullopt, horloge);
    // Storing and registering are separate steps here, so that an object can be left without an
    // origin record.
    const auto recevoir = [&](std::uint64_t id, radio::CorpsObjet corps, std::optional<ReceptionObjet> origine) {
        ASSERT_TRUE(radio.statut.objets.recevoir({id, 1, static_cast<std::uint32_t>(id >> 32), std::move(corps)}));
        if (origine) radio.statut.registre[id] = *origine;
    };
    const std::uint64_t b = (std::uint64_t{autre} << 32) | 1;
    recevoir(b, fiche("B", 200), ReceptionObjet{5, autre, false});
    // With 0 minutes the time is the record's 300 * 60000 + 7 = 18000007 ms. B has 200 minutes and
    // so counts as 12000000 ms, whatever the 5 in its record.
    recevoir(b + 1, fiche("B sans heure", 0), ReceptionObjet{300 * 60'000 + 7, autre, false});
    recevoir(b + 2, fiche("Sans origine", 50), std::nullopt);  // counts as ours: de 0
    recevoir(b + 3, radio::Retrait{}, ReceptionObjet{1, autre, false});
    recevoir(b + 4, radio::Zone{1, "Zone", {}}, ReceptionObjet{1, autre, false});
    recevoir(b + 5, fiche("C", 200), ReceptionObjet{9, 0x77, false});  // equal le_ms to B: identifier order

    // Listing leaves out the withdrawal and the zone. Sorting is a second step, done in place: de
    // 0 comes first, then the greater le_ms, then the smaller identifier.
    std::vector<FoyerRecuVue> vues = lister_foyers_recus(radio.statut);
    trier_foyers_recus(vues);
    std::vector<std::string> noms;
    for (const FoyerRecuVue& v : vues) noms.push_back(v.nom);
    EXPECT_EQ(noms, (std::vector<std::string>{"Chez nous", "Sans origine", "B sans heure", "B", "C"}));
    EXPECT_EQ(vues[2].le_ms, 300u * 60'000 + 7) << "no minute: the origin record's time";
    EXPECT_EQ(vues[1].le_ms, 50u * 60'000);

    EXPECT_EQ(foyer_recu_en_json(vues[0]).dump(),
              R"({"id":")" + std::to_string(nous) +
                  R"(","nom":"Chez nous","position":[48.5,-2.25],"membres":[)"
                  R"({"prenom":"Ana","categorie":"adulte","annee_naissance":1980},)"
                  R"({"prenom":"Léo","categorie":"enfant","annee_naissance":null}],)"
                  R"("ressources":[{"code":"eau","valeur":40},{"code":"puits","valeur":1}],)"
                  R"("le_ms":6000000,"de":0,"en_attente":true})");
    EXPECT_EQ(foyer_recu_en_json(vues[3]).dump(),
              R"({"id":")" + std::to_string(b) +
                  R"(","nom":"B","position":null,"membres":[],"ressources":[],"le_ms":12000000,"de":12648430,)"
                  R"("en_attente":false})");
}

}  // namespace
}  // namespace tarvik::app
