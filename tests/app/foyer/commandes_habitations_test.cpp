// The place and checklist commands through the real registry.
#include <gtest/gtest.h>

#include <algorithm>

#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/equipements_lieu.h"
#include "tests/app/commandes_kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

json lieu() {
    return json{{"nom", "Maison"},
                {"role", "principal"},
                {"commune", "Lyon"},
                {"logement", "maison"},
                {"etage", 0},
                {"espace_refuge", true},
                {"chauffage_combustion", false},
                {"groupe_electrogene", false},
                {"expositions", {"inondation"}},
                {"notes", "près de la rivière"},
                {"cellier", true},
                {"structures", {{{"uid", "g1"}, {"genre", "dependance"}, {"nature", "garage"}, {"etages", 1},
                                 {"sous_sol", false}, {"toit", "deux-pentes"}, {"nom", " Garage "}}}},
                {"pieces", {{{"niveau", 0}, {"usage", "cuisine"}, {"equipements", {"extincteur"}},
                             {"positions", {{{"equipement", "extincteur"}, {"x", 0.25}, {"y", 1}}}}, {"quantites", {{"extincteur", 2}}}},
                            {{"niveau", 0}, {"usage", "garage"}, {"dependance", true}, {"structure", "g1"}}}}};
}

struct Banc : test::BancCommandes {
    Banc() { etats.enregistrer(foyer_); }
    std::shared_ptr<foyer::EtatFoyer> foyer_ = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
};

TEST(CommandesHabitations, PlaceAndChecklistRoundTrip) {
    Banc banc;
    const auto id = banc.appeler("enregistrer_habitation", {{"habitation", lieu()}});
    ASSERT_TRUE(id.resultat) << *id.erreur;
    auto liste = banc.appeler("habitations");
    ASSERT_TRUE(liste.resultat);
    ASSERT_EQ(liste.resultat->size(), 1u);
    auto lu = (*liste.resultat)[0];
    EXPECT_EQ(lu["id"], *id.resultat);
    EXPECT_EQ(lu["expositions"], json({"inondation"}));
    EXPECT_EQ(lu["structures"][0]["nom"], "Garage");
    EXPECT_EQ(lu["pieces"][0]["quantites"].dump(), R"({"extincteur":2.0})");
    EXPECT_EQ(lu["pieces"][1]["structure"], "g1");
    EXPECT_EQ(lu["pieces"][0]["uid"].get<std::string>().size(), 32u);
    EXPECT_NE(liste.texte.find(R"("id":)" + id.resultat->dump() + R"(,"nom":"Maison","role":"principal","adresse":"")"),
              std::string::npos);

    // What was read saves back unchanged.
    EXPECT_EQ(banc.appeler("enregistrer_habitation", {{"habitation", lu}}).resultat, *id.resultat);
    EXPECT_EQ((*banc.appeler("habitations").resultat)[0], lu);

    const json h{{"habitationId", *id.resultat}};
    EXPECT_EQ(banc.appeler("activer_scenario", {{"habitationId", *id.resultat}, {"scenario", "inondation"}}).resultat, json(nullptr));
    auto blocs = banc.appeler("check_list", h);
    ASSERT_TRUE(blocs.resultat);
    ASSERT_EQ(blocs.resultat->size(), 2u);
    const auto tache = (*blocs.resultat)[1]["taches"][0]["id"];
    EXPECT_EQ(banc.appeler("cocher_tache", {{"id", tache}, {"fait", true}}).resultat, json(nullptr));
    const auto ajout = banc.appeler("ajouter_tache", {{"habitationId", *id.resultat}, {"scenario", "inondation"}, {"texte", "Photos"}});
    ASSERT_TRUE(ajout.resultat && ajout.resultat->is_number_integer());
    blocs = banc.appeler("check_list", h);
    EXPECT_EQ((*blocs.resultat)[1]["faites"], 1);
    EXPECT_EQ((*blocs.resultat)[1]["taches"].back()["texte"], "Photos");
    EXPECT_EQ(banc.appeler("supprimer_tache", {{"id", *ajout.resultat}}).resultat, json(nullptr));
    EXPECT_EQ(banc.appeler("desactiver_scenario", {{"habitationId", *id.resultat}, {"scenario", "inondation"}}).resultat, json(nullptr));
    EXPECT_EQ(banc.appeler("check_list", h).resultat->size(), 1u);

    EXPECT_EQ(banc.appeler("supprimer_habitation", {{"id", *id.resultat}}).resultat, json(nullptr));
    EXPECT_EQ(banc.appeler("habitations").resultat, json::array());
    EXPECT_EQ(banc.appeler("check_list", h).erreur, "Lieu d'habitation introuvable.");
}

