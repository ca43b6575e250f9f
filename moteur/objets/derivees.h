// What an object as read owes to the catalogue, to the household's per-kind
// settings and to its territory: expected weight, energy and volume, the next
// upkeep, the estimated expiry, the replacement date, the warranty; and the
// readers of the per-kind settings and per-place targets. The derivations
// never fail: what cannot be worked out stays absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/objet.h"

namespace tarvik::objets {

// The household's own figures for one kind and canonical format.
struct ReglageObjet {
    std::string genre;
    std::string format;
    std::optional<double> poids_g;
    std::optional<double> kcal;
    std::optional<double> volume_l;
    std::string notes;
};

// How much of a kind and format the household wants to hold in a place.
struct ObjectifObjet {
    std::int64_t habitation_id = 0;
    std::string genre;
    std::string format;
    double quantite = 0;
};

// Ordered by kind, then format.
std::vector<ReglageObjet> charger_reglages_objets(base::Connexion& connexion);
// The targets of one place, or of every place when none is given, ordered by
// place, kind and format.
std::vector<ObjectifObjet> charger_objectifs(base::Connexion& connexion, std::optional<std::int64_t> habitation_id);

// Cash in banknotes of a "billet-N" format is worth N per note, whatever was stored.
void calculer_montant_billets(Objet& objet);

// Expected figures, intervals and dates from the catalogue, for one object as read.
void deriver_du_catalogue(Objet& objet);
// Only what the rules read of it: the expected energy and volume and the
// estimated expiry (no expected weight, upkeep or replacement date).
void deriver_pour_les_regles(Objet& objet);

// The household's settings override the catalogue's expected figures.
void appliquer_reglages_objets(std::vector<Objet>& objets, const std::vector<ReglageObjet>& reglages);

// Default warranty and warranty end of equipment, by territory.
void calculer_garantie(Objet& objet, foyer::Territoire territoire);
void calculer_garanties(std::vector<Objet>& objets, foyer::Territoire territoire);

// The estimated expiry of a stock article of that kind and format added on `date`.
std::optional<std::string> peremption_estimee_article(std::string_view genre, std::string_view format,
                                                      const std::optional<std::string>& date);

}  // namespace tarvik::objets
