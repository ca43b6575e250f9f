#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "tests/app/commandes_kit.h"

namespace tarvik::app {
namespace {

class CommandesPlanFamilial : public ::testing::Test {
protected:
    CommandesPlanFamilial() {
        banc.etats.enregistrer(foyer);
        foyer->connexion.executer(R"sql(
INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Zoé', 'enfant');
INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal');
INSERT INTO elements_carte (id, genre, nom, geometrie) VALUES (5, 'point', 'Stade', '{"coordinates":[2.5,48.5]}');
INSERT INTO plan_contacts (id, nom) VALUES (7, 'Mamie');
)sql");
    }
    std::string val(const std::string& sql) {
        auto r = foyer->connexion.preparer(sql);
        return r.pas() ? (r.est_nul(0) ? "∅" : r.texte(0)) : "<aucune ligne>";
    }
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
};

// Each case: one save, and either its refusal or the row it leaves.
TEST_F(CommandesPlanFamilial, SavesCheckTheirFieldsBeforeWriting) {
    struct Cas {
        const char* commande;
        const char* cle;
        nlohmann::json record;
        const char* erreur;  // nullptr: accepted
        const char* requete;
        const char* ligne;
    };
    using J = nlohmann::json;
    const Cas cas[] = {
        {"enregistrer_contact_plan", "contact", J{{"nom", "  Jo  "}, {"telephone", " 06 12 "}, {"hors_zone", true}}, nullptr,
         "SELECT nom || '|' || telephone || '|' || hors_zone || '|' || coalesce(ordre_appel, '∅') FROM plan_contacts WHERE id = ?", "Jo|06 12|1|∅"},
        {"enregistrer_contact_plan", "contact", J{{"nom", " \t "}}, "Le nom du contact est obligatoire.", nullptr, nullptr},
        {"enregistrer_contact_plan", "contact", J{{"nom", "Jo"}, {"ordre_appel", 0}}, "L'ordre d'appel commence à 1.", nullptr, nullptr},
        {"enregistrer_contact_plan", "contact", J{{"nom", "Jo"}, {"ordre_appel", -1}}, "L'ordre d'appel commence à 1.", nullptr, nullptr},
        {"enregistrer_role_plan", "role", J{{"tache", "Sacs"}, {"membre_id", 1}}, "Rôle inconnu : Sacs", nullptr, nullptr},
        {"enregistrer_role_plan", "role", J{{"tache", " sacs"}, {"membre_id", 1}}, "Rôle inconnu :  sacs", nullptr, nullptr},
        {"enregistrer_role_plan", "role", J{{"tache", "autre"}, {"precision", "  "}, {"membre_id", 1}},
         "La description du rôle est obligatoire.", nullptr, nullptr},
        {"enregistrer_role_plan", "role", J{{"tache", "radio"}, {"membre_id", 1}, {"contact_id", 7}},
         "Confiez le rôle à un membre du foyer ou à un contact.", nullptr, nullptr},
        {"enregistrer_role_plan", "role", J{{"tache", "radio"}}, "Confiez le rôle à un membre du foyer ou à un contact.", nullptr, nullptr},
        {"enregistrer_role_plan", "role", J{{"tache", "radio"}, {"contact_id", 7}}, nullptr,
         "SELECT tache || '|' || precision || '|' || contact_id FROM plan_roles WHERE id = ?", "radio||7"},
        {"enregistrer_rendez_vous", "rendezVous", J{{"niveau", "Domicile"}, {"nom", "Portail"}},
         "Niveau de rendez-vous inconnu : Domicile", nullptr, nullptr},
        {"enregistrer_rendez_vous", "rendezVous", J{{"niveau", "domicile"}, {"nom", " "}},
         "Le nom du point de rendez-vous est obligatoire.", nullptr, nullptr},
        {"enregistrer_rendez_vous", "rendezVous", J{{"niveau", "commune"}, {"nom", "Stade"}, {"element_carte_id", 99}},
         "élément de carte 99 introuvable", nullptr, nullptr},
        {"enregistrer_rendez_vous", "rendezVous", J{{"niveau", "commune"}, {"nom", "Stade"}, {"contact_id", 98}},
         "Contact introuvable.", nullptr, nullptr},
        {"enregistrer_rendez_vous", "rendezVous", J{{"niveau", "commune"}, {"nom", "Stade"}, {"trajet_fait_le", "05/03/2024"}},
         "Date du trajet invalide : 05/03/2024", nullptr, nullptr},
        {"enregistrer_rendez_vous", "rendezVous",
         J{{"niveau", "commune"}, {"nom", " Stade "}, {"element_carte_id", 5}, {"contact_id", 7}, {"trajet_fait_le", " 2024-03-05 18:30 "}},
         nullptr, "SELECT nom || '|' || trajet_fait_le || '|' || element_carte_id || '|' || contact_id FROM plan_rendez_vous WHERE id = ?",
         "Stade|2024-03-05|5|7"},
        {"enregistrer_rendez_vous", "rendezVous", J{{"niveau", "quartier"}, {"nom", "Parc"}, {"trajet_fait_le", "   "}}, nullptr,
         "SELECT coalesce(trajet_fait_le, '∅') FROM plan_rendez_vous WHERE id = ?", "∅"},
        {"enregistrer_etablissement", "etablissement", J{{"nom", ""}}, "Le nom de l'établissement est obligatoire.", nullptr, nullptr},
        {"enregistrer_etablissement", "etablissement", J{{"nom", "École"}, {"membre_id", 1}, {"notes", " portail B "}}, nullptr,
         "SELECT nom || '|' || membre_id || '|' || notes FROM plan_etablissements WHERE id = ?", "École|1|portail B"},
    };
    const char* tables[] = {"plan_contacts", "plan_roles", "plan_rendez_vous", "plan_etablissements"};
    auto total = [&] {
        std::string n;
        for (const char* t : tables) n += val(std::string("SELECT count(*) FROM ") + t) + " ";
        return n;
    };
    for (const auto& k : cas) {
        const auto avant = total();
        const auto r = banc.appeler(k.commande, {{k.cle, k.record}});
        if (k.erreur) {
            EXPECT_EQ(r.erreur, k.erreur) << k.commande << " " << k.record.dump();
            EXPECT_EQ(total(), avant) << k.record.dump();
            continue;
        }
        ASSERT_FALSE(r.erreur) << *r.erreur;
        std::string sql = k.requete;
        sql.replace(sql.find('?'), 1, std::to_string(r.resultat->get<std::int64_t>()));
        EXPECT_EQ(val(sql), k.ligne) << k.record.dump();
    }
}

TEST_F(CommandesPlanFamilial, RecordsComeAsObjectsOrArrays) {
    // Read back with its view members: those are ignored.
    auto plan = banc.appeler("plan_familial");
    auto mamie = plan.resultat->at("contacts")[0];
    mamie["nom"] = "Mamie Jo";
    EXPECT_EQ(banc.appeler("enregistrer_contact_plan", {{"contact", mamie}}).texte, "7");
    EXPECT_EQ(val("SELECT nom FROM plan_contacts WHERE id = 7"), "Mamie Jo");

    const auto tableau = banc.appeler("enregistrer_contact_plan",
                                      {{"contact", {nullptr, "Tonton", "oncle", "", "", "", "", "", true, 2}}});
    ASSERT_FALSE(tableau.erreur) << *tableau.erreur;
    EXPECT_EQ(val("SELECT lien || hors_zone || ordre_appel || notes FROM plan_contacts WHERE nom = 'Tonton'"), "oncle12");

    for (const auto& [record, attendu] : std::vector<std::pair<nlohmann::json, std::string>>{
             {{{"lien", "x"}}, "« nom »"},
             {{{"nom", "Jo"}, {"id", 1.5}}, "« id »"},
             {{{"nom", "Jo"}, {"hors_zone", 1}}, "« hors_zone »"},
             {"Jo", "« contact »"},
         }) {
        const auto r = banc.appeler("enregistrer_contact_plan", {{"contact", record}});
        ASSERT_TRUE(r.erreur) << record.dump();
        EXPECT_NE(r.erreur->find(attendu), std::string::npos) << *r.erreur;
    }
    EXPECT_EQ(val("SELECT count(*) FROM plan_contacts"), "2");
}

TEST_F(CommandesPlanFamilial, DeletingAnUnknownIdAnswersNullAndDeletesCascade) {
    EXPECT_EQ(banc.appeler("supprimer_contact_plan", {{"id", 404}}).texte, "null");

    // A role for a member that does not exist: the foreign key refuses it.
    EXPECT_TRUE(banc.appeler("enregistrer_role_plan", {{"role", {{"tache", "sacs"}, {"membre_id", 42}}}}).erreur);
    banc.appeler("enregistrer_role_plan", {{"role", {{"tache", "sacs"}, {"contact_id", 7}}}});
    banc.appeler("enregistrer_role_plan", {{"role", {{"tache", "autre"}, {"precision", " Volets "}, {"membre_id", 1}}}});
    const auto point = banc.appeler("enregistrer_rendez_vous", {{"rendezVous", {{"niveau", "base-arriere"}, {"nom", "Ferme"},
                                                                                 {"contact_id", 7}, {"element_carte_id", 5}}}});
    banc.appeler("enregistrer_etablissement", {{"etablissement", {{"nom", "École"}, {"membre_id", 1}}}});

    auto plan = *banc.appeler("plan_familial").resultat;
    EXPECT_EQ(plan["rendez_vous"][0]["accueil"], "Mamie");
    EXPECT_EQ(plan["rendez_vous"][0]["element"]["position"].dump(), "[2.5,48.5]");
    EXPECT_EQ(plan["roles"][0]["responsable"], "Mamie");
    EXPECT_EQ(plan["roles"][1]["libelle"], "Volets");
    EXPECT_EQ(plan["roles"][1]["source"], nullptr);

    EXPECT_EQ(banc.appeler("supprimer_contact_plan", {{"id", 7}}).texte, "null");
    foyer->connexion.executer("DELETE FROM elements_carte WHERE id = 5");
    plan = *banc.appeler("plan_familial").resultat;
    EXPECT_EQ(plan["roles"].size(), 1u);
    ASSERT_EQ(plan["rendez_vous"].size(), 1u);
    EXPECT_EQ(plan["rendez_vous"][0]["id"], point.resultat);
    EXPECT_EQ(plan["rendez_vous"][0]["contact_id"], nullptr);
    EXPECT_EQ(plan["rendez_vous"][0]["accueil"], nullptr);
    EXPECT_EQ(plan["rendez_vous"][0]["element_carte_id"], 5);
    EXPECT_EQ(plan["rendez_vous"][0]["element"], nullptr);

    foyer->connexion.executer("DELETE FROM membres WHERE id = 1");
    plan = *banc.appeler("plan_familial").resultat;
    EXPECT_TRUE(plan["roles"].empty());
    EXPECT_EQ(plan["etablissements"][0]["membre_id"], nullptr);
    EXPECT_EQ(plan["etablissements"][0]["enfant"], nullptr);
    for (const char* commande : {"supprimer_role_plan", "supprimer_rendez_vous", "supprimer_etablissement"})
        EXPECT_EQ(banc.appeler(commande, {{"id", 1}}).texte, "null") << commande;
    EXPECT_EQ(val("SELECT count(*) FROM plan_rendez_vous") + val("SELECT count(*) FROM plan_etablissements"), "00");
}

TEST_F(CommandesPlanFamilial, CallOrderAndTripDatesFollowTheDatabase) {
    foyer->connexion.executer("DELETE FROM plan_contacts");
    for (const auto& [nom, ordre, hors_zone] : std::vector<std::tuple<const char*, nlohmann::json, bool>>{
             {"Bob", 1, false}, {"alice", 1, false}, {"Zed", 1, true}, {"Sans", nullptr, true}, {"Premier", 0 + 2, false}})
        ASSERT_FALSE(banc.appeler("enregistrer_contact_plan",
                                  {{"contact", {{"nom", nom}, {"ordre_appel", ordre}, {"hors_zone", hors_zone}}}}).erreur);
    std::string noms;
    const auto plan = *banc.appeler("plan_familial").resultat;
    for (const auto& c : plan["contacts"]) noms += c["nom"].get<std::string>() + " ";
    EXPECT_EQ(noms, "Zed alice Bob Premier Sans ");

    const auto maintenant = banc.appeler("enregistrer_rendez_vous",
                                         {{"rendezVous", {{"niveau", "domicile"}, {"nom", "Arbre"}, {"trajet_fait_le", "now"}}}});
    EXPECT_EQ(val("SELECT trajet_fait_le = date('now') FROM plan_rendez_vous WHERE id = " + maintenant.texte), "1");
}

TEST_F(CommandesPlanFamilial, CommunicationIsOneRowAndVocabularyFollowsTheTerritory) {
    EXPECT_EQ(banc.appeler("plan_familial").resultat->at("communication").dump(),
              R"({"consignes":"","creneaux_radio":"","frequences":""})");
    EXPECT_EQ(banc.appeler("enregistrer_communication_plan", {{"communication", {{"consignes", "SMS"}}}}).texte, "null");
    banc.appeler("enregistrer_communication_plan", {{"communication", {{"consignes", " Appeler "}, {"frequences", "446.1"}}}});
    EXPECT_EQ(val("SELECT count(*) || consignes || creneaux_radio || frequences FROM plan_communication"), "1Appeler446.1");

    struct Cas {
        const char* territoire;  // nullptr: no setting
        std::size_t rappels;
        const char* couper;
    };
    for (const auto& k : {Cas{nullptr, 9, "Couper gaz, électricité et eau"}, Cas{"zz", 9, "Couper gaz, électricité et eau"},
                          Cas{"us", 9, "Shut off gas, electricity, and water"}, Cas{"uk", 12, "Turn off gas, electricity and water"}}) {
        foyer::ecrire_reglage(foyer->connexion, "territoire", k.territoire ? std::optional<std::string_view>(k.territoire) : std::nullopt);
        const auto j = *banc.appeler("catalogue_plan_familial").resultat;
        EXPECT_EQ(j["rappels"].size(), k.rappels) << (k.territoire ? k.territoire : "∅");
        EXPECT_EQ(j["taches"][0]["libelle"], k.couper);
        banc.appeler("enregistrer_role_plan", {{"role", {{"tache", "couper"}, {"membre_id", 1}}}});
        EXPECT_EQ(banc.appeler("plan_familial").resultat->at("roles")[0]["libelle"], k.couper);
    }
}

}  // namespace
}  // namespace tarvik::app