// The kit task names a whistle and a lamp: both present in the bags (a
// head torch stands for "a lamp") show it done, one missing does not. The
// checklist keeps its own record: a task seen in the bags is not ticked.
TEST(CommandesHabitations, KitTaskSeenDoneFromTheBags) {
    Banc banc;
    const auto lieu_id = *banc.appeler("enregistrer_habitation", {{"habitation", lieu()}}).resultat;
    auto& c = banc.foyer_->connexion;
    c.executer("INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Lou', 'adulte');"
               "INSERT INTO sac_articles (membre_id, nom, quantite, present) VALUES (1, 'Sifflet', 1, 1), (1, 'Lampe frontale', 1, 0);");
    const auto vue = [&] {
        const auto vues = *banc.appeler("taches_vues_dans_les_sacs").resultat;
        return std::find(vues.begin(), vues.end(), "socle.signal") != vues.end();
    };
    EXPECT_FALSE(vue());
    c.executer("UPDATE sac_articles SET present = 1");
    EXPECT_TRUE(vue());
    const auto blocs = nlohmann::ordered_json::parse(banc.appeler("check_list", {{"habitationId", lieu_id}}).texte);
    EXPECT_EQ(blocs[0]["faites"], 0) << "only ticked tasks are done";
    for (const auto& t : blocs[0]["taches"]) {
        std::string cles;
        for (const auto& e : t.items()) cles += e.key() + " ";
        EXPECT_EQ(cles, "id habitation_id scenario cle texte source fait_le ");
    }
    c.executer("UPDATE sac_articles SET quantite = 0 WHERE nom = 'Sifflet'");
    EXPECT_FALSE(vue());
    // The US row names the whistle alone.
    c.executer("UPDATE sac_articles SET quantite = 1 WHERE nom = 'Sifflet'; DELETE FROM sac_articles WHERE nom = 'Lampe frontale'");
    foyer::ecrire_reglage(c, "territoire", "us");
    EXPECT_TRUE(vue());
}

TEST(CommandesHabitations, RefusalsAreSentences) {
    Banc banc;
    auto sans_commune = lieu();
    sans_commune.erase("commune");
    EXPECT_EQ(banc.appeler("enregistrer_habitation", {{"habitation", sans_commune}}).erreur,
              "Commande enregistrer_habitation : argument « habitation » invalide, champ « commune » : champ manquant.");
    auto piece = lieu();
    piece["pieces"][0].erase("usage");
    EXPECT_EQ(banc.appeler("enregistrer_habitation", {{"habitation", piece}}).erreur,
              "Commande enregistrer_habitation : argument « habitation » invalide, champ « pieces[0].usage » : champ manquant.");
    EXPECT_EQ(banc.appeler("activer_scenario", {{"habitationId", 1}, {"scenario", "tornade"}}).erreur, "Scénario inconnu : tornade");

    // A damaged stored plan: the save is refused and the row stays as it was.
    const auto id = *banc.appeler("enregistrer_habitation", {{"habitation", lieu()}}).resultat;
    banc.foyer_->connexion.executer("UPDATE habitations SET pieces = '[{\"niveau\": 0'");
    auto change = lieu();
    change["id"] = id;
    change["nom"] = "Autre nom";
    const auto r = banc.appeler("enregistrer_habitation", {{"habitation", change}});
    ASSERT_TRUE(r.erreur);
    EXPECT_EQ(r.erreur->rfind("Le plan enregistré de ce lieu est illisible", 0), 0u) << *r.erreur;
    auto q = banc.foyer_->connexion.preparer("SELECT nom, pieces FROM habitations");
    ASSERT_TRUE(q.pas());
    EXPECT_EQ(q.texte(0), "Maison");
    EXPECT_EQ(q.texte(1), "[{\"niveau\": 0");

    // The list still shows it, marked with its problem in words, and it can be deleted.
    const auto liste = banc.appeler("habitations");
    ASSERT_TRUE(liste.resultat) << *liste.erreur;
    ASSERT_EQ(liste.resultat->size(), 1u);
    const auto& lu = (*liste.resultat)[0];
    EXPECT_EQ(lu["id"], id);
    EXPECT_EQ(lu["pieces"], json::array());
    EXPECT_EQ(lu["probleme"], "Plan enregistré du lieu « Maison » illisible: JSON invalide à l'octet 13 : texte incomplet");
    EXPECT_EQ(liste.texte.find("json.exception"), std::string::npos);
    EXPECT_NE(liste.texte.find(R"("structures":[],"probleme":)"), std::string::npos) << liste.texte;
    EXPECT_EQ(banc.appeler("supprimer_habitation", {{"id", id}}).resultat, json(nullptr));
    EXPECT_EQ(banc.appeler("habitations").resultat, json::array());
}

