// Commands of the household members, their photos and avatars: argument
// reading and the household lock; the records and their SQL live in
// moteur/foyer/membres.
#include <mutex>

#include "app/commandes/envois.h"
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/ouverture.h"

namespace tarvik::app {

namespace {

using foyer::EtatFoyer;

// Registers the commands for members, their photos and their avatars, after two helpers that turn
// JSON arguments into engine records. Handlers read their input first, then fetch the shared
// EtatFoyer, lock its mutex, check that the household is open and only then use its connection.
// The check has to follow the lock, since the state could otherwise change between the two.
// Everything that touches etat->connexion must stay inside the locked scope.
foyer::Membre lire_membre(const Arguments& arguments) {
    const Enregistrement e(arguments, "membre");
    foyer::Membre m;
    // The id may be absent; it is then left empty in the record and passed on that way.
    m.id = e.optionnel<std::int64_t>("id");
    m.prenom = e.requis<std::string>("prenom");
    // Refused here with the field's name rather than by the table's check.
    m.categorie = e.parmi("categorie", {"adulte", "enfant", "bebe", "animal"});
    // Birth year and weight are optional and stay empty when not given, so "unknown" is distinct
    // from zero. The three texts below are required, though nothing here refuses an empty one.
    m.annee_naissance = e.optionnel<std::int64_t>("annee_naissance");
    m.poids_kg = e.optionnel<double>("poids_kg");
    m.traitements = e.requis<std::string>("traitements");
    m.allergies = e.requis<std::string>("allergies");
    m.notes = e.requis<std::string>("notes");
    // Read for their type only: neither is written by a save.
    m.sac_verifie_le = e.optionnel<std::string>("sac_verifie_le");
    m.femme = e.ou<bool>("femme", false);
    return m;
}

foyer::Avatar lire_avatar(const Arguments& arguments) {
    const Enregistrement e(arguments, "avatar");
    // The values are positional, and two neighbouring ones are texts: swapping modele and origine
    // would still compile. Braces also guarantee that the fields are read from left to right.
    return {e.requis<std::int64_t>("membre_id"), e.requis<std::string>("modele"), e.requis<std::string>("origine")};
}

}  // namespace

void enregistrer_commandes_membres(RegistreCommandes& registre) {
    registre.enregistrer("membres", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // Declared before the lock guard, here and in the other handlers, so that the guard is
        // destroyed first and the mutex is released while this handle still keeps the state
        // reachable.
        const auto etat = c.etat<EtatFoyer>("foyer");
        nlohmann::ordered_json liste = nlohmann::ordered_json::array();
        {
            // The inner block ends the lock once the rows are in liste; the reply is then built
            // without holding up other commands.
            std::lock_guard verrou(etat->verrou);
            exiger_foyer_ouvert(c, *etat);
            for (const auto& m : foyer::charger_membres(etat->connexion)) liste.push_back(foyer::membre_en_json(m));
        }
        return liste;
    });

    registre.enregistrer("enregistrer_membre", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // Read before the lock, so an invalid record never waits for it.
        const auto membre = lire_membre(c.arguments);
        const auto etat = c.etat<EtatFoyer>("foyer");
        std::lock_guard verrou(etat->verrou);
        exiger_foyer_ouvert(c, *etat);
        // The returned value is built before the guard is destroyed, so the write ends under the
        // lock.
        return nlohmann::json(foyer::ecrire_membre(etat->connexion, membre));
    });

    registre.enregistrer("supprimer_membre", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        const auto etat = c.etat<EtatFoyer>("foyer");
        std::lock_guard verrou(etat->verrou);
        exiger_foyer_ouvert(c, *etat);
        foyer::supprimer_membre(etat->connexion, id);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("photo_membre", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("membreId");
        const auto etat = c.etat<EtatFoyer>("foyer");
        std::lock_guard verrou(etat->verrou);
        exiger_foyer_ouvert(c, *etat);
        // The picture goes back as raw bytes, not as JSON.
        return Octets(foyer::photo_membre(etat->connexion, id));
    });

    registre.enregistrer("definir_photo_membre", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // The body of this call is the image itself, so the member's id cannot travel as a JSON
        // argument and comes from the "membre-id" header instead. The two texts are the messages
        // for a missing body or header.
        const Octets& image = corps_binaire(c.appel, "La photo doit être envoyée en binaire.");
        const auto id = identifiant_entete(c.appel, "membre-id", "Membre de la photo non précisé.");
        const auto etat = c.etat<EtatFoyer>("foyer");
        std::lock_guard verrou(etat->verrou);
        exiger_foyer_ouvert(c, *etat);
        foyer::ecrire_photo_membre(etat->connexion, id, image);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("supprimer_photo_membre", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("membreId");
        const auto etat = c.etat<EtatFoyer>("foyer");
        std::lock_guard verrou(etat->verrou);
        exiger_foyer_ouvert(c, *etat);
        foyer::supprimer_photo_membre(etat->connexion, id);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("avatars", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto etat = c.etat<EtatFoyer>("foyer");
        nlohmann::ordered_json liste = nlohmann::ordered_json::array();
        {
            std::lock_guard verrou(etat->verrou);
            exiger_foyer_ouvert(c, *etat);
            // Reads every avatar in one call, so the page need not ask member by member.
            for (const auto& a : foyer::lire_avatars(etat->connexion)) liste.push_back(foyer::avatar_en_json(a));
        }
        return liste;
    });

    registre.enregistrer("definir_avatar", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto avatar = lire_avatar(c.arguments);
        const auto etat = c.etat<EtatFoyer>("foyer");
        std::lock_guard verrou(etat->verrou);
        exiger_foyer_ouvert(c, *etat);
        // The whole record is handed over, member id included; the reply carries no data.
        foyer::definir_avatar(etat->connexion, avatar);
        return nlohmann::json(nullptr);
    });
}

}  // namespace tarvik::app
