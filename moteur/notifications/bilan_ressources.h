// The resources review at the current consumption rhythm: every stock
// article and counted-down object with what was used over the last days,
// the days it lasts at that rhythm and the household's autonomy. Shared by
// the operation rules and the resources command. The caller holds
// EtatFoyer's lock; a database error reaches it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/horloge.h"
#include "moteur/foyer/reglages.h"
#include "moteur/notifications/faits_foyer.h"
#include "moteur/objets/articles_stock.h"

namespace tarvik::notifications {

struct InventaireLigne {
    std::int64_t habitation_id = 0;
    std::string genre;
    std::string format;
};

struct LigneRessource {
    objets::ArticleStock article;
    double consomme = 0;
    std::optional<double> jours_au_rythme;
    std::optional<double> jours_pour_le_foyer;
    bool en_premier = false;
    bool perime = false;
    std::optional<InventaireLigne> inventaire;  // none for a stock article
};

struct BilanRessources {
    AutonomieFoyer autonomie;
    std::uint32_t fenetre_jours = 7;
    double litres_consommes = 0;
    double kcal_consommees = 0;
    std::optional<double> jours_eau_au_rythme;
    std::optional<double> jours_nourriture_au_rythme;
    std::vector<LigneRessource> articles;
};

BilanRessources verifier_operation(base::Connexion& connexion, const Horloge& horloge = horloge_systeme());
// With the autonomy a caller already computed.
BilanRessources verifier_operation(base::Connexion& connexion, AutonomieFoyer autonomie);
// From the household's facts and the places a caller already read.
BilanRessources verifier_operation(base::Connexion& connexion, const FaitsFoyer& faits,
                                   const std::vector<foyer::Habitation>& habitations);

// The names of the first three lines lasting under 2 days at the rhythm
// with some quantity left; a blank-named object line under its kind's label.
std::vector<std::string> articles_critiques(const std::vector<LigneRessource>& lignes, foyer::Territoire territoire);

// The newest logbook entry of the operation begun at `debut`.
std::optional<std::string> dernier_point_carnet(base::Connexion& connexion, const std::string& debut);
// Whole minutes from a date-time text to now; none when SQL cannot read it.
std::optional<std::int64_t> minutes_depuis(base::Connexion& connexion, const std::string& moment);

nlohmann::ordered_json ligne_ressource_en_json(const LigneRessource& ligne);
nlohmann::ordered_json bilan_ressources_en_json(const BilanRessources& bilan);

}  // namespace tarvik::notifications
