// Commands of the household's places and their checklists. Each holds the
// household lock for all of its database work; writes are refused while the
// in-memory stand-in is in place. The inventory code joins the places
// through the foyer::ServicesObjetsLieu state registered at start-up.
#include <mutex>

#include "app/commandes/langue.h"
#include "app/commandes/toutes.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/taches.h"
#include "moteur/objets/bilan_equipement.h"

#include "app/foyer/acces_foyer.h"

namespace tarvik::app {

namespace {

using foyer::EtatFoyer;

}  // namespace

// Registers the commands for places and their tasks by name. Where a command takes arguments, they
// are read and converted first; then a lambda handed to sous_verrou_foyer receives the connection,
// calls the engine and turns the result into the reply. Commands with nothing to report answer
// JSON null. The lambdas capture the handler's locals by reference, so they must run before
// sous_verrou_foyer returns and must not be stored for later.
void enregistrer_commandes_habitations(RegistreCommandes& registre) {
    registre.enregistrer("habitations", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // Held in a local for the whole handler, because only the raw pointer from objets.get() is
        // lent to the engine; the owner has to outlive that call.
        const auto objets = c.etats.chercher<foyer::ServicesObjetsLieu>();
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            nlohmann::ordered_json liste = nlohmann::ordered_json::array();
            // With no place to list, the loop adds nothing and the reply is the empty array
            // created above, not null.
            for (const auto& h : foyer::charger_habitations(connexion, objets.get()))
                liste.push_back(foyer::habitation_en_json(h, langue_interface()));
            return liste;
        });
    });

    registre.enregistrer("enregistrer_habitation", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // champs exists to phrase errors: the lambda below hands it to the engine's parser, which
        // can then report a bad field by name, in French and in English, without knowing about
        // commands.
        const Enregistrement champs(c.arguments, "habitation");
        // Parsing happens before the lock is requested, so a malformed record is turned away
        // without touching the database.
        const auto lieu = foyer::habitation_depuis_json(
            c.arguments.objet("habitation"),
            [&](const std::string& champ, std::string_view fr, std::string_view en) { return champs.erreur(champ, fr, en); });
        const auto objets = c.etats.chercher<foyer::ServicesObjetsLieu>();
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            // The reply is whatever the write returns, wrapped as JSON.
            return nlohmann::json(foyer::ecrire_habitation(connexion, lieu, objets.get()));
        });
    });

    registre.enregistrer("supprimer_habitation", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            foyer::supprimer_habitation(connexion, id);
            return nlohmann::json(nullptr);
        });
    });

    registre.enregistrer("check_list", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("habitationId");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) { return foyer::check_list(connexion, id); });
    });

    // The keyed tasks ("scenario.cle") the go-bags show done: the page shows
    // them done without their being ticked, and undone again once the
    // objects leave the bags.
    registre.enregistrer("taches_vues_dans_les_sacs", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            // The territory is read inside the lambda, through the same connection and under the
            // same lock as the tasks, so both come from one state of the household.
            return nlohmann::json(objets::taches_vues_dans_les_sacs(connexion, foyer::territoire_du_foyer(connexion)));
        });
    });

    registre.enregistrer("activer_scenario", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("habitationId");
        const auto scenario = c.arguments.requis<std::string>("scenario");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            // The scenario goes to the engine as received; this layer does not compare it with a
            // list of known ones. desactiver_scenario takes the same two arguments.
            foyer::retenir_scenario(connexion, id, scenario);
            return nlohmann::json(nullptr);
        });
    });

    registre.enregistrer("desactiver_scenario", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("habitationId");
        const auto scenario = c.arguments.requis<std::string>("scenario");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            foyer::abandonner_scenario(connexion, id, scenario);
            return nlohmann::json(nullptr);
        });
    });

    registre.enregistrer("cocher_tache", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        const auto fait = c.arguments.requis<bool>("fait");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            // The wanted state is sent, not a toggle: two calls with fait = true both ask for a
            // ticked task, so a repeated request does not flip it back.
            foyer::cocher_tache(connexion, id, fait);
            return nlohmann::json(nullptr);
        });
    });

    registre.enregistrer("ajouter_tache", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("habitationId");
        const auto scenario = c.arguments.requis<std::string>("scenario");
        const auto texte = c.arguments.requis<std::string>("texte");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            return nlohmann::json(foyer::ajouter_tache(connexion, id, scenario, texte));
        });
    });

    registre.enregistrer("supprimer_tache", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            foyer::supprimer_tache(connexion, id);
            return nlohmann::json(nullptr);
        });
    });
}

}  // namespace tarvik::app
