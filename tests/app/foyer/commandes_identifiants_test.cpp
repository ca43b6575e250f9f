// Every household writer that stores the id of another record (a place, a
// member, a contact, a wine, an object, a stock article) is sent one that
// names nothing: the answer says in words what does not exist, and never
// hands the database's foreign-key text to the user.
#include <gtest/gtest.h>

#include "app/commandes/langue.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

TEST(CommandesIdentifiants, AMissingIdIsNamedNotLeftToTheForeignKey) {
    auto etat = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
    banc.etats.enregistrer(etat);
    auto& c = etat->connexion;
    const auto lieu =
        foyer::ecrire_habitation(c, foyer::habitation_depuis_json(objets::test::lieu_avec_pieces("Maison", "principal")));
    c.executer("INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Ana', 'adulte');"
               "INSERT INTO cave_vins (id, domaine, couleur, contenance_cl) VALUES (1, 'Domaine', 'rouge', 75);"
               "INSERT INTO cave_lots (id, vin_id, habitation_id, entrees, entre_le) VALUES (1, 1, 1, 6, '2024-01-01');"
               "INSERT INTO plan_roles (id, tache, membre_id) VALUES (1, 'enfants', 1);"
               "INSERT INTO plan_rendez_vous (id, niveau, nom) VALUES (1, 'quartier', 'Place');"
               "INSERT INTO plan_etablissements (id, nom) VALUES (1, 'École');");
    const json eau{{"habitation_id", lieu}, {"genre", "eau"}, {"piece_uid", ""}, {"quantite", 1}};
    const auto objet = banc.appeler("enregistrer_objet", {{"objet", eau}}).resultat.value_or(0);
    const std::string lieu_absent = "Lieu d'habitation introuvable.";

    const struct {
        const char* commande;
        json arguments;
        std::string attendu;
    } cas[] = {
        {"enregistrer_lot_cave", {{"lot", {{"vin_id", 9}, {"habitation_id", lieu}, {"entrees", 1}}}}, "Vin introuvable."},
        {"enregistrer_lot_cave", {{"lot", {{"id", 1}, {"vin_id", 9}, {"habitation_id", lieu}, {"entrees", 6}}}},
         "Vin introuvable."},
        {"enregistrer_lot_cave", {{"lot", {{"vin_id", 1}, {"habitation_id", 9}, {"entrees", 1}}}}, "Lieu introuvable."},
        {"enregistrer_role_plan", {{"role", {{"tache", "enfants"}, {"membre_id", 9}}}}, "membre introuvable : 9"},
        {"enregistrer_role_plan", {{"role", {{"id", 1}, {"tache", "enfants"}, {"membre_id", 9}}}}, "membre introuvable : 9"},
        {"enregistrer_role_plan", {{"role", {{"tache", "enfants"}, {"contact_id", 9}}}}, "Contact introuvable."},
        {"enregistrer_rendez_vous", {{"rendezVous", {{"niveau", "quartier"}, {"nom", "Pont"}, {"habitation_id", 9}}}},
         lieu_absent},
        {"enregistrer_rendez_vous",
         {{"rendezVous", {{"id", 1}, {"niveau", "quartier"}, {"nom", "Place"}, {"habitation_id", 9}}}}, lieu_absent},
        {"enregistrer_rendez_vous", {{"rendezVous", {{"niveau", "quartier"}, {"nom", "Pont"}, {"contact_id", 9}}}},
         "Contact introuvable."},
        {"enregistrer_etablissement", {{"etablissement", {{"nom", "Collège"}, {"membre_id", 9}}}}, "membre introuvable : 9"},
        {"enregistrer_etablissement", {{"etablissement", {{"id", 1}, {"nom", "École"}, {"membre_id", 9}}}},
         "membre introuvable : 9"},
        // Writers that already look their ids up, kept from going back to the database's text.
        {"enregistrer_objet", {{"objet", {{"habitation_id", 9}, {"genre", "eau"}, {"piece_uid", ""}, {"quantite", 1}}}},
         lieu_absent},
        {"enregistrer_objet",
         {{"objet", {{"habitation_id", lieu}, {"genre", "eau"}, {"piece_uid", ""}, {"quantite", 1}, {"contenant_id", 9}}}},
         "Objet introuvable : 9"},
        {"deplacer_objet", {{"id", objet}, {"habitationId", 9}, {"pieceUid", ""}}, lieu_absent},
        {"definir_objectif", {{"objectif", {{"habitation_id", 9}, {"genre", "eau"}, {"quantite", 1}}}}, lieu_absent},
        {"enregistrer_acces_objet", {{"acces", {{"objet_id", 9}, {"code", "1234"}}}}, "Objet introuvable : 9"},
        {"noter_entretien", {{"entretien", {{"habitation_id", 9}, {"geste", "ramonage"}, {"le", "2024-02-01"}}}},
         "Lieu introuvable."},
        {"noter_entretien",
         {{"entretien", {{"habitation_id", lieu}, {"objet_id", 9}, {"geste", "ramonage"}, {"le", "2024-02-01"}}}},
         "Objet introuvable : 9"},
        {"noter_releve_km", {{"objetId", 9}, {"km", 1}}, "Voiture introuvable."},
        {"entrer_en_cave", {{"entree", {{"vin", {{"domaine", "Autre"}, {"couleur", "blanc"}, {"contenance_cl", 75}}},
                                        {"lot", {{"habitation_id", 9}, {"entrees", 1}}}}}},
         "Lieu introuvable."},
        {"sortir_de_cave", {{"sortie", {{"lot_id", 9}, {"bouteilles", 1}, {"motif", "bue"}}}}, "Lot introuvable."},
        {"enregistrer_plan_crise",
         {{"plan", {{"habitation_id", 9}, {"scenario", "inondation"}, {"abri", ""}, {"deplacement", ""}, {"notes", ""}}}},
         lieu_absent},
        {"enregistrer_plan_crise", {{"plan", {{"habitation_id", lieu}, {"scenario", "inondation"}, {"abri", ""},
                                              {"destination_id", 9}, {"deplacement", ""}, {"notes", ""}}}},
         "Point de convergence introuvable."},
        {"activer_scenario", {{"habitationId", 9}, {"scenario", "inondation"}}, lieu_absent},
        {"ajouter_tache", {{"habitationId", 9}, {"scenario", "inondation"}, {"texte", "Photos"}}, lieu_absent},
        {"demarrer_operation", {{"scenario", "inondation"}, {"habitationId", 9}}, lieu_absent},
        {"enregistrer_article_sac", {{"article", {{"membre_id", 9}, {"nom", "Sifflet"}, {"quantite", 1}, {"present", true}}}},
         "membre introuvable : 9"},
        {"definir_avatar", {{"avatar", {{"membre_id", 9}, {"modele", "a"}, {"origine", "b"}}}}, "membre introuvable : 9"},
        {"ranger_objet_dans_sac", {{"objetId", objet}, {"membreId", 9}, {"quantite", 1}}, "Membre introuvable."},
        {"remettre_reserve", {{"case", {{"habitation_id", 9}, {"genre", "eau"}}}, {"quantite", 1}}, "Lieu introuvable."},
        {"consommer", {{"id", 9}, {"quantite", 1}}, "Article introuvable : 9"},
        {"remettre", {{"id", 9}, {"quantite", 1}}, "Article introuvable : 9"},
    };
    for (const auto& k : cas) {
        const auto r = banc.appeler(k.commande, k.arguments);
        EXPECT_EQ(r.erreur.value_or("(réussite)"), k.attendu) << k.commande << " " << k.arguments.dump();
    }
    // The rows a refused update named are untouched.
    auto r = c.preparer("SELECT (SELECT vin_id FROM cave_lots) || (SELECT membre_id FROM plan_roles) || "
                        "ifnull((SELECT habitation_id FROM plan_rendez_vous), '-') || "
                        "ifnull((SELECT membre_id FROM plan_etablissements), '-')");
    r.pas();
    EXPECT_EQ(r.texte(0), "11--");

    regler_langue_interface(Langue::anglais);
    EXPECT_EQ(banc.appeler("enregistrer_lot_cave", {{"lot", {{"vin_id", 9}, {"habitation_id", lieu}, {"entrees", 1}}}}).erreur,
              "Wine not found.");
    EXPECT_EQ(banc.appeler("enregistrer_role_plan", {{"role", {{"tache", "enfants"}, {"contact_id", 9}}}}).erreur,
              "Contact not found.");
    regler_langue_interface(Langue::francais);
}

}  // namespace
}  // namespace tarvik::app