TEST(CommandesHabitations, WithTheInventoryTheRoomsHoldObjects) {
    Banc banc;
    banc.etats.enregistrer(std::make_shared<foyer::ServicesObjetsLieu>(objets::services_objets_lieu()));
    auto j = lieu();
    j["pieces"][0]["equipements"] = {"extincteur", "lampe-torche"};
    j["toit"] = {{{"equipement", "antenne-lora"}, {"x", 0.5}, {"y", 0.5}}};
    const auto id = banc.appeler("enregistrer_habitation", {{"habitation", j}});
    ASSERT_TRUE(id.resultat) << *id.erreur;
    auto lu = (*banc.appeler("habitations").resultat)[0];
    EXPECT_EQ(lu["pieces"][0]["equipements"], json({"extincteur", "lampe-torche"}));
    EXPECT_EQ(lu["pieces"][0]["quantites"], json({{"extincteur", 2.0}}));
    EXPECT_EQ(lu["toit"], json::parse(R"([{"equipement":"antenne-lora","x":0.5,"y":0.5}])"));
    {
        auto q = banc.foyer_->connexion.preparer(
            "SELECT group_concat(genre || ' ' || quantite, ', ') FROM (SELECT * FROM objets ORDER BY id)");
        ASSERT_TRUE(q.pas());
        EXPECT_EQ(q.texte(0), "extincteur 2.0, lampe-torche 1.0, antenne-lora 1.0");
    }

    // A form read before another change to the objects is refused.
    banc.foyer_->connexion.executer("UPDATE objets SET quantite = 3 WHERE genre = 'extincteur'");
    EXPECT_EQ(banc.appeler("enregistrer_habitation", {{"habitation", lu}}).erreur,
              "Les équipements de ce lieu ont changé depuis l'ouverture du formulaire : rouvrez-le, rien n'a été "
              "enregistré.");
    lu = (*banc.appeler("habitations").resultat)[0];
    EXPECT_EQ(banc.appeler("enregistrer_habitation", {{"habitation", lu}}).resultat, *id.resultat);
}

TEST(CommandesHabitations, DeletingWhatIsNotThereAnswersNull) {
    Banc banc;
    const auto id = *banc.appeler("enregistrer_habitation", {{"habitation", lieu()}}).resultat;
    const auto tache =
        *banc.appeler("ajouter_tache", {{"habitationId", id}, {"scenario", "socle"}, {"texte", "Photos"}}).resultat;
    const std::pair<const char*, json> cas[] = {
        {"supprimer_tache", {{"id", tache}}},
        {"supprimer_tache", {{"id", 999}}},
        {"desactiver_scenario", {{"habitationId", 999}, {"scenario", "socle"}}},
        {"supprimer_habitation", {{"id", 999}}},
    };
    for (const auto& [commande, arguments] : cas) {
        const auto r = banc.appeler(commande, arguments);
        EXPECT_EQ(r.resultat, json(nullptr)) << commande << " " << r.erreur.value_or("");
    }
    EXPECT_EQ(banc.appeler("habitations").resultat->size(), 1u);
    EXPECT_EQ(banc.appeler("supprimer_habitation", {{"id", id}}).resultat, json(nullptr));
    EXPECT_EQ(banc.appeler("supprimer_habitation", {{"id", id}}).resultat, json(nullptr));
}

TEST(CommandesHabitations, ReadsAndWritesRefusedWhileTheVaultIsLocked) {
    test::BancCommandes banc;
    banc.etats.enregistrer(std::make_shared<foyer::EtatFoyer>());  // the in-memory stand-in
    const std::string verrouille = "Données personnelles verrouillées : déverrouillez Tarvik.";
    EXPECT_EQ(banc.appeler("enregistrer_habitation", {{"habitation", lieu()}}).erreur, verrouille);
    EXPECT_EQ(banc.appeler("ajouter_tache", {{"habitationId", 1}, {"scenario", "socle"}, {"texte", "x"}}).erreur, verrouille);
    EXPECT_EQ(banc.appeler("habitations").erreur, verrouille) << "the stand-in is no empty household";
}

}  // namespace
}  // namespace tarvik::app
