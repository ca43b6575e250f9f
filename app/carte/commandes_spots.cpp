// Commands of the spots the user follows on the radio map: subscriptions
// (`spot_abonnements`) and the user's own notes on a spot
// (`spot_contributions`). Keys, genres and states are stored as sent. Each
// command runs one prepared statement with bound parameters under the
// household-database lock; the lists are serialised after it is released.
#include <chrono>
#include <string>

#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "app/parametres/etat_parametres.h"
#include "app/poste_radio/partage_carte.h"
#include "moteur/foyer/spots.h"

namespace tarvik::app {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Milliseconds since the epoch; a clock before it gives 0.
std::int64_t maintenant_spot_ms() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return ns < 0 ? 0 : ns / 1'000'000;
}

}  // namespace

void enregistrer_commandes_spots(RegistreCommandes& registre) {
    registre.enregistrer("abonnements_spots", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto liste = sous_verrou_foyer(c, [](base::Connexion& connexion) {
            auto r = connexion.preparer(
                "SELECT cle_spot, nom, categorie, abonne_le_ms, vu_le_ms FROM spot_abonnements ORDER BY abonne_le_ms DESC");
            std::vector<foyer::AbonnementSpot> lignes;
            while (auto a = foyer::abonnements_spots_sql(r)) lignes.push_back(std::move(*a));
            return lignes;
        });
        ordered_json j = ordered_json::array();
        for (const auto& a : liste) j.push_back(foyer::abonnement_spot_json(a));
        return j;
    });

    // Subscribing again renames and recategorises; both times stay.
    registre.enregistrer("abonner_spot", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto cle = c.arguments.requis<std::string>("cleSpot");
        const auto nom = c.arguments.requis<std::string>("nom");
        const auto categorie = c.arguments.requis<std::string>("categorie");
        const auto maintenant = maintenant_spot_ms();
        sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            auto r = connexion.preparer(
                "INSERT INTO spot_abonnements (cle_spot, nom, categorie, abonne_le_ms, vu_le_ms)\n"
                "             VALUES (?1, ?2, ?3, ?4, ?4)\n"
                "             ON CONFLICT(cle_spot) DO UPDATE SET nom = excluded.nom, categorie = excluded.categorie");
            r.lier(1, cle);
            r.lier(2, nom);
            r.lier(3, categorie);
            r.lier(4, maintenant);
            r.pas();
        });
        return json(nullptr);
    });

    // The spot's contributions stay.
    registre.enregistrer("desabonner_spot", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto cle = c.arguments.requis<std::string>("cleSpot");
        sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            auto r = connexion.preparer("DELETE FROM spot_abonnements WHERE cle_spot = ?1");
            r.lier(1, cle);
            r.pas();
        });
        return json(nullptr);
    });

    // The seen time never moves back.
    registre.enregistrer("marquer_spot_vu", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto cle = c.arguments.requis<std::string>("cleSpot");
        const auto maintenant = maintenant_spot_ms();
        sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            auto r = connexion.preparer("UPDATE spot_abonnements SET vu_le_ms = MAX(vu_le_ms, ?1) WHERE cle_spot = ?2");
            r.lier(1, maintenant);
            r.lier(2, cle);
            r.pas();
        });
        return json(nullptr);
    });

    registre.enregistrer("contributions_locales_spots", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto liste = sous_verrou_foyer(c, [](base::Connexion& connexion) {
            auto r = connexion.preparer(
                "SELECT id, cle_spot, auteur, genre, etat, gravite, texte, le_ms\n"
                "             FROM spot_contributions ORDER BY le_ms ASC, id ASC");
            std::vector<foyer::ContributionSpot> lignes;
            while (auto k = foyer::spots_locaux(r)) lignes.push_back(std::move(*k));
            return lignes;
        });
        ordered_json j = ordered_json::array();
        for (const auto& k : liste) j.push_back(foyer::contribution_spot_json(k));
        return j;
    });

    // The row id is read under the same hold of the lock as the insert.
    registre.enregistrer("contribuer_spot_local", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto cle = c.arguments.requis<std::string>("cleSpot");
        const auto genre = c.arguments.requis<std::string>("genre");
        const auto etat = c.arguments.optionnel<std::string>("etat");
        const auto gravite = c.arguments.optionnel<std::string>("gravite");
        const auto texte = c.arguments.requis<std::string>("texte");
        const auto foyer = c.etat<foyer::EtatFoyer>("foyer");
        const auto parametres = c.etat<EtatParametres>("parametres");
        return json(enregistrer_contribution_spot(*foyer, *parametres, cle, genre, etat, gravite, texte));
    });
}

}  // namespace tarvik::app
