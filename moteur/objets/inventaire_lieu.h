// What a place holds, kind by kind: the quantities in its rooms and in the
// household's go-bags (counted in every place's inventory), the earliest
// recorded expiry, and the recommended kinds the household lacks; and the
// upkeep alerts of every place for the map. Reads only; the caller holds
// the household lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/horloge.h"
#include "moteur/objets/entretien.h"

namespace tarvik::objets {

struct QuantitePiece {
    std::string piece_uid;
    double quantite = 0;
};

struct QuantiteSac {
    std::int64_t membre_id = 0;
    std::string prenom;
    double quantite = 0;
    std::optional<double> litres;
};

struct LigneInventaire {
    std::string genre;
    std::string nom;  // a free object's own name; "" for a catalogue kind
    double dans_pieces = 0;
    std::vector<QuantitePiece> pieces;  // in order of first object
    double dans_sacs = 0;
    std::vector<QuantiteSac> sacs;  // by member id
    std::optional<std::string> peremption;
};

struct InventaireLieu {
    std::vector<LigneInventaire> lignes;
    std::vector<std::string> a_prevoir;
};

// Raw quantities (no fill level); lines in catalogue order, other kinds
// after, then by name. An unknown place gives only the go-bag lines.
InventaireLieu inventaire_par_genre(base::Connexion& connexion, std::int64_t habitation_id);
// Keeps the earlier date (text order); a missing or empty new date changes nothing.
void date_la_plus_proche(std::optional<std::string>& date, const std::optional<std::string>& nouvelle);
// Adds one member's go-bag quantity to the line (kind, no name); `litres`
// counts only when `litres_connus`.
void ajouter_article_sac(std::vector<LigneInventaire>& lignes, const std::string& genre, std::int64_t membre_id,
                         const std::string& prenom, bool litres_connus, const std::optional<std::string>& date,
                         double quantite, double litres);
nlohmann::ordered_json inventaire_en_json(const InventaireLieu& inventaire);

// Overdue: `jours` below 0; due soon: 0 to 30 days; unknown `jours` neither.
struct CompteEcheances {
    std::int64_t retards = 0;
    std::int64_t proches = 0;
};
CompteEcheances compter_echeances(const std::vector<EcheanceEntretien>& echeances,
                                  std::optional<std::int64_t> habitation_id = std::nullopt);

struct AlerteSite {
    std::int64_t habitation_id = 0;
    CompteEcheances echeances;
};
// One per place in reading order, zeros included.
std::vector<AlerteSite> alertes_sites(base::Connexion& connexion, const Horloge& horloge = horloge_systeme());
nlohmann::ordered_json alertes_en_json(const std::vector<AlerteSite>& alertes);

}  // namespace tarvik::objets
